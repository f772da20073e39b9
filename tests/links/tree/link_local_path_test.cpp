/*
 * Checks which local file a link node is given when it is registered in an index, and when it is
 * refused one. The tests build sites from a kind, a destination and naming settings, register
 * nodes and read back the path, status, error or size. The fixture redirects the folder settings,
 * which live in one shared store, and puts the old values back afterwards. The last two tests
 * split the work: files are prepared first, then either used by registration while a scope is
 * alive or carried through moves and looked up directly.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <thread>

#include "core/base/result_code.h"
#include "core/files/safe_local_path.h"
#include "core/settings/app_settings.h"
#include "core/settings/settings_store.h"
#include "links/tree/link_item.h"
#include "links/tree/link_local_file.h"
#include "tests/links/support/link_test_support.h"

namespace tollaven {
namespace {

using testing::CNodes;
using testing::CSiteHolder;
using testing::CTestProject;

// Points the download and cache folder settings at a private folder for the test's length.
class LinkLocalPath : public ::testing::Test {
protected:
    // The old values are read before the new ones are written, so that the destructor has
    // something to restore. Only dest is created on disk; downloads and cache are just names,
    // which is enough because the tests only compare paths under them.
    LinkLocalPath() {
        std::filesystem::create_directories(m_folder + "/dest");
        GetSettingsStore()->GetText(kSettingDownloadFolder, m_oldDownload);
        GetSettingsStore()->GetText(kSettingCacheFolder, m_oldCache);
        GetSettingsStore()->SetText(kSettingDownloadFolder, m_folder + "/downloads");
        GetSettingsStore()->SetText(kSettingCacheFolder, m_folder + "/cache");
    }
    // Runs before the members are destroyed, so the store no longer names the private folder when
    // m_temp goes.
    ~LinkLocalPath() override {
        GetSettingsStore()->SetText(kSettingDownloadFolder, m_oldDownload);
        GetSettingsStore()->SetText(kSettingCacheFolder, m_oldCache);
    }

    // The level is set before the registration because the path is settled there and depends on
    // it. The tests do not release the node they get. Registering one address again in the same
    // index makes a duplicate, so tests that reuse an address swap the index in between.
    CLinkItem* Register(CSiteItem* site, std::string_view url, int32_t level = 1) {
        CLinkItem* item = m_nodes.Remote(site, &m_project, url);
        item->SetLevel(level, level);
        item->RegisterInIndex(m_project.m_index);
        return item;
    }

    // m_folder refers to the path inside m_temp, so m_temp has to be declared first. Destruction
    // goes the other way: the nodes, then the project, and the folder last.
    testing::CTempFolder m_temp{"link-local"};
    const std::string& m_folder = m_temp.Path();
    std::string m_oldDownload, m_oldCache;
    CTestProject m_project;
    CNodes m_nodes;
};

// Whether `path` lies strictly inside `folder` with every part a plain name a file system
// takes.
::testing::AssertionResult IsSafelyInside(const std::string& folder, const std::string& path) {
    // The slash belongs to the comparison, or /tmp/dest2/x would pass as lying inside /tmp/dest.
    if (!path.starts_with(folder + "/"))
        return ::testing::AssertionFailure() << path << " is not inside " << folder;
    std::string_view rest = std::string_view(path).substr(folder.size() + 1);
    // Takes one part per turn: h/a/x gives h, a and x. A doubled or trailing slash leaves an empty
    // part, which fails.
    while (true) {
        const size_t end = rest.find('/');
        const std::string_view part = rest.substr(0, end);
        // The length 3 is needed because the text starts with a zero byte; without it the view
        // would be empty and nothing would be found.
        if (part.empty() || part == "." || part == ".." || part.size() > kMaxFileNameBytes ||
            part.find_first_of(std::string_view("\0\r\n", 3)) != std::string_view::npos)
            return ::testing::AssertionFailure() << path << " has the part '" << part << "'";
        if (end == std::string_view::npos)
            return ::testing::AssertionSuccess();
        rest.remove_prefix(end + 1);
    }
}

TEST_F(LinkLocalPath, HostileAddressesStayInsideTheFolderOnePerPrimary) {
    const std::string longName(300, 'n');
    // The address built with the length 15 holds a zero byte before its last letter; without the
    // length it would end at the b and the zero byte would go untested.
    const std::string hostile[] = {
        "http://h/../../x",
        "http://h/a/%2e%2e/x",
        "http://h/a\\..\\..\\x",
        "http://h/" + longName + ".txt",
        "http://h/" + longName,
        "http://h/a%0D%0A%00b",
        std::string("http://h/a\r\nb\0c", 15),
        "http://h//",
        "http://h//etc//passwd",
        "http://h/...",
        "http://h/./.",
        "http://h/..",
        "http://../x",
        "http://h/a:b<c>|d\"e?f*g",
        "http://h/%2F..%2F..%2Fx",
        "http://h/\xC3\xA9t\xC3\xA9/" + longName + "\xC3\xA9.html",
    };
    // Leaving the folders or the host out of a path makes more addresses compete for one name,
    // such as x, so all four combinations are tried.
    for (int preservePath = 0; preservePath < 2; ++preservePath) {
        for (int preserveHost = 0; preserveHost < 2; ++preserveHost) {
            CSiteHolder site(kDownloadKindSite, m_folder + "/dest");
            site->SetInt(kSitePreservePath, preservePath);
            site->SetInt(kSitePreserveHost, preserveHost);
            std::set<std::string> paths;
            for (const std::string& url : hostile) {
                CLinkItem* item = Register(site.Get(), url);
                const std::string path = item->GetLocalPath();
                EXPECT_TRUE(IsSafelyInside(m_folder + "/dest", path)) << url;
                EXPECT_TRUE(paths.insert(path).second) << path << " given twice";
                EXPECT_EQ(item->GetStatus(), kLinkStatusWaiting) << url;
            }
            // The next combination registers the same addresses and needs an empty index, or its
            // nodes would be duplicates of this round's.
            m_project.m_index->Release();
            m_project.m_index = CLinkIndex::Create();
        }
    }
}

// At level 0 a file download takes the destination itself as its file, out.bin; at level 1 the
// same destination only lends its folder, giving dest/h/f.zip. A page download treats the
// destination as a folder even at level 0. In the cache the address path becomes one file name,
// its slashes written as %2F.
TEST_F(LinkLocalPath, FileAndPageDownloadsNameTheirStartFile) {
    const std::string dest = m_folder + "/dest";
    struct {
        int32_t kind;
        std::string destination;
        int32_t level;
        std::string expected;
    } const cases[] = {
        {kDownloadKindFile, dest + "/out.bin", 0, dest + "/out.bin"},
        {kDownloadKindFile, dest + "/out.bin", 1, dest + "/h/f.zip"},
        {kDownloadKindPage, dest, 0, dest + "/h/f.zip"},
        {kDownloadKindSite, dest, 0, dest + "/h/dir/f.zip"},
        // No file lands relative to the working folder.
        {kDownloadKindSite, "", 0, m_folder + "/downloads/h/dir/f.zip"},
        {kDownloadKindFile, "relative/out.bin", 0, m_folder + "/downloads/h/f.zip"},
        // Other jobs keep their files in the cache.
        {kDownloadKindNone, dest, 0, m_folder + "/cache/http/h/%2Fdir%2Ff.zip"},
    };
    for (const auto& c : cases) {
        CSiteHolder site(c.kind, c.destination);
        // Path folders are kept for site rows only, which is why dir shows up as a folder there
        // and not in the file and page rows.
        site->SetInt(kSitePreservePath, c.kind == kDownloadKindSite ? 1 : 0);
        site->SetInt(kSitePreserveHost, 1);
        CLinkItem* item = Register(site.Get(), "http://h/dir/f.zip", c.level);
        EXPECT_EQ(item->GetLocalPath(), c.expected) << c.kind << " " << c.destination;
        m_project.m_index->Release();
        m_project.m_index = CLinkIndex::Create();
    }
}

TEST_F(LinkLocalPath, ADestinationMadeAFolderLaterIsSeenAsOne) {
    // The look-up of the destination serves a burst of names, not the rest of the walk.
    const std::string later = m_folder + "/dest/later";
    // The nodes have level 1, so while nothing exists at the destination its last part counts as a
    // file name and they go beside it, in dest/h. Once it is a folder they go inside it, in
    // dest/later/h.
    CSiteHolder site(kDownloadKindFile, later);
    site->SetInt(kSitePreserveHost, 1);
    EXPECT_EQ(Register(site.Get(), "http://h/a.zip")->GetLocalPath(), m_folder + "/dest/h/a.zip");
    EXPECT_EQ(Register(site.Get(), "http://h/b.zip")->GetLocalPath(), m_folder + "/dest/h/b.zip");
    std::filesystem::create_directories(later);
    // The pause has to outlast the remembered look-up, or c.zip could still be named by the old
    // answer.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(Register(site.Get(), "http://h/c.zip")->GetLocalPath(), later + "/h/c.zip");
}

TEST_F(LinkLocalPath, AddressesTooDeepOrLongForAFileAreRefused) {
    CSiteHolder site(kDownloadKindSite, m_folder + "/dest");
    site->SetInt(kSitePreservePath, 1);
    // The first address has 100000 tiny parts, the second only 40 parts of 200 bytes, about 8000
    // in total, so neither relies on a single overlong name. Keeping the path is what brings all
    // the parts into the file name.
    std::string deep = "http://h";
    for (int i = 0; i < 100000; ++i)
        deep += "/a";
    std::string longPath = "http://h";
    for (int i = 0; i < 40; ++i)
        longPath += "/" + std::string(200, 'x');
    for (const std::string& url : {deep, longPath}) {
        CLinkItem* item = Register(site.Get(), url);
        EXPECT_EQ(item->GetStatus(), kLinkStatusBroken);
        EXPECT_EQ(item->GetError(), kResultInvalidParameter);
        EXPECT_TRUE(item->GetLocalPath().empty()); // no path of that length in a message
    }
}

TEST_F(LinkLocalPath, WithoutAFolderNothingIsNamed) {
    GetSettingsStore()->SetText(kSettingDownloadFolder, "");
    GetSettingsStore()->SetText(kSettingCacheFolder, "");
    CSiteHolder site(kDownloadKindSite, "");
    CLinkItem* item = Register(site.Get(), "http://h/a.html");
    EXPECT_EQ(item->GetLocalPath(), "");
    EXPECT_EQ(item->GetStatus(), kLinkStatusBroken);
    EXPECT_EQ(item->GetError(), kResultInvalidParameter);

    CSiteHolder cached(kDownloadKindNone, "");
    // Unlike the site download above, a node of this kind is not broken by having no file; it
    // stays waiting.
    item = Register(cached.Get(), "http://h/b.html");
    EXPECT_EQ(item->GetLocalPath(), "") << "an empty cache folder names no file";
    EXPECT_EQ(item->GetStatus(), kLinkStatusWaiting);
}

// A parse thread names and looks up its new links' files before it takes the item lock. What it
// prepared serves only the node and address it was made for, and the size it found only the
// very file the node is given: two addresses of one file name get two files.
TEST_F(LinkLocalPath, PreparedFilesServeOnlyTheNodeAndFileTheyWereMadeFor) {
    const std::string dest = m_folder + "/dest";
    // The three bytes are what the first case expects as its size; the other two expected files do
    // not exist, hence -1.
    std::ofstream(dest + "/x.html") << "abc";
    CSiteHolder site(kDownloadKindSite, dest);
    site->SetInt(kSitePreservePath, 0);
    site->SetInt(kSitePreserveHost, 0);
    const struct {
        std::string url;
        std::string preparedUrl;
        std::string path;
        int64_t size;
    } cases[] = {
        {"http://h/a/x.html", "http://h/a/x.html", dest + "/x.html", 3},
        // The same name, taken: the next free one, which is not on disk.
        {"http://h/b/x.html", "http://h/b/x.html", dest + "/x(1).html", -1},
        // Prepared for another address: named afresh.
        {"http://h/c/z.html", "http://h/c/x.html", dest + "/z.html", -1},
    };
    std::vector<CLinkItem*> items;
    CPreparedLocalFiles files;
    for (const auto& c : cases) {
        items.push_back(m_nodes.Remote(site.Get(), &m_project, c.url));
        items.back()->SetLevel(1, 1);
        files.Prepare(items.back(), site.Get(), c.preparedUrl, 1);
    }
    {
        const CPreparedLocalFiles::CScope scope(files);
        // Registration follows the order of the cases, so the first node takes x.html. The second
        // was prepared while that name was still free and must not bring the size 3 along to
        // x(1).html.
        for (CLinkItem* item : items)
            item->RegisterInIndex(m_project.m_index);
    }
    for (size_t i = 0; i < items.size(); ++i) {
        EXPECT_EQ(items[i]->GetLocalPath(), cases[i].path) << cases[i].url;
        EXPECT_EQ(items[i]->GetSize(1), cases[i].size) << cases[i].url;
    }
    EXPECT_EQ(CPreparedLocalFiles::FindForThisThread(items[0], cases[0].url, 1), nullptr)
        << "a scope shows its files only while it lives";
}

// Prepared files go back to their thread by value: a move keeps every text, those short
// enough to live inside the object too.
TEST_F(LinkLocalPath, PreparedFilesKeepTheirTextsWhenMoved) {
    const std::string dest = m_folder + "/dest";
    std::ofstream(dest + "/y.txt") << "12";
    // With no cache folder the second case prepares an entry with an empty path, which must still
    // be found after the move.
    GetSettingsStore()->SetText(kSettingCacheFolder, "");
    CSiteHolder site(kDownloadKindSite, dest);
    site->SetInt(kSitePreservePath, 0);
    site->SetInt(kSitePreserveHost, 0);
    CSiteHolder cached(kDownloadKindNone, ""); // names no file
    const struct {
        CSiteItem* site;
        std::string url;
        std::string path;
        int64_t size;
    } cases[] = {
        {site.Get(), "http://h/y.txt", dest + "/y.txt", 2},
        {cached.Get(), "http://h/y", "", -1},
    };
    for (const auto& c : cases) {
        CLinkItem* item = m_nodes.Remote(c.site, &m_project, c.url);
        const auto prepare = [&] {
            CPreparedLocalFiles files;
            files.Prepare(item, c.site, c.url, 1);
            return files;
        };
        // Returning the local object may be done without any move, but the assignment below cannot
        // be, so it is the step that surely moves the texts.
        CPreparedLocalFiles moved(prepare());
        CPreparedLocalFiles assigned;
        assigned = std::move(moved);
        const SPreparedLocalFile* file = assigned.Find(item, c.url, 1);
        ASSERT_NE(file, nullptr) << c.url;
        EXPECT_EQ(file->url, c.url);
        EXPECT_EQ(file->path, c.path);
        EXPECT_EQ(file->size, c.size);
    }
}

} // namespace
} // namespace tollaven
