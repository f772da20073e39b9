#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "core/base/result_code.h"
#include "core/url/url_split.h"
#include "net/resource/local_file_name.h"
#include "net/resource/remote_property_ids.h"
#include "net/resource/remote_resource.h"
#include "net/resource/server_address_url.h"
#include "platform/kernel/critical_section.h"
#include "platform/kernel/format.h"

namespace tollaven {
namespace {

constexpr int64_t kNow = 1700000000;

CServerAddress Address(const char* url, std::string& path) {
    CServerAddress address;
    EXPECT_TRUE(SplitUrl(url, address, &path, true)) << url;
    return address;
}

std::string Hex(uint32_t value) {
    return FormatString("%.8X", value);
}

// A folder of its own under the temporary folder, removed at the end.
class CTempFolder {
public:
    CTempFolder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "tollaven-rr-XXXXXX");
        m_path = mkdtemp(pattern.data());
    }
    ~CTempFolder() { std::filesystem::remove_all(m_path); }
    const std::string& Path() const { return m_path; }
    void Touch(const std::string& path) const {
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        std::ofstream(path) << "x";
    }

private:
    std::string m_path;
};

TEST(HashText33, TakesBytesAsSigned) {
    EXPECT_EQ(HashText33(""), 0u);
    EXPECT_EQ(HashText33("ab"), 97u * 33u + 98u);
    // 0xFF is -1 as a signed byte whatever `char` is on the target.
    EXPECT_EQ(HashText33("\xff"), 0xFFFFFFFFu);
    EXPECT_EQ(HashText33("a\xff"), 97u * 33u - 1u);
}

TEST(PercentEscape, EscapesOnlyTheSet) {
    EXPECT_EQ(PercentEscape("/a b/c?d", "/?", '%'), "%2Fa b%2Fc%3Fd");
    EXPECT_EQ(PercentEscape("plain", "/", '%'), "plain");
    EXPECT_EQ(PercentEscape("\xe9/", "\xe9", '#'), "#E9/");
}

TEST(MakeLocalFileName, NamesFromAddresses) {
    struct Case {
        const char* url;
        const char* folder;
        std::string expected;
    } cases[] = {
        {"http://host/dir/page.html", "/cache/", "/cache/http/host/%2Fdir%2Fpage.html"},
        {"http://host/Dir/Page.html", "/cache",
         "/cache/http/host/%2FDir%2FPage_" + Hex(HashText33("http://host/Dir/Page.html")) +
             Hex(HashText33("/Dir/Page.html")) + ".html"},
        {"http://host/", "/cache", "/cache/http/host/%2F[default]"},
        {"http://host/docs/", "/cache", "/cache/http/host/%2Fdocs%2F[default]"},
        {"http://host:8080/a", "/cache", "/cache/http/host 8080/%2Fa"},
        {"http://host:80/a", "/cache", "/cache/http/host/%2Fa"},
        // The password never becomes part of the path.
        {"ftp://User:Secret@host/pub/x.zip", "/cache", "/cache/ftp/user@host/%2Fpub%2Fx.zip"},
        // '%' is escaped too: an escaped and a literal slash give two names.
        {"http://host/a%2fb", "/cache", "/cache/http/host/%2Fa%252fb"},
        {"http://host/a/b", "/cache", "/cache/http/host/%2Fa%2Fb"},
        {"http://host/a:b*c", "/cache", "/cache/http/host/%2Fa%3Ab%2Ac"},
        // '\\' in the folder is a separator; an empty folder leaves the relative name.
        {"http://host/a", "C\\cache\\", "C/cache/http/host/%2Fa"},
        {"http://host/a", "", "http/host/%2Fa"},
    };
    for (const Case& c : cases) {
        std::string path;
        CServerAddress address = Address(c.url, path);
        EXPECT_EQ(MakeLocalFileNameAt(c.folder, address, path, kLocalNameFlat, 1, kNow), c.expected)
            << c.url;
    }
}

TEST(MakeLocalFileName, NoNameWithoutHostSchemeOrKnownMode) {
    CServerAddress address;
    address.m_scheme = kSchemeHttp;
    EXPECT_EQ(MakeLocalFileNameAt("/c", address, "/a", kLocalNameFlat, 1, kNow), "");
    address.m_host = "host";
    address.m_scheme = kSchemeUnknown;
    EXPECT_EQ(MakeLocalFileNameAt("/c", address, "/a", kLocalNameFlat, 1, kNow), "");
    address.m_scheme = kSchemeHttp;
    EXPECT_EQ(MakeLocalFileNameAt("/c", address, "/a", 1, 1, kNow), "");
    EXPECT_EQ(MakeLocalFileNameAt("/c", address, "/a", kLocalNameFlat, 1, kNow),
              "/c/http/host/%2Fa");
}

TEST(MakeLocalFileName, DynamicNamesTakeTheFirstFreeCounter) {
    CTempFolder temp;
    std::string path;
    CServerAddress address = Address("http://host/cgi/q?x=1", path);
    std::string stem = temp.Path() + "/http/host/%2Fcgi%2Fq_" + Hex(HashText33("x=1"));
    std::string first = stem + "[1700000000.0001].xdat";
    EXPECT_EQ(MakeLocalFileNameAt(temp.Path(), address, path, kLocalNameFlat, 1, kNow), first);
    temp.Touch(first);
    EXPECT_EQ(MakeLocalFileNameAt(temp.Path(), address, path, kLocalNameFlat, 1, kNow),
              stem + "[1700000000.0002].xdat");
    // The counter stops at 9998.
    temp.Touch(stem + "[1700000000.9998].xdat");
    EXPECT_EQ(MakeLocalFileNameAt(temp.Path(), address, path, kLocalNameFlat, 9998, kNow), "");

    // With an upper-case letter both suffixes are there, the query's behind a '.'.
    CServerAddress upper = Address("http://host/A?k", path);
    EXPECT_EQ(MakeLocalFileNameAt("/c", upper, path, kLocalNameFlat, 1, kNow),
              "/c/http/host/%2FA_" + Hex(HashText33("http://host/A?k")) + Hex(HashText33("/A?k")) +
                  "." + Hex(HashText33("k")) + "[1700000000.0001].xdat");
}

// Whatever the address holds, the name is three components under the folder, none of them
// "." or "..", each short enough for the file system.
void ExpectContained(const std::string& name, const std::string& folder) {
    ASSERT_EQ(name.compare(0, folder.size() + 1, folder + "/"), 0) << name;
    std::string rest = name.substr(folder.size() + 1);
    int components = 0;
    size_t start = 0;
    while (start <= rest.size()) {
        size_t end = rest.find('/', start);
        if (end == std::string::npos)
            end = rest.size();
        std::string component = rest.substr(start, end - start);
        EXPECT_FALSE(component.empty() || component == "." || component == "..") << name;
        EXPECT_LE(component.size(), 255u) << name;
        ++components;
        start = end + 1;
    }
    EXPECT_EQ(components, 3) << name;
}

TEST(MakeLocalFileName, HostileAddressesStayInTheFolder) {
    CServerAddress address;
    address.m_scheme = kSchemeHttp;
    address.m_port = 80;
    struct Case {
        const char* host;
        const char* user;
        std::string path;
    } cases[] = {
        {"..", "", ".."},
        {".", "", "."},
        {"a/../..", "../x", "/../../etc/passwd"},
        {"h", "", "\\..\\..\\x"},
        {"h", "", std::string("/a\0b\r\n", 6)},
        {"h", "", std::string(3000, 'a') + ".html"},
    };
    for (const Case& c : cases) {
        address.m_host = c.host;
        address.m_user = c.user;
        std::string name = MakeLocalFileNameAt("/cache", address, c.path, kLocalNameFlat, 1, kNow);
        ExpectContained(name, "/cache");
    }
    address.m_host = "..";
    address.m_user = "";
    EXPECT_EQ(MakeLocalFileNameAt("/cache", address, "..", kLocalNameFlat, 1, kNow),
              "/cache/http/%2E%2E/%2E%2E");
}

TEST(MakeLocalFileName, LongNamesKeepExtensionAndStayApart) {
    CServerAddress address;
    address.m_scheme = kSchemeHttp;
    address.m_host = "h";
    address.m_port = 80;
    std::string deep(400, 'd');
    std::string first =
        MakeLocalFileNameAt("/c", address, "/" + deep + "/one.html", kLocalNameFlat, 1, kNow);
    std::string second =
        MakeLocalFileNameAt("/c", address, "/" + deep + "/two.html", kLocalNameFlat, 1, kNow);
    ExpectContained(first, "/c");
    EXPECT_NE(first, second);
    EXPECT_TRUE(first.ends_with(".html")) << first;
    EXPECT_EQ(first.size() - std::string("/c/http/h/").size(), 255u);
    // A dynamic name leaves room for its counter.
    std::string dynamic =
        MakeLocalFileNameAt("/c", address, "/" + deep + "?q=1", kLocalNameFlat, 1, kNow);
    ExpectContained(dynamic, "/c");
    EXPECT_TRUE(dynamic.ends_with("[1700000000.0001].xdat")) << dynamic;
}

TEST(RemoteResource, AddressAndPaths) {
    CRemoteResource request;
    int32_t type = -1;
    EXPECT_TRUE(request.GetInt(kPropLinkType, type));
    EXPECT_EQ(type, 0);
    EXPECT_EQ(request.GetPort(), -1);
    EXPECT_EQ(request.GetScheme(), kSchemeUnknown);

    ASSERT_TRUE(request.SetUrl("http://User:Pw@Host:8080/a/b?q=1"));
    EXPECT_EQ(request.GetHost(), "host");
    EXPECT_EQ(request.GetUser(), "user");
    EXPECT_EQ(request.GetPassword(), "Pw");
    EXPECT_EQ(request.GetPath(), "/a/b?q=1");
    EXPECT_EQ(request.GetUrl(true, true, true), "http://user:Pw@host:8080/a/b?q=1");
    EXPECT_EQ(request.GetUrl(true, false, true), "http://host:8080/a/b?q=1");
    EXPECT_EQ(request.GetUrlNoPassword(), "http://user@host:8080");
    EXPECT_EQ(request.GetServerUrl(), "http://host:8080");

    // The request path is property 58 when it holds a text.
    EXPECT_EQ(request.GetRequestPath(), "/a/b?q=1");
    request.SetText(kPropRequestPath, "/moved");
    EXPECT_EQ(request.GetRequestPath(), "/moved");
    EXPECT_EQ(request.GetRequestUrl(true, false, false), "http://host:8080/moved");
    request.SetText(kPropRequestPath, "");
    EXPECT_EQ(request.GetRequestPath(), "/a/b?q=1");

    // A text that is no address changes nothing.
    EXPECT_FALSE(request.SetUrl("http://ho\r\nst/"));
    EXPECT_EQ(request.GetHost(), "host");
    EXPECT_EQ(request.GetPath(), "/a/b?q=1");

    EXPECT_EQ(request.GetLocalFileName("/c", kLocalNameFlat, 1).substr(0, 25),
              "/c/http/user@host 8080/%2");
}

// A composer reused from one address to the next writes what ComposeAddressUrl writes, also
// when only the port, the user or the user flag changed, or the address does not compose.
TEST(RemoteResource, AComposerKeptFromAddressToAddressWritesEachAsComposed) {
    const struct {
        const char* url;
        const char* path;
        bool withUser;
    } cases[] = {
        {"http://u@host:8080/", "/a/b", true},
        {"http://u@host:8080/", "c d", true}, // no leading '/'
        {"http://u@host:8080/", "", true},
        {"http://u@host:8080/", "/a", false},
        {"http://v@host:8080/", "/a", true}, // another user
        {"http://v@host:8081/", "/a", true}, // another port
        {"http://v@host:8081/", "\\x", true},
        {"http://v@other:8081/", "/a", true}, // another host
        {"ftp://v@other:8081/", "/a", true},  // another scheme
        {"", "/a", true},                     // no address: nothing at all
        {"http://host/", "/a", true},
    };
    CAddressUrlComposer composer;
    std::string out = "left over";
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.url) + " " + c.path);
        CServerAddress address;
        std::string path;
        if (*c.url != '\0') {
            ASSERT_TRUE(SplitUrlToAddress(c.url, address, path, false));
        }
        address.m_password = "secret";
        composer.Compose(address, c.path, c.withUser, out);
        EXPECT_EQ(out, ComposeAddressUrl(address, c.path, c.withUser, false));
    }
    // The served address of a request: property 58 when it holds a text, else the remote path.
    CRemoteResource request;
    ASSERT_TRUE(request.SetUrl("http://User:Pw@Host:8080/a/b?q=1"));
    for (const char* requestPath : {"", "/moved"}) {
        request.SetText(kPropRequestPath, requestPath);
        request.ComposeRequestUrl(composer, out);
        EXPECT_EQ(out, request.GetRequestUrl(true, false, false));
    }
}

TEST(RemoteResource, CopiesTakeWhatTheyShould) {
    CRemoteResource source;
    source.SetUrl("ftp://h/x");
    source.SetLocalPath("/tmp/x");
    source.SetInt(kPropLogId, 7);

    CRemoteResource copy(source);
    EXPECT_EQ(copy.GetHost(), "h");
    EXPECT_EQ(copy.GetPath(), "");
    EXPECT_EQ(copy.GetLocalPath(), "");
    EXPECT_TRUE(copy.Has(kPropLogId));
    EXPECT_FALSE(copy.IsSparse());

    CRemoteResource assigned;
    assigned = source;
    EXPECT_EQ(assigned.GetPath(), "/x");
    EXPECT_EQ(assigned.GetLocalPath(), "/tmp/x");
    EXPECT_TRUE(assigned.Has(kPropLogId));

    CRemoteResource addressOnly;
    addressOnly.CopyAddress(source);
    EXPECT_EQ(addressOnly.GetUrl(true, false, false), "ftp://h/x");
    EXPECT_EQ(addressOnly.GetLocalPath(), "/tmp/x");
    EXPECT_FALSE(addressOnly.Has(kPropLogId));
}

TEST(RemoteResource, AssignSelectedTakesTheAddressAndOnlyTheChosenValues) {
    CRemoteResource source;
    source.SetUrl("http://u@h:81/p?q");
    source.SetLocalPath("/tmp/p");
    source.SetInt(kPropLogId, 7);
    source.SetInt64(kPropBytesReceived, 1234);
    source.SetText(kPropEntityTag, "\"e\"");

    CCriticalSection lock;
    CRemoteResource target;
    target.AttachLock(&lock, false);
    target.SetText(kPropContentType, "text/plain");
    target.AssignSelected(source, [](uint16_t id) { return id != kPropLogId; });

    EXPECT_EQ(target.GetUrl(true, true, false), "http://u@h:81/p?q");
    EXPECT_EQ(target.GetLocalPath(), "/tmp/p");
    EXPECT_EQ(target.GetInt64Or(kPropBytesReceived, 0), 1234);
    EXPECT_EQ(target.GetTextValue(kPropEntityTag), "\"e\"");
    EXPECT_FALSE(target.Has(kPropLogId));
    // The values are replaced, not merged, as by the assignment.
    EXPECT_FALSE(target.Has(kPropContentType));
    EXPECT_FALSE(target.IsSparse());
    EXPECT_TRUE(target.HasLock());
}

// A request cut to the resource-info ids must give the same description as the whole one, or
// a reader that copies only those ids would lose facts.
TEST(RemoteResource, ResourceInfoIdsCoverWhatCopyResourceInfoReads) {
    CRemoteResource whole;
    whole.SetUrl("http://h/a");
    for (uint16_t id = 1; id < 1000; ++id) {
        if (id == kPropLinkType || id == kPropSizeKnown)
            whole.SetInt(id, 3);
        else if (id == kPropRemoteSize)
            whole.SetInt64(id, 5000000000);
        else
            whole.SetText(id, "value " + std::to_string(id));
    }
    CRemoteResource cut;
    cut.AssignSelected(whole, CRemoteResource::IsResourceInfoId);

    CRemoteResource fromWhole;
    fromWhole.CopyResourceInfo(whole);
    CRemoteResource fromCut;
    fromCut.CopyResourceInfo(cut);
    for (uint16_t id = 0; id < 1000; ++id) {
        EXPECT_EQ(fromCut.GetType(id), fromWhole.GetType(id)) << id;
        EXPECT_EQ(fromCut.GetTextValue(id), fromWhole.GetTextValue(id)) << id;
    }
    EXPECT_FALSE(CRemoteResource::IsResourceInfoId(kPropLogId));
    EXPECT_FALSE(CRemoteResource::IsResourceInfoId(kPropBytesReceived));
}

TEST(RemoteResource, CopyResourceInfoReplacesTheDescription) {
    CRemoteResource info;
    info.SetInt(kPropLinkType, 2);
    info.SetInt(kPropSizeKnown, 1);
    info.SetInt64(kPropRemoteSize, 1234);
    info.SetText(kPropContentType, "text/html");
    info.SetText(kPropContentEncoding, "gzip");

    CRemoteResource target;
    target.SetText(kPropEntityTag, "old");
    target.SetText(kPropContentEncoding, "deflate");
    target.SetText(kPropDroppedInfo1, "x");
    target.SetText(kPropRequestPath, "/old");
    target.CopyResourceInfo(info);

    int64_t size = 0;
    EXPECT_TRUE(target.GetInt64(kPropRemoteSize, size));
    EXPECT_EQ(size, 1234);
    std::string text;
    EXPECT_TRUE(target.GetText(kPropContentType, text));
    EXPECT_EQ(text, "text/html");
    // Absent texts arrive as empty ones.
    EXPECT_TRUE(target.GetText(kPropEntityTag, text));
    EXPECT_EQ(text, "");
    EXPECT_FALSE(target.Has(kPropContentEncoding));
    EXPECT_FALSE(target.Has(kPropDroppedInfo1));
    EXPECT_EQ(target.Describe(), "type= HTML, size= 1234");

    target.CopyTextProperty(kPropContentEncoding, info);
    EXPECT_TRUE(target.GetText(kPropContentEncoding, text));
    EXPECT_EQ(text, "gzip");
}

TEST(RemoteResource, Describe) {
    CRemoteResource request;
    EXPECT_EQ(request.Describe(), "type= UNKNOWN");
    request.SetInt(kPropLinkType, 5);
    request.SetInt64(kPropRemoteSize, 0);
    request.SetText(kPropRemoteTime, "01/02/2003 04:05:06");
    request.SetText(kPropEntityTag, "\"abc\"");
    EXPECT_EQ(request.Describe(), "type= IMAGE, time=\"01/02/2003 04:05:06\", E-Tag= \"abc\"");
    request.SetInt(kPropLinkType, 25);
    EXPECT_EQ(request.Describe().substr(0, 13), "type= UNKNOWN");
}

TEST(RemoteResource, TaskKindAndFlags) {
    CRemoteResource request;
    EXPECT_EQ(request.GetTaskKind(), 0);
    request.SetTaskKind(kTaskKindListing, 1 << 3);
    EXPECT_EQ(request.GetTaskKind(), kTaskKindListing);
    EXPECT_TRUE(request.TestTaskFlag(3));
    EXPECT_FALSE(request.TestTaskFlag(13));
    request.SetTaskFlag(13);
    EXPECT_TRUE(request.TestTaskFlag(13));
    EXPECT_TRUE(request.TestTaskFlag(3));
}

TEST(RemoteResource, InfoStaleness) {
    const CDateTime now = CDateTime::FromParts(2024, 3, 10, 12, 0, 0);
    auto text = [&](double days) {
        return (now - CDateTimeSpan(days)).Format("%m/%d/%Y %H:%M:%S");
    };
    struct Case {
        std::string info;
        bool stale;
    } cases[] = {
        {text(4.0 + 23.0 / 24.0), false},
        {text(5.0), true},
        {text(30.0), true},
        {text(0.0), false},
        {text(-1.0 / 1440.0), true}, // a minute in the future
        {"", true},
        {"not a date", true},
    };
    for (const Case& c : cases) {
        CRemoteResource request;
        if (!c.info.empty())
            request.SetText(kPropInfoTime, c.info);
        EXPECT_EQ(request.IsInfoStale(now), c.stale) << c.info;
    }
}

// Assignments in opposite directions between resources under two different locks: one lock is
// never taken while the other is held, so neither thread can wait for the other.
TEST(RemoteResource, OppositeAssignmentsDoNotDeadlock) {
    CCriticalSection lockA;
    CCriticalSection lockB;
    CRemoteResource a;
    CRemoteResource b;
    a.AttachLock(&lockA, false);
    b.AttachLock(&lockB, false);
    a.SetUrl("http://a/x");
    b.SetUrl("http://b/y");
    std::thread forward([&] {
        for (int i = 0; i < 2000; ++i)
            a = b;
    });
    std::thread backward([&] {
        for (int i = 0; i < 2000; ++i)
            b = a;
    });
    forward.join();
    backward.join();
    for (const std::string& host : {a.GetHost(), b.GetHost()})
        EXPECT_TRUE(host == "a" || host == "b") << host;
}

} // namespace
} // namespace tollaven
