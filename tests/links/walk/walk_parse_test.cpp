// The parse of a fetched page as the parse threads run it: a stop that comes while the page is
// being read or parsed is kept, and none of the page's links join the tree; a file with nothing
// to read ends at once, and so does a page that is no regular file.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "core/base/result_code.h"
#include "links/tree/link_item.h"
#include "links/tree/link_stats.h"
#include "links/walk/walk_project.h"
#include "tests/links/support/walk_test_support.h"

namespace tollaven {
namespace {

using testing::WaitUntil;

class WalkParseTest : public testing::CWalkFixture {
protected:
    // The start node of `site`, added to the project, as a fetched page kept in `path`; null
    // when the site was not added.
    CLinkItem* AddFetchedPage(CSiteItem* site, const std::string& path) {
        EXPECT_EQ(m_project->AddSite(site, false), 1);
        CLinkItem* page = StartItem();
        if (page == nullptr)
            return nullptr;
        page->SetLocalPath(path);
        page->SetType(kLinkTypeHtml);
        page->SetStatus(kLinkStatusDownloaded);
        return page;
    }
};

// Stops the page (or not) the moment its parse makes it Parsing, before the page is read: the
// stop comes while the page is being read and parsed, whatever the threads' timing.
class CStopWhenParsing : public IDataItemObserver {
public:
    explicit CStopWhenParsing(bool stop) : m_stop(stop) {}
    int32_t AddRef() override { return 1; }
    int32_t Release() override { return 1; }
    bool OnDataItemChanged(CBaseDataItem* item, int) override {
        auto* node = static_cast<CLinkItem*>(item);
        if (node->GetStatus() == kLinkStatusParsing) {
            m_sawParsing = true;
            if (m_stop)
                node->SetStatus(kLinkStatusStopped);
        }
        return true;
    }
    bool SawParsing() const { return m_sawParsing; }

private:
    const bool m_stop;
    bool m_sawParsing = false;
};

TEST_F(WalkParseTest, AStopDuringTheReadEndsThePageWithoutItsLinks) {
    const struct {
        const char* name;
        bool stop;
        int32_t status;
        int32_t children;
    } cases[] = {
        {"kept", false, kLinkStatusParsed, 2},
        {"stopped", true, kLinkStatusStopped, 0},
    };
    // Parses ask the walk's stop too, which is up until a walk has run: one walk of an address
    // that answers nothing, then none while the test drives the parses itself.
    Walk(MakeSite("http://127.0.0.1:9/nothing.html", kDownloadKindSite));
    m_project->HoldWake(true);
    for (const auto& c : cases) {
        const std::string path = (m_folder / (std::string(c.name) + ".html")).string();
        std::ofstream(path) << R"(<a href="x.html">x</a> <a href="y.html">y</a>)";
        CSiteItem* site =
            MakeSite("http://127.0.0.1:9/" + std::string(c.name) + ".html", kDownloadKindSite);
        site->SetInt(kSiteRecursion, 5);
        CLinkItem* page = AddFetchedPage(site, path);
        ASSERT_NE(page, nullptr);
        CStopWhenParsing observer(c.stop);
        page->ChangeFlags(kDataItemNotify, 0);
        page->AddObserver(&observer);

        m_project->ParseContent(page);
        page->RemoveObserver(&observer);
        EXPECT_TRUE(observer.SawParsing()) << c.name;
        EXPECT_EQ(page->GetStatus(), c.status) << c.name;
        EXPECT_EQ(page->GetChildCount(), c.children) << c.name;
    }
}

// What is named like a page but is no file is refused at once: a pipe would keep the parse
// thread waiting for a writer, and the walk (and the program's exit) with it.
TEST_F(WalkParseTest, APageThatIsNoFileEndsBrokenWithoutWaiting) {
    const std::string pipe = (m_folder / "pipe.html").string();
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    const std::string folder = (m_folder / "folder.html").string();
    std::filesystem::create_directory(folder);
    const struct {
        const char* name;
        std::string path;
    } cases[] = {{"pipe", pipe}, {"folder", folder}, {"device", "/dev/null"}};
    Walk(MakeSite("http://127.0.0.1:9/nothing.html", kDownloadKindSite));
    m_project->HoldWake(true);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CLinkItem* page = AddFetchedPage(
            MakeSite("http://127.0.0.1:9/" + std::string(c.name) + ".html", kDownloadKindSite),
            c.path);
        ASSERT_NE(page, nullptr);
        std::atomic<bool> ended{false};
        std::thread parse([&] {
            m_project->ParseContent(page);
            ended.store(true);
        });
        EXPECT_TRUE(testing::WaitOrOpenPipe(ended, pipe));
        parse.join();
        EXPECT_EQ(page->GetStatus(), kLinkStatusBroken);
        EXPECT_EQ(page->GetError(), kResultInvalidParameter);
        EXPECT_EQ(page->GetChildCount(), 0);
    }
}

// Under a file download nothing is read for links, not even a page: the node ends in one step,
// Parsed with no children, or Stopped while the walk's stop is up, and the statistics move it
// from Downloaded to where it ended.
TEST_F(WalkParseTest, AFileWithNothingToReadEndsWithoutItsLinks) {
    const struct {
        const char* name;
        bool stopped;
        int32_t status;
    } cases[] = {
        {"walk stopped", true, kLinkStatusStopped},
        {"walk running", false, kLinkStatusParsed},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A walk that has run lowers the walk's stop; then none runs while the test drives the
        // parse itself.
        m_project->HoldWake(false);
        Walk(MakeSite("http://127.0.0.1:9/nothing-" + std::to_string(c.stopped) + ".bin",
                      kDownloadKindFile));
        m_project->HoldWake(true);
        const std::string path = (m_folder / (std::string(c.name) + ".html")).string();
        const int out = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ASSERT_GE(out, 0);
        const std::string text = R"(<a href="x.html">x</a>)";
        EXPECT_EQ(::write(out, text.data(), text.size()), static_cast<ssize_t>(text.size()));
        ::close(out);
        CSiteItem* site =
            MakeSite("http://127.0.0.1:9/" + std::string(c.name) + ".html", kDownloadKindFile);
        CLinkItem* page = AddFetchedPage(site, path);
        ASSERT_NE(page, nullptr);
        if (c.stopped)
            m_project->Stop();
        const CLinkCounts before = m_project->GetLinkStats()->GetCounts();

        m_project->ParseContent(page);
        EXPECT_EQ(page->GetStatus(), c.status);
        EXPECT_EQ(page->GetChildCount(), 0);
        const CLinkCounts after = m_project->GetLinkStats()->GetCounts();
        EXPECT_EQ(after.byStatus[kLinkStatusDownloaded],
                  before.byStatus[kLinkStatusDownloaded] - 1);
        EXPECT_EQ(after.byStatus[c.status], before.byStatus[c.status] + 1);
        EXPECT_EQ(after.byStatus[kLinkStatusParsing], before.byStatus[kLinkStatusParsing]);
    }
}

} // namespace
} // namespace tollaven
