#pragma once
// The node record of the queue file, shared by its reader and its writer: the fixed fields
// before the texts (version, four positions, flags, six classifications), nine texts, and after
// them two sizes, the date and the child count. The children's records follow their parent's.

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "links/tree/link_item.h"
#include "platform/kernel/archive.h"

namespace tollaven {

inline constexpr int32_t kRecordVersion = 1;
inline constexpr size_t kRecordHeadBytes = 4 + 16 + 4 + 24;
inline constexpr size_t kRecordTailBytes = 16 + 12 + 4;

// One node record's fields. As read, the texts are views into the input, which outlives the
// load; as written, views of the node's own texts, read under the item lock.
struct CLinkRecordFields {
    int32_t level = 0;
    int32_t siteLevel = 0;
    int32_t sourceColumn = -1;
    int32_t sourceLine = -1;
    uint32_t flags = 0;
    int32_t linkKind = 0;
    int32_t category = 0;
    int32_t type = 0;
    int32_t error = 0;
    int32_t status = 0;
    int32_t protocol = 0;
    std::string_view texts[9];
    int64_t sizes[2] = {-1, -1};
    int32_t dateStatus = 1;
    uint32_t dateBits[2] = {0, 0};
    int32_t childCount = 0;
};

struct CLinkItem::CRecord : CLinkRecordFields {
    // The record of `item` with `childCount` children. The caller holds the item lock.
    static void Gather(const CLinkItem& item, int32_t childCount, CLinkRecordFields& record);
    // Appends the children whose records follow `item`'s: a local folder's files are listed
    // afresh when it is walked, so it keeps only its folders, pages and link lists.
    static void AppendStoredChildren(const CLinkItem& item, std::vector<CLinkItem*>& children);
};

// Writes the records of the tree below `top` (itself first), with several threads for a large
// tree. The caller holds the item lock.
void WriteLinkTree(const CLinkItem& top, CArchiveWriter& archive);

} // namespace tollaven
