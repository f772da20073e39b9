#pragma once
// The broadcast between running copies of the program. Each copy binds a datagram socket
// "_MSG_TVN_BROADCAST_.<pid>" in the runtime folder; a broadcast sends one record to every such
// socket there, the sender's own included, without ever waiting. A socket nobody reads any more
// (its copy died) is removed on the way; a receiver whose queue is full misses that record.
//
// Any process of the user can write to the sockets, so a receiver takes only records of the
// exact size and magic with a known code.

#include <sys/types.h>

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tollaven {

inline constexpr std::string_view kBroadcastSocketPrefix = "_MSG_TVN_BROADCAST_.";
inline constexpr size_t kBroadcastRecordSize = 16;

// The codes a copy sends: started 1, exiting 2, settings saved 3, address history saved 4,
// passwords saved 5, cookies saved 6, show your window 8.
bool IsKnownBroadcastCode(uint32_t code);

struct SBroadcastRecord {
    uint32_t code = 0;
    int64_t value = 0;
};

// "TVNB", the code as 32 bits and the value as 64 bits, both little-endian.
std::array<uint8_t, kBroadcastRecordSize> EncodeBroadcast(const SBroadcastRecord& record);
// The record, or nothing for another size, magic or an unknown code.
std::optional<SBroadcastRecord> DecodeBroadcast(std::string_view bytes);

class CBroadcastBus {
public:
    CBroadcastBus() = default;
    ~CBroadcastBus() { Close(); }
    CBroadcastBus(const CBroadcastBus&) = delete;
    CBroadcastBus& operator=(const CBroadcastBus&) = delete;

    // Binds this copy's socket in `folder` under `pid` (a socket left there by a dead copy of
    // the same id is replaced). False when it cannot be bound.
    bool Open(const std::string& folder, pid_t pid);
    // Removes this copy's socket.
    void Close();
    bool IsOpen() const { return m_fd >= 0; }
    // The descriptor to watch for records (readable); -1 while closed.
    int GetDescriptor() const { return m_fd; }

    // Sends the record to every copy's socket in the folder, this one's included.
    void Send(uint32_t code, int64_t value);
    // The next record that arrived, skipping any that do not decode; nothing when none waits.
    std::optional<SBroadcastRecord> Receive();

private:
    std::string m_folder;
    std::string m_path;
    int m_fd = -1;
};

} // namespace tollaven
