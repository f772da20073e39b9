// The SOCKS handshakes: version 4 (the SOCKS4 protocol document) and version 5 (RFC 1928, with
// the user name and password method of RFC 1929). Targets always go as IPv4 addresses resolved
// here. Replies are read to their exact length, so the first byte the caller receives is the
// target's.

#include <cstdint>
#include <string>

#include "core/base/result_code.h"
#include "net/proxy/handshake_channel.h"
#include "net/socket/connection.h"
#include "net/socket/host_address.h"

namespace tollaven {
namespace {

constexpr uint8_t kSocks4Version = 4;
constexpr uint8_t kSocks4Granted = 90;
constexpr uint8_t kSocks5Version = 5;
constexpr uint8_t kSocksConnect = 1;
constexpr uint8_t kMethodNone = 0;
constexpr uint8_t kMethodLogin = 2;
constexpr uint8_t kLoginVersion = 1;
constexpr uint8_t kAddressIpv4 = 1;
constexpr uint8_t kAddressName = 3;
constexpr uint8_t kAddressIpv6 = 4;
// RFC 1929 gives each of user name and password one length byte.
constexpr size_t kMaxLoginField = 255;

// Port in network order, then the address as it lies in memory (already network order).
void AppendPortAndAddress(std::string& out, uint32_t address, int port, bool portFirst) {
    const char portBytes[2] = {static_cast<char>((port >> 8) & 0xFF),
                               static_cast<char>(port & 0xFF)};
    const std::string addressBytes(reinterpret_cast<const char*>(&address), sizeof(address));
    if (portFirst)
        out.append(portBytes, 2).append(addressBytes);
    else
        out.append(addressBytes).append(portBytes, 2);
}

} // namespace

bool CConnection::ConnectSocks4(const std::string& user, const std::string& /*password*/,
                                uint32_t address, int port, ILog* log) {
    InitSockets();
    m_lastError = 0;
    CHandshakeChannel channel(*this, ConnectDeadline(), FormatIpAddress(address), port, log);
    std::string request = {static_cast<char>(kSocks4Version), static_cast<char>(kSocksConnect)};
    AppendPortAndAddress(request, address, port, true);
    request.append(user.empty() ? std::string("noname") : user).push_back('\0');
    if (!channel.Send(request))
        return false;
    // The reply is 8 bytes; its first two decide, the rest (a bound address) is taken unread.
    uint8_t reply[8] = {};
    if (!channel.Receive(reply, 2))
        return false;
    if (reply[0] != 0 || reply[1] != kSocks4Granted)
        return channel.Refuse(kResultInvalidParameter);
    return channel.Receive(reply + 2, 6);
}

bool CConnection::ConnectSocks5(const std::string& user, const std::string& password,
                                uint32_t address, int port, ILog* log) {
    InitSockets();
    m_lastError = 0;
    CHandshakeChannel channel(*this, ConnectDeadline(), FormatIpAddress(address), port, log);
    // A login that does not fit is refused, never cut short into another login.
    if (user.size() > kMaxLoginField || password.size() > kMaxLoginField)
        return channel.Refuse(kResultInvalidParameter);

    const uint8_t offered = user.empty() ? kMethodNone : kMethodLogin;
    if (!channel.Send(
            std::string{static_cast<char>(kSocks5Version), 1, static_cast<char>(offered)}))
        return false;
    uint8_t reply[2] = {};
    if (!channel.Receive(reply, 2))
        return false;
    if (reply[0] != kSocks5Version || (reply[1] != kMethodNone && reply[1] != kMethodLogin))
        return channel.Refuse(kResultInvalidParameter);
    if (reply[1] == kMethodLogin) {
        if (user.empty() || password.empty())
            return channel.Refuse(kResultInvalidParameter);
        std::string login = {static_cast<char>(kLoginVersion), static_cast<char>(user.size())};
        login.append(user).push_back(static_cast<char>(password.size()));
        login.append(password);
        if (!channel.Send(login) || !channel.Receive(reply, 2))
            return false;
        if (reply[1] != 0)
            return channel.Refuse(kResultInvalidParameter);
    }

    std::string request = {static_cast<char>(kSocks5Version), static_cast<char>(kSocksConnect), 0,
                           static_cast<char>(kAddressIpv4)};
    AppendPortAndAddress(request, address, port, false);
    if (!channel.Send(request))
        return false;
    // Version and reply code first: a refusal keeps its code as the last error (5: the target
    // refused the connection) whatever follows.
    uint8_t head[4] = {};
    if (!channel.Receive(head, 2, 34))
        return false;
    if (head[0] != kSocks5Version)
        return channel.Refuse(kResultInvalidParameter);
    if (head[1] != 0)
        return channel.Refuse(head[1]);
    if (!channel.Receive(head + 2, 2, 34))
        return false;
    // The bound address and port, whose length the address type gives.
    uint8_t bound[255 + 2] = {};
    int32_t boundLength = 0;
    switch (head[3]) {
    case kAddressIpv4:
        boundLength = 4 + 2;
        break;
    case kAddressIpv6:
        boundLength = 16 + 2;
        break;
    case kAddressName:
        if (!channel.Receive(bound, 1, 34))
            return false;
        boundLength = bound[0] + 2;
        break;
    default:
        return channel.Refuse(kResultInvalidParameter);
    }
    return channel.Receive(bound, boundLength, 34);
}

} // namespace tollaven
