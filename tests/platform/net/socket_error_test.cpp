/*
 * Feeds a table of errno values through MapSocketErrno and compares each result with the Windows
 * Sockets number expected for it, such as 10061 for ECONNREFUSED.
 */
#include <gtest/gtest.h>

#include <cerrno>

#include "platform/net/socket_error.h"

namespace tollaven {
namespace {

TEST(SocketErrorTest, MapsErrnoToWindowsSocketsNumbers) {
    struct SCase {
        int errnoValue;
        int expected;
    };
    // ECONNRESET and EPIPE share 10054, so the mapping cannot be turned round. EXDEV has no socket
    // number of its own and gets the general failure.
    const SCase cases[] = {
        {0, 0},
        {ECONNABORTED, 10053},
        {ECONNRESET, 10054},
        {EPIPE, 10054},
        {ETIMEDOUT, 10060},
        {ECONNREFUSED, 10061},
        {ENETDOWN, 10050},
        {ENETUNREACH, 10051},
        {EHOSTDOWN, 10064},
        {EHOSTUNREACH, 10065},
        {EADDRINUSE, 10048},
        {EAGAIN, 10035},
        {EINTR, 10004},
        {ENOTCONN, 10057},
        {EXDEV, kSocketErrorSystemCallFailure},
    };
    for (const SCase& c : cases)
        EXPECT_EQ(MapSocketErrno(c.errnoValue), c.expected) << "errno " << c.errnoValue;
}

} // namespace
} // namespace tollaven
