#include <gtest/gtest.h>

#include <string>

#include "core/base/result_code.h"
#include "core/settings/property_map.h"
#include "core/settings/setting_ids.h"
#include "core/settings/settings_schema.h"
#include "net/http/http_request_head.h"
#include "net/resource/remote_property_ids.h"
#include "net/resource/remote_resource.h"

namespace tollaven {
namespace {

const char* const kAgent = "Mozilla/4.0 (compatible; MSIE 6.0; Windows NT 5.0; Q312461)";

// The settings as a fresh installation has them.
CPropertyMap DefaultSettings() {
    CPropertyMap settings;
    const CSettingsSchema* schema = GetSettingsSchema();
    for (int i = 0; i < schema->GetEntryCount(); ++i)
        CSettingsSchema::ApplyDefault(schema->GetEntry(i), settings);
    return settings;
}

// Built in place: a copy of a resource starts without its paths.
class CRequest : public CRemoteResource {
public:
    explicit CRequest(const char* url) { EXPECT_TRUE(SetUrl(url)) << url; }
};

std::string Build(const CRemoteResource& request, const CPropertyMap* settings, const char* method,
                  bool proxy, int64_t start, int64_t end, const char* authorization = "") {
    std::string head = "left over";
    EXPECT_EQ(BuildHttpRequest(request, settings, method, proxy, start, end, authorization, head),
              kResultOk);
    return head;
}

TEST(BuildHttpRequest, HeadsForMethodsProxiesAndRanges) {
    CPropertyMap defaults = DefaultSettings();
    CRequest plain("http://user:pw@Host/a b/c.txt");
    CRequest withPort("http://host:8080/x");
    CRequest form("http://host/post");
    form.SetText(kPropReferrer, "http://host/form.html");
    form.SetText(kPropCookie, "id=1");
    struct Case {
        const CRemoteResource* request;
        const CPropertyMap* settings;
        const char* method;
        bool proxy;
        int64_t start;
        int64_t end;
        const char* authorization;
        std::string head;
    } cases[] = {
        {&plain, &defaults, "get", false, 0, -1, "",
         "GET /a%20b/c.txt HTTP/1.1\r\nHost: host\r\nAccept: */*\r\n"
         "Accept-Encoding: gzip, deflate\r\nUser-Agent: " +
             std::string(kAgent) + "\r\nConnection: Keep-Alive\r\n\r\n"},
        // Without settings: none of the optional lines.
        {&plain, nullptr, "GET", false, 1000, -1, "",
         "GET /a%20b/c.txt HTTP/1.1\r\nHost: host\r\nRange: bytes=1000-\r\n"
         "Accept-Encoding: gzip, deflate\r\n\r\n"},
        {&withPort, nullptr, "GET", false, 0, 499, "Basic dTpw",
         "GET /x HTTP/1.1\r\nHost: host:8080\r\nRange: bytes=0-499\r\n"
         "Accept-Encoding: gzip, deflate\r\nAuthorization: Basic dTpw\r\n\r\n"},
        // HEAD gets neither Range nor Accept-Encoding.
        {&plain, nullptr, "HEAD", false, 1000, -1, "",
         "HEAD /a%20b/c.txt HTTP/1.1\r\nHost: host\r\n\r\n"},
        // Through a proxy: the full address without user name and password.
        {&plain, &defaults, "GET", true, 0, -1, "",
         "GET http://host/a%20b/c.txt HTTP/1.1\r\nHost: host\r\nAccept: */*\r\n"
         "Pragma: no-cache\r\nAccept-Encoding: gzip, deflate\r\nUser-Agent: " +
             std::string(kAgent) +
             "\r\nConnection: Keep-Alive\r\nProxy-Connection: Keep-Alive\r\n\r\n"},
        {&form, &defaults, "POST", false, 0, 12, "",
         "POST /post HTTP/1.1\r\nHost: host\r\nContent-Length: 12\r\n"
         "Content-Type: application/x-www-form-urlencoded\r\nAccept: */*\r\n"
         "Referer: http://host/form.html\r\nAccept-Encoding: gzip, deflate\r\nUser-Agent: " +
             std::string(kAgent) + "\r\nConnection: Keep-Alive\r\nCookie: id=1\r\n\r\n"},
        {&withPort, nullptr, "put", false, 0, 5, "",
         "PUT /x HTTP/1.1\r\nHost: host:8080\r\nRange: bytes=0-5\r\nContent-Length: 5\r\n\r\n"},
        {&withPort, nullptr, "CONNECT", true, 0, -1, "", "CONNECT host:8080 HTTP/1.1\r\n\r\n"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Build(*c.request, c.settings, c.method, c.proxy, c.start, c.end, c.authorization),
                  c.head)
            << c.method << " " << c.request->GetUrl(true, false, false);
}

// Blanks, tabs, DEL, the other control bytes and the bytes above 0x7F (a name's UTF-8) cannot
// end or bend the request line, nor reach a server as raw bytes: each is written as "%XX",
// directly and through a proxy; what is already escaped stays as it is.
TEST(BuildHttpRequest, ControlAndNonAsciiBytesInTheTargetAreEscaped) {
    struct Case {
        std::string path;
        bool proxy;
        const char* line;
    } cases[] = {
        {"/a\tb", false, "GET /a%09b HTTP/1.1\r\n"},
        {std::string("/\x01\x1f\x7f x", 6), false, "GET /%01%1F%7F%20x HTTP/1.1\r\n"},
        {"/%09/\x80\xff", false, "GET /%09/%80%FF HTTP/1.1\r\n"},
        {"/caf\xc3\xa9.txt?q=\xe2\x82\xac", false, "GET /caf%C3%A9.txt?q=%E2%82%AC HTTP/1.1\r\n"},
        {"/a\tb", true, "GET http://host/a%09b HTTP/1.1\r\n"},
        {"/\xc3\xa9", true, "GET http://host/%C3%A9 HTTP/1.1\r\n"},
    };
    for (const Case& c : cases) {
        CRequest request("http://host/");
        request.SetText(kPropRequestPath, c.path);
        std::string head = Build(request, nullptr, "GET", c.proxy, 0, -1);
        EXPECT_TRUE(head.starts_with(c.line)) << head;
    }
}

TEST(BuildHttpRequest, SettingsChooseVersionAndLines) {
    CRequest request("http://host/");
    request.SetText(kPropCookie, "a=b");
    request.SetText(kPropBodyContentType, "text/plain");
    struct Case {
        uint16_t id;
        int value;
        const char* expected; // a line the head must hold, or "" for none
        const char* absent;
    } cases[] = {
        {kSettingHttpVersion, 7, "GET / HTTP/1.2\r\n", ""},
        {kSettingHttpVersion, -3, "GET / HTTP/1.0\r\n", ""},
        {kSettingHttpConnection, 1, "Connection: Close\r\n", ""},
        {kSettingHttpConnection, 9, "Connection: Close\r\n", ""},
        {kSettingHttpEnableConnection, 0, "", "Connection:"},
        {kSettingHttpEnableCookies, 0, "", "Cookie:"},
    };
    for (const Case& c : cases) {
        CPropertyMap settings = DefaultSettings();
        settings.SetInt(c.id, c.value);
        std::string head = Build(request, &settings, "GET", false, 0, -1);
        if (*c.expected != '\0') {
            EXPECT_NE(head.find(c.expected), std::string::npos) << head;
        }
        if (*c.absent != '\0') {
            EXPECT_EQ(head.find(c.absent), std::string::npos) << head;
        }
    }
    CPropertyMap settings = DefaultSettings();
    settings.SetText(kSettingUserAgent, "");
    EXPECT_EQ(Build(request, &settings, "GET", false, 0, -1).find("User-Agent"), std::string::npos);
    // A body's own content type.
    EXPECT_NE(Build(request, nullptr, "POST", false, 0, 3).find("Content-Type: text/plain\r\n"),
              std::string::npos);
}

TEST(BuildHttpRequest, RefusesWhatWouldSplitTheRequest) {
    CPropertyMap settings = DefaultSettings();
    struct Case {
        const char* what;
        uint16_t id;       // a request property, or 0
        uint16_t setting;  // a settings text, or 0
        std::string value; // holds CR, LF or NUL
        const char* authorization;
    } cases[] = {
        {"request path", kPropRequestPath, 0, "/a\r\nX-Evil: 1", ""},
        {"referrer", kPropReferrer, 0, "http://h/\r\nX: 1", ""},
        {"cookie", kPropCookie, 0, "a=b\nX: 1", ""},
        {"body type", kPropBodyContentType, 0, std::string("text\0html", 9), ""},
        {"user agent", 0, kSettingUserAgent, "agent\r\n", ""},
        {"authorization", 0, 0, "", "Basic x\r\nX: 1"},
    };
    for (const Case& c : cases) {
        CRequest request("http://host/");
        CPropertyMap local = settings;
        if (c.id != 0)
            request.SetText(c.id, c.value);
        if (c.setting != 0)
            local.SetText(c.setting, c.value);
        std::string head = "x";
        EXPECT_EQ(BuildHttpRequest(request, &local, "POST", false, 0, 1, c.authorization, head),
                  kResultInvalidParameter)
            << c.what;
        EXPECT_EQ(head, "") << c.what;
    }
    CRequest request("http://host/");
    std::string head = "x";
    EXPECT_EQ(BuildHttpRequest(request, nullptr, "GET\r\nX", false, 0, -1, "", head),
              kResultInvalidParameter);
    // Values that are switched off never reach the head, so they do no harm.
    request.SetText(kPropCookie, "a\r\nb");
    settings.SetInt(kSettingHttpEnableCookies, 0);
    EXPECT_EQ(BuildHttpRequest(request, &settings, "GET", false, 0, -1, "", head), kResultOk);
}

// Besides http and https, only an ftp:// address through an HTTP proxy, which fetches it: the
// user name stays in the address for the proxy's FTP login, the password never does.
TEST(BuildHttpRequest, OnlyHttpAndHttpsAndFtpThroughAProxy) {
    std::string head = "x";
    EXPECT_EQ(BuildHttpRequest(CRequest("ftp://host/a"), nullptr, "GET", false, 0, -1, "", head),
              kResultNotSupported);
    EXPECT_EQ(head, "");
    EXPECT_EQ(BuildHttpRequest(CRequest("ftp://alice:secret@host:2121/pub/a"), nullptr, "GET", true,
                               0, -1, "", head),
              kResultOk);
    EXPECT_TRUE(head.starts_with("GET ftp://alice@host:2121/pub/a HTTP/1.1\r\nHost: host:2121\r\n"))
        << head;
    EXPECT_EQ(head.find("secret"), std::string::npos);
    EXPECT_EQ(BuildHttpRequest(CRequest("ftp://host/a"), nullptr, "GET", true, 0, -1, "", head),
              kResultOk);
    EXPECT_TRUE(head.starts_with("GET ftp://host/a HTTP/1.1\r\nHost: host\r\n")) << head;
    EXPECT_EQ(BuildHttpRequest(CRemoteResource(), nullptr, "GET", false, 0, -1, "", head),
              kResultNotSupported);
    EXPECT_EQ(BuildHttpRequest(CRequest("https://host/a"), nullptr, "GET", false, 0, -1, "", head),
              kResultOk);
    EXPECT_TRUE(head.starts_with("GET /a HTTP/1.1\r\nHost: host\r\n")) << head;
}

TEST(AppendFormUrlEncoded, EncodesNamesAndValues) {
    struct Case {
        const char* start;
        const char* name;
        std::string value;
        const char* expected;
    } cases[] = {
        {"", "q", "a b&c", "?q=a+b%26c"},
        {"?q=1", "r", "", "?q=1&r="},
        {"", "", "ignored", ""},
        // '+' would arrive as a blank, '#' would cut the query, '=' and '%' would be misread.
        {"", "mail", "a+b@x.org", "?mail=a%2Bb@x.org"},
        {"", "t", "x#y=z%", "?t=x%23y%3Dz%25"},
        {"", "t", "line\r\nnext\t\x7f", "?t=line%0D%0Anext%09%7F"},
        {"", "t", "\xc3\xa9?/", "?t=%C3%A9?/"},
        {"", "a b&c=", "v", "?a+b%26c%3D=v"},
    };
    for (const Case& c : cases) {
        std::string text = c.start;
        AppendFormUrlEncoded(text, c.name, c.value);
        EXPECT_EQ(text, c.expected) << c.name << "=" << c.value;
    }
}

} // namespace
} // namespace tollaven
