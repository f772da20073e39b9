#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "net/resource/remote_property_ids.h"
#include "net/resource/remote_resource.h"
#include "net/resource/resource_info_cache.h"

namespace tollaven {
namespace {

const CDateTime kNow = CDateTime::FromParts(2026, 6, 10, 12, 0, 0);

// A finished transfer's facts: its type, its size and when they were learned.
CRemoteResource Facts(const std::string& url, int32_t type, int64_t size,
                      const std::string& learned = "06/09/2026 12:00:00") {
    CRemoteResource resource;
    EXPECT_TRUE(resource.SetUrl(url)) << url;
    resource.SetInt(kPropLinkType, type);
    resource.SetInt64(kPropRemoteSize, size);
    resource.SetText(kPropInfoTime, learned);
    return resource;
}

// The size a lookup of `url` copies into a fresh request; -1 when it answers nothing.
int64_t LookedUpSize(CResourceInfoCache& cache, const std::string& url, bool post = false) {
    CRemoteResource request;
    EXPECT_TRUE(request.SetUrl(url)) << url;
    if (post)
        request.SetText(kPropPostData, "data:a=1");
    if (cache.Lookup(request, kNow) != 1)
        return -1;
    return request.GetInt64Or(kPropRemoteSize, -2);
}

TEST(ResourceInfoCache, AnswersWhatWasStoredWhileFresh) {
    CResourceInfoCache cache;
    EXPECT_EQ(LookedUpSize(cache, "http://h.example/a"), -1); // nothing stored yet
    cache.Store(Facts("http://bob:old@h.example/a", 1, 10));
    cache.Store(Facts("http://h.example/fresh-edge", 1, 11, "06/05/2026 12:00:01"));
    cache.Store(Facts("http://h.example/stale", 1, 12, "06/05/2026 12:00:00"));
    cache.Store(Facts("http://h.example/unreadable", 1, 13, "yesterday"));
    cache.Store(Facts("http://h.example/untimed", 1, 14, ""));
    cache.Store(Facts("http://h.example/future", 1, 15, "06/11/2026 12:00:00"));
    cache.Store(Facts("http://h.example/untyped", 0, 16));
    cache.Store(Facts("http://h.example/badtype", 20, 17));
    cache.Store(Facts("http://h.example/docs", 1, 18));
    cache.Store(Facts("http://h.example/docs/", 2, 19));
    cache.Store(Facts("http://h.example", 2, 20));
    cache.Store(Facts("http://h.example/", 2, 21));
    cache.Store(Facts("http://h.example/x//y", 1, 22));
    cache.Store(Facts("http://h.example/back\\slash", 1, 23));
    cache.Store(Facts("http://h.example/%25", 1, 24));
    CRemoteResource posted = Facts("http://h.example/form", 1, 25);
    posted.SetText(kPropPostData, "data:a=1");
    cache.Store(posted);

    struct Case {
        const char* url;
        int64_t size;
    } cases[] = {
        // Same entry whatever the password, none for another user.
        {"http://bob:new@h.example/a", 10},
        {"http://bob@h.example/a", 10},
        {"http://alice@h.example/a", -1},
        {"http://h.example/a", -1},
        // Five days old or more, no readable time, a time to come: stale.
        {"http://h.example/fresh-edge", 11},
        {"http://h.example/stale", -1},
        {"http://h.example/unreadable", -1},
        {"http://h.example/untimed", -1},
        {"http://h.example/future", -1},
        {"http://h.example/untyped", -1},
        {"http://h.example/badtype", -1},
        // A trailing, doubled or backslashed separator names another resource.
        {"http://h.example/docs", 18},
        {"http://h.example/docs/", 19},
        {"http://h.example", 20},
        {"http://h.example/", 21},
        {"http://h.example/x//y", 22},
        {"http://h.example/x/y", -1},
        {"http://h.example/back\\slash", 23},
        {"http://h.example/back/slash", -1},
        {"http://h.example/%25", 24},
        {"http://h.example/%", -1},
        {"http://h.example/form", -1},
        {"http://other.example/a", -1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(LookedUpSize(cache, c.url), c.size) << c.url;
    // A request with a POST body is never answered from the cache.
    EXPECT_EQ(LookedUpSize(cache, "http://h.example/docs", true), -1);
}

TEST(ResourceInfoCache, InvalidateClearAndVisit) {
    CResourceInfoCache cache;
    cache.Store(Facts("http://h.example/a", 1, 1));
    cache.Store(Facts("http://h.example/a/b", 1, 2));
    cache.Store(Facts("http://h.example/a/c", 1, 3));
    cache.Store(Facts("http://h.example/old", 1, 4, "01/01/2026 00:00:00"));
    cache.Store(Facts("ftp://f.example/pub/", 3, 5));

    cache.Invalidate(Facts("http://h.example/a/c", 1, 0));
    cache.Invalidate(Facts("http://h.example/never-stored", 1, 0));
    EXPECT_EQ(LookedUpSize(cache, "http://h.example/a/c"), -1);
    EXPECT_EQ(LookedUpSize(cache, "http://h.example/a"), 1);

    struct CCollector : IResourceInfoVisitor {
        void VisitResourceInfo(const CRemoteResource& resource) override {
            urls.push_back(resource.GetUrl(true, true, false));
        }
        std::vector<std::string> urls;
    } visited;
    cache.ForEach(visited, kNow);
    // Fresh entries only, a node before its children.
    EXPECT_EQ(visited.urls, (std::vector<std::string>{"ftp://f.example/pub/", "http://h.example/a",
                                                      "http://h.example/a/b"}));

    // Storing again makes an invalidated entry answer.
    cache.Store(Facts("http://h.example/a/c", 1, 6));
    EXPECT_EQ(LookedUpSize(cache, "http://h.example/a/c"), 6);

    cache.Clear();
    EXPECT_EQ(LookedUpSize(cache, "http://h.example/a"), -1);
    cache.Store(Facts("http://h.example/a", 1, 7));
    EXPECT_EQ(LookedUpSize(cache, "http://h.example/a"), 7);
}

// Stores and look-ups in any order find each address's own entry, however much of the last
// address walked an address shares: a whole leading part, a part's beginning, a host with
// another port or user, a parent after its child; and after Clear the cache starts afresh.
TEST(ResourceInfoCache, EveryOrderOfAddressesFindsItsOwnEntry) {
    const std::vector<std::string> urls = {
        "http://h.example/w/t00001.bin",    "http://h.example/w/t00002.bin",
        "http://h.example/w/t0000",         "http://h.example/w",
        "http://h.example/w/t00001.bin/x",  "http://h.example/wx/t00001.bin",
        "http://h.example:81/w/t00001.bin", "http://bob@h.example/w/t00001.bin",
        "https://h.example/w/t00001.bin",   "http://h.example/w/%25/t",
        "http://h.example/w/%/t",           "http://h.example/w//t00001.bin",
        "http://h.example/w\\t00001.bin",
    };
    for (int round = 0; round < 2; ++round) {
        CResourceInfoCache cache;
        for (size_t i = 0; i < urls.size(); ++i) {
            cache.Store(Facts(urls[i], 1, static_cast<int64_t>(i + 1)));
            // A look-up between stores moves the walk elsewhere.
            EXPECT_EQ(LookedUpSize(cache, urls[(i * 7) % (i + 1)]),
                      static_cast<int64_t>((i * 7) % (i + 1) + 1));
        }
        for (size_t i = urls.size(); i-- > 0;)
            EXPECT_EQ(LookedUpSize(cache, urls[i]), static_cast<int64_t>(i + 1)) << urls[i];
        // Stored again in another order, each keeps only its latest facts.
        for (size_t i = urls.size(); i-- > 0;)
            cache.Store(Facts(urls[i], 1, static_cast<int64_t>(100 + i)));
        for (size_t i = 0; i < urls.size(); ++i)
            EXPECT_EQ(LookedUpSize(cache, urls[i]), static_cast<int64_t>(100 + i)) << urls[i];
        cache.Clear();
        EXPECT_EQ(LookedUpSize(cache, urls[0]), -1);
        cache.Store(Facts(urls[1], 1, 7));
        EXPECT_EQ(LookedUpSize(cache, urls[0]), -1);
        EXPECT_EQ(LookedUpSize(cache, urls[1]), 7);
    }
}

// Facts kept as numbers rather than texts are stored as the texts the resource reads them as:
// converted in a sparse resource, empty in one that is not.
TEST(ResourceInfoCache, FactsHeldAsNumbersStoreAsTheyRead) {
    for (const bool sparse : {true, false}) {
        CResourceInfoCache cache;
        CRemoteResource stored = Facts("http://h.example/n", 1, 5);
        stored.SetSparse(sparse);
        stored.SetInt(kPropEntityTag, 42);
        cache.Store(stored);
        CRemoteResource request;
        ASSERT_TRUE(request.SetUrl("http://h.example/n"));
        ASSERT_EQ(cache.Lookup(request, kNow), 1);
        EXPECT_EQ(request.GetTextValue(kPropEntityTag), sparse ? "42" : "") << sparse;
        EXPECT_EQ(request.GetInt64Or(kPropRemoteSize, -1), 5);
    }
}

// The cached copy keeps the address (user, port and all) without its password.
TEST(ResourceInfoCache, KeepsNoPassword) {
    CResourceInfoCache cache;
    cache.Store(Facts("http://bob:secret@h.example:8080/a", 1, 1));
    cache.Store(Facts("ftp://f.example/pub/x", 1, 2));
    struct CCollector : IResourceInfoVisitor {
        void VisitResourceInfo(const CRemoteResource& resource) override {
            passwords.push_back(resource.GetPassword());
            urls.push_back(resource.GetUrl(true, true, false));
        }
        std::vector<std::string> passwords;
        std::vector<std::string> urls;
    } visited;
    cache.ForEach(visited, kNow);
    EXPECT_EQ(visited.passwords, (std::vector<std::string>{"", ""}));
    EXPECT_EQ(visited.urls,
              (std::vector<std::string>{"ftp://f.example/pub/x", "http://bob@h.example:8080/a"}));
}

// A second store of an address replaces every fact of the first, texts it lacks included, and a
// lookup hands over exactly the latest facts; a visit sees them with the resource's paths.
TEST(ResourceInfoCache, LatestStoreReplacesEveryFact) {
    CResourceInfoCache cache;
    CRemoteResource first = Facts("http://h.example/f", 1, 100);
    first.SetInt(kPropSizeKnown, 1);
    first.SetText(kPropContentType, "text/html");
    first.SetText(kPropEntityTag, "\"old\"");
    first.SetText(kPropRemoteTime, "06/01/2026 08:00:00");
    cache.Store(first);
    CRemoteResource second = Facts("http://h.example/f", 2, 200);
    second.SetText(kPropContentType, "application/octet-stream");
    second.SetText(kPropResourceName, "f.bin");
    second.SetLocalPath("/downloads/f.bin");
    cache.Store(second);

    CRemoteResource request;
    ASSERT_TRUE(request.SetUrl("http://h.example/f"));
    request.SetText(kPropContentEncoding, "gzip");
    request.SetText(kPropEntityTag, "\"mine\"");
    ASSERT_EQ(cache.Lookup(request, kNow), 1);
    EXPECT_EQ(request.GetIntValue(kPropLinkType), 2);
    EXPECT_EQ(request.GetIntValue(kPropSizeKnown), 0);
    EXPECT_EQ(request.GetInt64Or(kPropRemoteSize, -1), 200);
    EXPECT_EQ(request.GetTextValue(kPropContentType), "application/octet-stream");
    EXPECT_EQ(request.GetTextValue(kPropResourceName), "f.bin");
    EXPECT_TRUE(request.Has(kPropEntityTag));
    EXPECT_EQ(request.GetTextValue(kPropEntityTag), "");
    EXPECT_EQ(request.GetTextValue(kPropRemoteTime), "");
    EXPECT_FALSE(request.Has(kPropContentEncoding));

    struct CCollector : IResourceInfoVisitor {
        void VisitResourceInfo(const CRemoteResource& resource) override {
            seen.push_back(resource.GetLocalPath() + " " + resource.GetPath() + " " +
                           resource.Describe());
        }
        std::vector<std::string> seen;
    } visited;
    cache.ForEach(visited, kNow);
    CRemoteResource expected;
    expected.CopyResourceInfo(second);
    EXPECT_EQ(visited.seen, std::vector<std::string>{"/downloads/f.bin /f " + expected.Describe()});
}

TEST(ResourceInfoCache, OneCachePerProcess) {
    EXPECT_NE(GetSingletonResourceInfo(), nullptr);
    EXPECT_EQ(GetSingletonResourceInfo(), GetSingletonResourceInfo());
}

} // namespace
} // namespace tollaven
