/*
 * Checks the scheme table, the detection of a scheme at the front of a text, and the way an
 * address is taken apart and put together again. SplitUrl turns text into a CServerAddress and a
 * path, ComposeUrl turns such parts back into text, and the last test runs one into the other to
 * show that the parts survive. The strict flag runs through detection and splitting: with it a
 * text must carry a known prefix, without it a bare host gets a guessed scheme. The tests share no
 * state.
 */
#include <gtest/gtest.h>

#include <string>

#include "core/url/url_scheme.h"
#include "core/url/url_split.h"

namespace tollaven {
namespace {

// A scheme can be looked up by its name or by its whole prefix, and one the table lacks gives
// kSchemeUnknown. The name need not resemble the prefix: the row for mailto is called "SMTP".
TEST(UrlScheme, TableRowsAndLookupByEitherForm) {
    // Asserted, because the next line reads through the pointer.
    ASSERT_NE(GetUrlSchemeRow(kSchemeHttps), nullptr);
    EXPECT_EQ(GetUrlSchemeRow(kSchemeHttps)->prefix, "https://");
    EXPECT_EQ(GetUrlSchemeRow(kSchemeMailto)->name, "SMTP");
    EXPECT_EQ(GetUrlSchemeRow(kSchemeFtps)->defaultPort, 990);
    // A number without a row gives a null pointer, so a caller with an unchecked number must test
    // the result first.
    EXPECT_EQ(GetUrlSchemeRow(12), nullptr);
    EXPECT_EQ(GetUrlSchemeRow(-1), nullptr);
    EXPECT_EQ(GetDefaultPort(kSchemeUnknown), -1);
    EXPECT_EQ(FindUrlSchemeByName("FTP"), kSchemeFtp);
    EXPECT_EQ(FindUrlSchemeByName("socks5://"), kSchemeSocks5);
    EXPECT_EQ(FindUrlSchemeByName("gopher"), kSchemeUnknown);
    EXPECT_TRUE(IsFtpFamily(kSchemeFtpTls));
    // SFTP runs over SSH and shares no more than its purpose with FTP, so code for the FTP family
    // must not pick it up.
    EXPECT_FALSE(IsFtpFamily(kSchemeSftp));
}

TEST(UrlScheme, DetectsPrefixesUnknownSchemesAndBareHosts) {
    struct Case {
        const char* text;
        bool strict;
        EUrlScheme id;
        const char* rest;
    } cases[] = {
        {"HTTP://Host/x", true, kSchemeHttp, "Host/x"},
        {"ftptls://h", false, kSchemeFtpTls, "h"},
        {"mailto:a@b.c", true, kSchemeMailto, "a@b.c"},
        {"unknown://h", false, kSchemeUnknown, "h"},
        {"gopher://h/x", false, kSchemeUnknown, "h/x"},
        {"gopher://h/x", true, kSchemeUnknown, "gopher://h/x"},
        {"www.example.com", true, kSchemeUnknown, "www.example.com"},
        {"www.example.com", false, kSchemeHttp, "www.example.com"},
        {"FTP.example.com/pub", false, kSchemeFtp, "FTP.example.com/pub"},
        {"ftpuser@www.example.com", false, kSchemeHttp, "ftpuser@www.example.com"},
        {"u@ftp.example.com", false, kSchemeFtp, "u@ftp.example.com"},
        // "://" in a query does not make the host a scheme.
        {"example.com/?u=http://x", false, kSchemeHttp, "example.com/?u=http://x"},
        {"", false, kSchemeUnknown, ""},
    };
    for (const Case& c : cases) {
        // A value that no row expects, so a row passes only if the call writes the id.
        EUrlScheme id = kSchemeJavascript;
        EXPECT_EQ(DetectUrlScheme(c.text, c.strict, &id), c.rest) << c.text;
        EXPECT_EQ(id, c.id) << c.text;
        EXPECT_EQ(GetUrlScheme(c.text, c.strict), c.id) << c.text;
    }
}

// One address with the parts it must give. When ok is false the other fields hold the cleared
// state: scheme 0, port -1 and empty strings.
struct SplitCase {
    const char* text;
    bool strict;
    bool ok;
    int scheme;
    const char* host;
    int port;
    const char* user;
    const char* password;
    const char* path;
};

// The last '@' ends the user part and the first ':' in it starts the password, so "Joe:Se:cret"
// gives "joe" and "Se:cret", and "a@b@h" the user "a@b". User and host are put in lower case and
// the host loses its trailing dot; password and path keep their case. Ports above 65535, negative
// ports and a second colon behind the host fail the whole split.
TEST(SplitUrl, SplitsEveryPart) {
    const SplitCase cases[] = {
        {"FtP://Joe:Se:cret@Files.Example.COM.:2121/Pub/a.txt?q=1#f", true, true, kSchemeFtp,
         "files.example.com", 2121, "joe", "Se:cret", "/Pub/a.txt?q=1#f"},
        {"  http://host/", true, true, kSchemeHttp, "host", 80, "", "", "/"},
        {"www.example.com", false, true, kSchemeHttp, "www.example.com", 80, "", "", ""},
        {"ftp.example.com", false, true, kSchemeFtp, "ftp.example.com", 21, "", "", ""},
        {"http://h:", true, true, kSchemeHttp, "h", 0, "", "", ""},
        {"http://h:65535/", true, true, kSchemeHttp, "h", 65535, "", "", "/"},
        {"http://@h/x", true, true, kSchemeHttp, "h", 80, "", "", "/x"},
        {"http://u@h/a@b", true, true, kSchemeHttp, "h", 80, "u", "", "/a@b"},
        {"http://a@b@h", true, true, kSchemeHttp, "h", 80, "a@b", "", ""},
        {"http://h\\dir\\f", true, true, kSchemeHttp, "h", 80, "", "", "\\dir\\f"},
        // The host ends at a query or fragment, which then belong to the path.
        {"http://example.com?x=1", true, true, kSchemeHttp, "example.com", 80, "", "", "/?x=1"},
        {"http://h#top", true, true, kSchemeHttp, "h", 80, "", "", "/#top"},
        {"mailto:Someone@Example.com", true, true, kSchemeMailto, "example.com", 25, "someone", "",
         ""},
        {"http://h:99999/", true, false, 0, "", -1, "", "", ""},
        {"http://h:-1/", true, false, 0, "", -1, "", "", ""},
        {"http://h:99999999999999999999/", true, false, 0, "", -1, "", "", ""},
        {"unknown://h/", false, false, 0, "", -1, "", "", ""},
        {"gopher://h/", false, false, 0, "", -1, "", "", ""},
        {"gopher://h/", true, false, 0, "", -1, "", "", ""},
        {"www.example.com", true, false, 0, "", -1, "", "", ""},
        {"http:///path", true, false, 0, "", -1, "", "", ""},
        {"http://.../", true, false, 0, "", -1, "", "", ""},
        {"   ", false, false, 0, "", -1, "", "", ""},
        {"http://h:1:2/", true, false, 0, "", -1, "", "", ""},
    };
    for (const SplitCase& c : cases) {
        CServerAddress address;
        // Old values in the host and the path show that a failed split clears both instead of
        // leaving the last address behind.
        address.m_host = "stale";
        std::string path = "stale";
        EXPECT_EQ(SplitUrl(c.text, address, &path, c.strict), c.ok) << c.text;
        EXPECT_EQ(address.m_scheme, c.scheme) << c.text;
        EXPECT_EQ(address.m_host, c.host) << c.text;
        EXPECT_EQ(address.m_port, c.port) << c.text;
        EXPECT_EQ(address.m_user, c.user) << c.text;
        EXPECT_EQ(address.m_password, c.password) << c.text;
        EXPECT_EQ(path, c.path) << c.text;
    }
}

TEST(SplitUrl, RefusesControlCharactersInTheServerPart) {
    using namespace std::string_literals;
    const std::string hostile[] = {
        "http://evil.com\r\nX-Injected: 1/", "http://h\nost/",           "http://ho\0st/"s,
        "ftp://user\r\nDELE x:pw@h/",        "ftp://user:pw\r\nQUIT@h/", "http://h\x7F/",
    };
    for (const std::string& text : hostile) {
        CServerAddress address;
        // The path is optional, so a null pointer is passed. Strict is off to show that the
        // lenient mode refuses these texts too.
        EXPECT_FALSE(SplitUrl(text, address, nullptr, false)) << text;
    }
    // Blanks around the host are trimmed as before; the path is the request builder's to
    // escape.
    CServerAddress address;
    std::string path;
    // The server part is " host. ": the blanks go first, which leaves the dot at the end, where it
    // is dropped as well. The line break behind the slash belongs to the path and passes through
    // unchanged.
    ASSERT_TRUE(SplitUrl("http:// host. /a\r\nb", address, &path, true));
    EXPECT_EQ(address.m_host, "host");
    EXPECT_EQ(path, "/a\r\nb");
}

// A port equal to the scheme's default is left out, and a path without a leading slash gets one. A
// password without a user is dropped, as in the socks5 row. An unknown scheme or a blank host
// gives an empty string rather than half an address.
TEST(ComposeUrl, WritesOnlyWhatIsGiven) {
    struct Case {
        int scheme;
        const char* host;
        const char* path;
        int port;
        const char* user;
        const char* password;
        const char* expected;
    } cases[] = {
        {kSchemeHttp, " Host ", "dir/a", 80, "", "", "http://host/dir/a"},
        {kSchemeHttp, "h", "/x", -1, "", "", "http://h:-1/x"},
        {kSchemeFtp, "h", "", 2121, "Joe", "Pw", "ftp://joe:Pw@h:2121"},
        {kSchemeFtp, "h", "", 21, "joe", "", "ftp://joe@h"},
        {kSchemeSocks5, "proxy", "", 1080, "", "secret", "socks5://proxy"},
        {kSchemeUnknown, "h", "/", 80, "", "", ""},
        {kSchemeHttp, "  ", "/", 80, "", "", ""},
        {42, "h", "/", 80, "", "", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ComposeUrl(c.scheme, c.host, c.path, c.port, c.user, c.password), c.expected)
            << c.expected;
    }
}

TEST(ComposeUrl, SplitsBackToTheSameParts) {
    // Chosen where the separators could be misread: ':' and '@' inside a password, '@' inside a
    // user, and port 0, which must be written because it differs from the default 80.
    const char* texts[] = {
        "ftp://joe:se:cr@t@files.example.com:2121/pub/a?x",
        "http://h:0/",
        "http://a@b@h/p",
        "https://h./x#y",
        "http://example.com?x=1",
        "mailto:someone@example.com",
    };
    for (const char* text : texts) {
        CServerAddress first;
        std::string path;
        ASSERT_TRUE(SplitUrl(text, first, &path, true)) << text;
        std::string composed = ComposeUrl(first.m_scheme, first.m_host, path, first.m_port,
                                          first.m_user, first.m_password);
        CServerAddress second;
        std::string secondPath;
        // Strict, so the composed text must carry its own prefix and cannot pass through a guessed
        // scheme.
        ASSERT_TRUE(SplitUrl(composed, second, &secondPath, true)) << composed;
        EXPECT_EQ(second.m_host, first.m_host) << composed;
        EXPECT_EQ(second.m_user, first.m_user) << composed;
        EXPECT_EQ(second.m_password, first.m_password) << composed;
        EXPECT_EQ(second.m_port, first.m_port) << composed;
        EXPECT_EQ(secondPath, path) << composed;
    }
}

} // namespace
} // namespace tollaven
