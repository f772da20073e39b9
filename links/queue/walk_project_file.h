#pragma once
// The queue file: every walk of a walker project, its site item and its whole link tree, in the
// byte layout that queue files have always had. All numbers are little-endian:
//
//   "LP-Q 1.0"          8 bytes, no terminator
//   version             int32, always 1
//   N                   int32, the number of trees
//   N records           the top node's site item (the property map form, "MDSA" or "MDSE"),
//                       then the tree in the node record form (CLinkItem::Serialize)
//
// Nothing follows the last record.

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace tollaven {

inline constexpr std::string_view kQueueFileMagic = "LP-Q 1.0";
inline constexpr int32_t kQueueFileVersion = 1;
// The magic, the version and the count.
inline constexpr size_t kQueueFileHeaderBytes = 16;

// How reading a queue file ended. Only kLoaded and kExtraBytes keep walks; every other result
// leaves the project empty.
enum class EQueueFileLoad : int32_t {
    kLoaded,       // every walk of the file
    kNotQueueFile, // shorter than the magic, or another magic
    kOtherVersion, // a format version other than 1
    kDamaged,      // cut short, or a record no writer of ours makes
    kExtraBytes,   // every walk was loaded, but bytes follow the last record
};

// How many threads at most write one large tree of a queue file side by side (0: as many as
// the processors, up to four), each with at least `nodesPerThread` nodes (0: the default,
// twenty-five thousand). The bytes are the same whatever the numbers; tests set them to try
// both ways.
void SetQueueFileWriteThreads(size_t most, size_t nodesPerThread);

// Whether the file that gave `result` holds something the project did not take over, so that
// it must not be saved over.
inline bool IsQueueFileLoss(EQueueFileLoad result) {
    return result != EQueueFileLoad::kLoaded;
}

} // namespace tollaven
