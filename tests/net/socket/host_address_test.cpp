/*
 * Tests the parsing and formatting of IPv4 addresses and the resolving of host names. A text that
 * parses as an address skips the resolver and its log line, so the parser has to refuse whatever
 * is not wholly an address, which it signals with kNotDottedQuad.
 */
#include <arpa/inet.h>
#include <gtest/gtest.h>

#include "net/socket/host_address.h"
#include "tests/net/support/log_capture.h"

namespace tollaven {
namespace {

// Builds the expected value in network order. The octets are widened before the shift, as 192 <<
// 24 would overflow an int.
uint32_t Quad(uint8_t a, uint8_t b, uint8_t c, uint8_t d) {
    return htonl((uint32_t{a} << 24) | (uint32_t{b} << 16) | (uint32_t{c} << 8) | d);
}

TEST(HostAddressTest, ParsesDottedQuadsOnlyWhenTheWholeTextIsOne) {
    struct SCase {
        const char* text;
        uint32_t expected;
    };
    const SCase cases[] = {
        {"192.168.0.1", Quad(192, 168, 0, 1)},
        {"10.1", Quad(10, 1, 0, 0)},
        {"127.0.0.1", Quad(127, 0, 0, 1)},
        {"1.2.3.", Quad(1, 2, 3, 0)},
        // A name that starts like an address must reach the resolver, not 1.2.3.4.
        {"1.2.3.4.5", kNotDottedQuad},
        {"1.2.3.4.example.com", kNotDottedQuad},
        {"1.2.3.4.", kNotDottedQuad},
        {"256.1.1.1", kNotDottedQuad},
        {"1.2.3.99999999999999999999", kNotDottedQuad},
        {"a.b.c.d", kNotDottedQuad},
        {"1.2.3.4 ", kNotDottedQuad},
        {"0.0.0.0", kNotDottedQuad},
        {"255.255.255.255", kNotDottedQuad},
        {"", kNotDottedQuad},
    };
    for (const SCase& c : cases) {
        EXPECT_EQ(ParseDottedQuad(c.text), c.expected) << c.text;
        EXPECT_EQ(IsDottedQuad(c.text), c.expected != kNotDottedQuad) << c.text;
    }
    // Network order: the first octet is the lowest-addressed byte.
    uint32_t address = ParseDottedQuad("192.168.0.1");
    const auto* bytes = reinterpret_cast<const uint8_t*>(&address);
    EXPECT_EQ(bytes[0], 192);
    EXPECT_EQ(bytes[3], 1);
    EXPECT_EQ(FormatIpAddress(address), "192.168.0.1");
}

TEST(HostAddressTest, ResolvesNamesWithALogLineAndQuadsWithout) {
    testing::CLogCapture log;
    uint32_t address = 0;
    EXPECT_TRUE(ResolveHost("127.0.0.1", address, log));
    EXPECT_EQ(address, Quad(127, 0, 0, 1));
    EXPECT_EQ(log.Text(), "");

    EXPECT_TRUE(ResolveHost("localhost", address, log));
    EXPECT_EQ(address, Quad(127, 0, 0, 1));
    EXPECT_TRUE(log.Contains("Resolving localhost.."));

    // The two failures differ in what they leave: 0 for a name that cannot be resolved,
    // kNotDottedQuad for an empty one.
    EXPECT_FALSE(ResolveHost("bad host!", address, log));
    EXPECT_EQ(address, 0u);
    EXPECT_FALSE(ResolveHost("", address, nullptr));
    EXPECT_EQ(address, kNotDottedQuad);
    // The explicit length of 18 keeps the part behind the zero byte. Read as a C string the name
    // would be plain localhost and resolve.
    EXPECT_FALSE(ResolveHost(std::string("localhost\0.example", 18), address, nullptr));
}

} // namespace
} // namespace tollaven
