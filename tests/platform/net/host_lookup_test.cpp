#include <arpa/inet.h>
#include <gtest/gtest.h>

#include "platform/net/host_lookup.h"

namespace tollaven {
namespace {

TEST(HostLookupTest, FormatsAddressesInNetworkOrder) {
    EXPECT_EQ(FormatIpv4Address(htonl(0xC0A80001)), "192.168.0.1");
    EXPECT_EQ(FormatIpv4Address(0), "0.0.0.0");
}

TEST(HostLookupTest, FindsLocalhostAndRefusesBadNames) {
    uint32_t address = 0;
    ASSERT_TRUE(LookUpIpv4Address("localhost", address));
    EXPECT_EQ(FormatIpv4Address(address), "127.0.0.1");
    // The resolver refuses such a name without asking a name server.
    EXPECT_FALSE(LookUpIpv4Address("bad host!", address));
    EXPECT_EQ(address, 0u);
    EXPECT_FALSE(LookUpIpv4Address("", address));
}

} // namespace
} // namespace tollaven
