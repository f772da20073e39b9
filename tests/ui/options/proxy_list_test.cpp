// "Proxy/All" read and written: the pieces, their encoding and the pieces passed over.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/url/url_scheme.h"
#include "ui/options/proxy_list.h"

namespace tollaven {
namespace {

// Pins down the stored text of the proxy mappings in both directions. Stored strings go through
// ReadProxyList, and Describe flattens the result into "protocol=address|" pieces, so one string
// comparison covers count, order, protocol and address together. The writing test fixes the exact
// text and then reads it back, so encoding and decoding have to agree.
std::string Describe(const std::vector<SProxyMapping>& mappings) {
    std::string text;
    for (const SProxyMapping& m : mappings)
        text += std::to_string(m.protocol) + "=" + m.address + "|";
    return text;
}

// Expected strings give protocols by number: HTTP reads as 1, HTTPS as 2, FTP as 3. A piece that
// does not read is dropped without ending the list: of GOPHER, SOCKS5 and HTTP only the last
// remains, since SOCKS5 names a proxy type and not a protocol on the left of the arrow.
TEST(ProxyList, ReadsKnownProtocolsAndParsableAddressesOnly) {
    struct SCase {
        const char* name;
        const char* stored;
        const char* expected;
    };
    const SCase cases[] = {
        {"empty", "", ""},
        {"two pieces in order", "HTTP->http://a:8000;FTP->socks5://b:1080;",
         "1=http://a:8000|3=socks5://b:1080|"},
        {"prefix names and blanks as earlier lists wrote them",
         " http://-> http://A:8000 ; https://->socks4://b:1080",
         "1=http://A:8000|2=socks4://b:1080|"},
        {"any white space around a piece and its parts is a blank, as for other settings lists",
         "\tHTTP\v->\fhttp://a:1\v;\f", "1=http://a:1|"},
        {"a piece without an arrow is passed over", "garbage;HTTP->http://a:1;", "1=http://a:1|"},
        {"an unknown protocol is passed over",
         "GOPHER->http://a:1;SOCKS5->http://b:2;HTTP->http://c:3;", "1=http://c:3|"},
        {"an address that does not parse is passed over",
         "HTTP->;HTTP->http://;HTTP->http://a:99999;HTTP->http://b\r\nc:1;HTTPS->https://ok:1;",
         "2=https://ok:1|"},
        {"escapes of the list's own characters are read back",
         "HTTP->socks5://a%3Bb-%3Ec%25d@host:1080;", "1=socks5://a;b->c%d@host:1080|"},
        {"other percent signs stay", "HTTP->http://a%41@host:1;", "1=http://a%41@host:1|"},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Describe(ReadProxyList(c.stored)), c.expected);
    }
}

TEST(ProxyList, WritesEachPieceWithItsSemicolonAndEncodesTheSeparators) {
    EXPECT_EQ(WriteProxyList({}), "");
    const std::vector<SProxyMapping> mappings = {
        {kSchemeHttp, "http://proxy:8000"},
        {kSchemeFtp, "socks5://us;er->x%@proxy:1080"},
    };
    // The typed percent sign becomes %25, so that reading cannot mistake it for the start of an
    // escape.
    const std::string text = WriteProxyList(mappings);
    EXPECT_EQ(text, "HTTP->http://proxy:8000;FTP->socks5://us%3Ber-%3Ex%25@proxy:1080;");
    EXPECT_EQ(Describe(ReadProxyList(text)), Describe(mappings));
}

} // namespace
} // namespace tollaven
