/*
 * Exchanges fixed-size records between processes through Unix datagram sockets that share a name
 * prefix in one folder. The folder itself serves as the list of receivers: Open adds a socket to
 * it, Send walks it and posts to each match, and Close takes the socket out again. Sending and
 * receiving use the one descriptor that Open made and do nothing while the bus is closed. Encoding
 * and decoding mirror each other byte for byte.
 */
#include "platform/kernel/broadcast_bus.h"

#include <dirent.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace tollaven {
namespace {

// Has no terminating zero, so each use has to give the length 4.
constexpr char kMagic[4] = {'T', 'V', 'N', 'B'};

bool MakeAddress(const std::string& path, sockaddr_un& address) {
    address = {};
    address.sun_family = AF_UNIX;
    // A path that fills sun_path is refused too, which leaves at least one zero byte from the
    // clearing above to end it.
    if (path.size() >= sizeof(address.sun_path))
        return false;
    std::memcpy(address.sun_path, path.data(), path.size());
    return true;
}

// Sends without waiting; a socket without a reader is removed. A full queue or a socket that
// went meanwhile only loses this record.
void SendTo(int fd, const std::string& path, const uint8_t* bytes, size_t size) {
    sockaddr_un address;
    if (!MakeAddress(path, address))
        return;
    const ssize_t sent = ::sendto(fd, bytes, size, MSG_DONTWAIT | MSG_NOSIGNAL,
                                  reinterpret_cast<const sockaddr*>(&address), sizeof(address));
    if (sent < 0 && errno == ECONNREFUSED)
        ::unlink(path.c_str());
}

} // namespace

bool IsKnownBroadcastCode(uint32_t code) {
    return (code >= 1 && code <= 6) || code == 8;
}

std::array<uint8_t, kBroadcastRecordSize> EncodeBroadcast(const SBroadcastRecord& record) {
    std::array<uint8_t, kBroadcastRecordSize> bytes{};
    std::memcpy(bytes.data(), kMagic, sizeof(kMagic));
    // Shifting fixes the byte order whatever the host's: code 8 goes out as 08 00 00 00.
    for (int i = 0; i < 4; ++i)
        bytes[4 + i] = static_cast<uint8_t>(record.code >> (8 * i));
    const auto value = static_cast<uint64_t>(record.value);
    for (int i = 0; i < 8; ++i)
        bytes[8 + i] = static_cast<uint8_t>(value >> (8 * i));
    return bytes;
}

std::optional<SBroadcastRecord> DecodeBroadcast(std::string_view bytes) {
    // The size is tested first, so the fixed offsets read below, up to 15, are in range.
    if (bytes.size() != kBroadcastRecordSize || bytes.substr(0, 4) != std::string_view(kMagic, 4))
        return std::nullopt;
    // Without the unsigned cast a byte such as 0xFF could widen to a negative number and set all
    // the higher bits.
    const auto byteAt = [&](size_t i) { return static_cast<uint8_t>(bytes[i]); };
    SBroadcastRecord record;
    for (int i = 0; i < 4; ++i)
        record.code |= static_cast<uint32_t>(byteAt(4 + i)) << (8 * i);
    uint64_t value = 0;
    for (int i = 0; i < 8; ++i)
        value |= static_cast<uint64_t>(byteAt(8 + i)) << (8 * i);
    record.value = static_cast<int64_t>(value);
    if (!IsKnownBroadcastCode(record.code))
        return std::nullopt;
    return record;
}

bool CBroadcastBus::Open(const std::string& folder, pid_t pid) {
    // An earlier socket goes first, so a failed reopening leaves the bus closed rather than on the
    // old folder.
    Close();
    const std::string path = folder + "/" + std::string(kBroadcastSocketPrefix) +
                             std::to_string(static_cast<long long>(pid));
    sockaddr_un address;
    if (!MakeAddress(path, address))
        return false;
    const int fd = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0)
        return false;
    // Process ids are reused: a socket of this name is a dead copy's.
    ::unlink(path.c_str());
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0) {
        ::close(fd);
        return false;
    }
    ::chmod(path.c_str(), 0600);
    // Set only after the bind succeeded; m_fd then tells the other methods that the bus is open.
    m_folder = folder;
    m_path = path;
    m_fd = fd;
    return true;
}

void CBroadcastBus::Close() {
    if (m_fd < 0)
        return;
    ::close(m_fd);
    ::unlink(m_path.c_str());
    m_fd = -1;
    m_path.clear();
}

void CBroadcastBus::Send(uint32_t code, int64_t value) {
    if (m_fd < 0)
        return;
    const auto bytes = EncodeBroadcast({code, value});
    DIR* folder = ::opendir(m_folder.c_str());
    if (folder == nullptr)
        return;
    while (const dirent* entry = ::readdir(folder)) {
        const std::string_view name(entry->d_name);
        if (!name.starts_with(kBroadcastSocketPrefix))
            continue;
        const std::string path = m_folder + "/" + std::string(name);
        struct stat info {};
        // The prefix alone does not prove a socket. lstat looks at the entry itself, so a symbolic
        // link is skipped even when it points to one.
        if (::lstat(path.c_str(), &info) != 0 || !S_ISSOCK(info.st_mode))
            continue;
        SendTo(m_fd, path, bytes.data(), bytes.size());
    }
    ::closedir(folder);
}

std::optional<SBroadcastRecord> CBroadcastBus::Receive() {
    if (m_fd < 0)
        return std::nullopt;
    char buffer[kBroadcastRecordSize + 1];
    for (;;) {
        // One byte more than a record, so that a longer datagram does not pass cut to size.
        const ssize_t got = ::recv(m_fd, buffer, sizeof(buffer), MSG_DONTWAIT);
        if (got < 0) {
            if (errno == EINTR)
                continue;
            // An empty queue ends here with EAGAIN; other errors look the same to the caller.
            return std::nullopt;
        }
        // A datagram that does not decode is already off the queue, so the loop simply goes on to
        // the next.
        if (auto record = DecodeBroadcast(std::string_view(buffer, static_cast<size_t>(got))))
            return record;
    }
}

} // namespace tollaven
