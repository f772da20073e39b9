// The HTTP CONNECT tunnel (RFC 9110, section 9.3.6) through an https:// proxy address.
//
// The answer head is taken off the connection through its blank line and not one byte further:
// a target that speaks first (an FTP server's greeting) often arrives in the same segment as
// "200 Connection established", and those bytes belong to the caller. So the head is looked at
// with a peek, and only what belongs to it is received.

#include <algorithm>
#include <string>
#include <string_view>

#include "core/base/result_code.h"
#include "core/files/byte_buffer.h"
#include "core/files/byte_buffer_append.h"
#include "core/log/log.h"
#include "net/http/http_reply_head.h"
#include "net/http/http_session.h"
#include "net/proxy/handshake_channel.h"
#include "net/socket/connection.h"
#include "net/socket/host_address.h"
#include "platform/kernel/format.h"

namespace tollaven {
namespace {

constexpr int32_t kPeekBytes = 4096;
constexpr std::string_view kHeadEnd = "\r\n\r\n";

// A host that could end the request line early or smuggle a line of its own.
bool IsRequestSafe(std::string_view host) {
    return !host.empty() && std::none_of(host.begin(), host.end(), [](char c) {
        return static_cast<unsigned char>(c) <= ' ' || c == 0x7F;
    });
}

// Takes the answer head, blank line included, into `head`. False after the channel reported
// the failure; a head that passes kMaxResponseHeadBytes is refused.
bool ReceiveHead(CHandshakeChannel& channel, CByteBuffer& head) {
    uint8_t bytes[kPeekBytes];
    for (;;) {
        const int32_t taken = head.GetLength();
        const int32_t room = kMaxResponseHeadBytes - taken;
        if (room <= 0)
            return channel.Refuse(kResultInvalidParameter);
        const int32_t seen = channel.Peek(bytes, std::min(room, kPeekBytes));
        if (seen <= 0)
            return false;
        // The blank line may have begun in the bytes taken before.
        const int32_t back = std::min<int32_t>(taken, kHeadEnd.size() - 1);
        std::string window(GetBufferText(head).substr(taken - back));
        window.append(reinterpret_cast<const char*>(bytes), seen);
        const size_t end = window.find(kHeadEnd);
        const int32_t wanted =
            end == std::string::npos ? seen : static_cast<int32_t>(end + kHeadEnd.size()) - back;
        if (!channel.Receive(bytes, wanted))
            return false;
        if (!AppendBytes(head, std::string_view(reinterpret_cast<const char*>(bytes), wanted)))
            return channel.Refuse(kResultInvalidParameter);
        if (end != std::string::npos)
            return true;
    }
}

} // namespace

bool CConnection::ConnectHttpTunnel(const std::string& /*user*/, const std::string& /*password*/,
                                    const std::string& host, int port, ILog* log) {
    InitSockets();
    m_lastError = 0;
    CHandshakeChannel channel(*this, ConnectDeadline(), host, port, log);
    if (!IsRequestSafe(host))
        return channel.Refuse(kResultInvalidParameter);
    const std::string request = FormatString("CONNECT %s:%d HTTP/1.0\r\n\r\n", host, port);
    if (log != nullptr) {
        log->WriteMessage(kLogStatus, 40, "HTTP CONNECT");
        log->AddLine(kLogSent, request);
    }
    if (!channel.Send(request))
        return false;

    CByteBuffer head;
    if (!ReceiveHead(channel, head))
        return false;
    LogReceivedBytes(head, log);
    std::string version;
    std::string status;
    if (!ParseHttpStatusLine(head, version, status) || status.compare(0, 3, "200") != 0)
        return channel.Refuse(kResultInvalidParameter);
    return true;
}

} // namespace tollaven
