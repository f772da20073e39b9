// The start node of a URL mask and the children it makes: every field of every child, their
// ids and order, their local files and their counts; and a walk whose mask is still being
// added while it fetches, stopped, cleared, removed or restarted meanwhile.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "core/base/result_code.h"
#include "core/files/find_file.h"
#include "links/tree/link_stats.h"
#include "links/walk/walk_project.h"
#include "tests/links/support/walk_test_support.h"
#include "tests/net/support/counting_http_server.h"

namespace tollaven {
namespace {

namespace fs = std::filesystem;
using testing::CCountingHttpServer;
using testing::WaitUntil;

class WalkMaskTest : public testing::CWalkFixture {
protected:
    // The start node's children in their order, with the start node first.
    std::vector<CLinkItem*> StartAndChildren() {
        CLinkItem* start = StartItem();
        std::vector<CLinkItem*> nodes;
        if (start == nullptr)
            return nodes;
        nodes.push_back(start);
        for (int32_t i = 0; i < start->GetChildCount(); ++i)
            nodes.push_back(static_cast<CLinkItem*>(start->GetChild(i, false)));
        return nodes;
    }
    // Whether the project's statistics count what counting its nodes afresh gives.
    void ExpectCountsAsARecount() {
        CDataItemArray items;
        m_project->GetItems(&items, nullptr);
        CLinkStats* recount = new CLinkStats();
        for (CBaseDataItem* item : items)
            static_cast<CLinkItem*>(item)->AddStats(recount);
        EXPECT_EQ(m_project->GetLinkStats()->GetCounts(), recount->GetCounts());
        for (CBaseDataItem* item : items) {
            static_cast<CLinkItem*>(item)->RemoveStats(recount);
            item->Release();
        }
        recount->Release();
    }
};

// What one child of a mask is expected to be.
struct SChild {
    std::string address; // the URL, or the local path of a local address
    int32_t status;
    uint32_t fetchFlags;
    int32_t type = kLinkTypeUnknown;
    int32_t occurrence = 1;
    int32_t error = 0;
};

TEST_F(WalkMaskTest, AMaskMakesEveryChildWithItsFieldsInOrder) {
    // No walk: the tree is looked at as AddSite leaves it.
    m_project->HoldWake(true);
    const std::string dl = (m_folder / "dl").string();
    const std::string host = "http://127.0.0.1:1";
    const fs::path local = m_folder / "local";
    fs::create_directories(local / "x2");
    std::ofstream(local / "x1") << "one";
    const std::string x = local.string();
    struct {
        const char* name;
        std::string mask;
        int32_t kind;
        int32_t recursion;
        std::string referrer; // enabled when not empty
        std::vector<SChild> children;
        bool namedInDl; // each remote child's file is its last path segment in "dl", else none
    } const cases[] = {
        {"file download, groups turning first fastest",
         host + "/f<08-10>.<bin|txt>",
         kDownloadKindFile,
         1,
         "http://referrer.test/",
         {{host + "/f08.bin", kLinkStatusWaiting, kLinkItemFullDownload},
          {host + "/f09.bin", kLinkStatusWaiting, kLinkItemFullDownload},
          {host + "/f10.bin", kLinkStatusWaiting, kLinkItemFullDownload},
          {host + "/f08.txt", kLinkStatusWaiting, kLinkItemFullDownload},
          {host + "/f09.txt", kLinkStatusWaiting, kLinkItemFullDownload},
          {host + "/f10.txt", kLinkStatusWaiting, kLinkItemFullDownload}},
         true},
        {"shallow site: nothing fetched",
         host + "/s<3-1>.html",
         kDownloadKindSite,
         1,
         "",
         {{host + "/s3.html", kLinkStatusMaxRecursion, 0},
          {host + "/s2.html", kLinkStatusMaxRecursion, 0},
          {host + "/s1.html", kLinkStatusMaxRecursion, 0}},
         true},
        {"deep site",
         host + "/p<1-2>.html",
         kDownloadKindSite,
         2,
         "",
         {{host + "/p1.html", kLinkStatusWaiting, kLinkItemFullDownload},
          {host + "/p2.html", kLinkStatusWaiting, kLinkItemFullDownload}},
         true},
        {"a walk without download",
         host + "/n<1-2>.html",
         kDownloadKindNone,
         2,
         "",
         {{host + "/n1.html", kLinkStatusWaiting, 0}, {host + "/n2.html", kLinkStatusWaiting, 0}},
         false},
        {"an address twice: the second is a duplicate",
         host + "/d<1|2|1>.bin",
         kDownloadKindFile,
         1,
         "",
         {{host + "/d1.bin", kLinkStatusWaiting, kLinkItemFullDownload},
          {host + "/d2.bin", kLinkStatusWaiting, kLinkItemFullDownload},
          {host + "/d1.bin", kLinkStatusWaiting, kLinkItemFullDownload, kLinkTypeUnknown, 2}},
         true},
        {"local addresses: a folder among them",
         x + "/x<1-3>",
         kDownloadKindFile,
         1,
         "",
         // A local primary is looked at on disk as it registers.
         {{x + "/x1", kLinkStatusDownloaded, kLinkItemFullDownload},
          {x + "/x2", kLinkStatusWaiting, kLinkItemFullDownload, kLinkTypeLocalFolder},
          {x + "/x3", kLinkStatusBroken, kLinkItemFullDownload, kLinkTypeUnknown, 1,
           kResultNotFound}},
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        m_project->Clear();
        CSiteItem* site = MakeSite(c.mask, c.kind);
        site->SetInt(kSiteGenericUrl, 1);
        site->SetInt(kSiteRecursion, c.recursion);
        site->SetInt(kSitePreserveHost, 0);
        site->SetInt(kSitePreservePath, 0);
        site->SetInt(kSiteEnableReferrer, c.referrer.empty() ? 0 : 1);
        site->SetText(kSiteReferrer, c.referrer.empty() ? "http://unused.test/" : c.referrer);
        ASSERT_EQ(m_project->AddSite(site, false), 1);
        ASSERT_FALSE(m_project->IsRunning());

        const std::vector<CLinkItem*> nodes = StartAndChildren();
        ASSERT_EQ(nodes.size(), c.children.size() + 1);
        CLinkItem* start = nodes[0];
        EXPECT_EQ(start->GetType(), kLinkTypeGenericUrl);
        EXPECT_EQ(start->GetStatus(), kLinkStatusParsed);
        EXPECT_EQ(start->GetNote(), "");
        uint32_t waiting = 0;
        for (size_t i = 0; i < c.children.size(); ++i) {
            const SChild& expected = c.children[i];
            CLinkItem* child = nodes[i + 1];
            SCOPED_TRACE(expected.address);
            // Made in the mask's order, one after another, and numbered in the tree's order.
            EXPECT_EQ(child->GetId(), start->GetId() + 1 + i);
            EXPECT_EQ(child->GetOrderNumber(), start->GetOrderNumber() + 1 + static_cast<int>(i));
            EXPECT_EQ(child->GetIndexInParent(), static_cast<int>(i));
            EXPECT_EQ(child->GetAddress(), expected.address);
            EXPECT_EQ(child->GetName(), expected.address);
            EXPECT_EQ(child->GetUri(), expected.address);
            EXPECT_EQ(child->GetReferrer(), c.referrer);
            EXPECT_EQ(child->GetLevel(), 1);
            EXPECT_EQ(child->GetSiteLevel(), 1);
            EXPECT_EQ(child->GetCategory(), kLinkCategorySameSite);
            EXPECT_EQ(child->GetLinkKind(), kLinkKindNotTagged);
            EXPECT_EQ(child->GetSourceColumn(), -1);
            EXPECT_EQ(child->GetSourceLine(), -1);
            EXPECT_EQ(child->GetError(), expected.error);
            EXPECT_EQ(child->GetNote(), "");
            EXPECT_EQ(child->GetFragment(), "");
            EXPECT_EQ(child->GetTagMarkup(), "");
            EXPECT_EQ(child->GetPostData(), "");
            EXPECT_EQ(child->GetViewState(), -1);
            EXPECT_EQ(GetLinkStatusName(child->GetStatus()), GetLinkStatusName(expected.status));
            EXPECT_EQ(child->GetFlags() &
                          (kLinkItemFullDownload | kLinkItemInfoOnly | kLinkItemKeepExisting),
                      expected.fetchFlags);
            EXPECT_EQ(child->GetType(), expected.type);
            EXPECT_EQ(child->GetOccurrence(), expected.occurrence);
            const bool remote = expected.address.starts_with("http:");
            EXPECT_EQ(child->GetProtocol(), remote ? kLinkProtocolHttp : kLinkProtocolLocal);
            if (remote) {
                EXPECT_EQ(child->GetUrl(), expected.address);
                if (c.namedInDl) {
                    const std::string name = expected.address.substr(expected.address.rfind('/'));
                    EXPECT_EQ(child->GetLocalPath(), dl + name);
                } else {
                    EXPECT_EQ(child->GetLocalPath(), "");
                }
            } else {
                EXPECT_EQ(child->GetUrl(), "");
                EXPECT_EQ(child->GetLocalPath(), expected.address);
            }
            if (expected.type == kLinkTypeLocalFolder) {
                EXPECT_TRUE(child->GetDate() == GetPathModifiedTime(expected.address));
            }
            // Duplicates wait in the queue too: taken, they copy their primary.
            if (expected.status == kLinkStatusWaiting)
                ++waiting;
        }
        // Every Waiting child is queued (a local one may have been queued before its look on
        // disk ended its wait).
        EXPECT_GE(m_project->GetWaitingCount(), waiting);
        EXPECT_LE(m_project->GetWaitingCount(), c.children.size());
        ExpectCountsAsARecount();
    }
}

// Children that the walk settles at once (a local check fetches nothing) let it catch up with
// the runs still joining: it waits for them rather than ending and starting again.
TEST_F(WalkMaskTest, AWalkEndsOnceAfterItsMasksLastChild) {
    constexpr int kChildren = 3000;
    CSiteItem* site = MakeSite("http://127.0.0.1:1/c<1-3000>.bin", kDownloadKindLocalCheck);
    site->SetInt(kSiteGenericUrl, 1);
    site->SetInt(kSiteRecursion, 2);
    EXPECT_EQ(Walk(site), kWalkDone);
    ASSERT_TRUE(WaitUntil([&] { return !m_project->IsRunning(); }, testing::kTransferWaitMs));
    EXPECT_EQ(m_walks.load(), 1);
    const std::vector<CLinkItem*> nodes = StartAndChildren();
    ASSERT_EQ(nodes.size(), kChildren + 1u);
    for (size_t i = 1; i < nodes.size(); ++i)
        ASSERT_NE(GetLinkStatusName(nodes[i]->GetStatus()), GetLinkStatusName(kLinkStatusWaiting));
    EXPECT_EQ(m_project->GetWaitingCount(), 0u);
}

// A command given while a large mask's children are still joining, on another thread than the
// one adding them.
TEST_F(WalkMaskTest, CommandsWhileAMasksChildrenJoin) {
    constexpr int kChildren = 20000;
    // Slow answers: the first fetches are still under way when the command comes.
    CCountingHttpServer server(300);
    enum class ECommand { kStop, kClear, kRemoveStart, kRestartDeeper };
    struct {
        const char* name;
        ECommand command;
        int32_t kind;
    } const cases[] = {
        {"stop", ECommand::kStop, kDownloadKindFile},
        {"clear", ECommand::kClear, kDownloadKindFile},
        {"remove the start node", ECommand::kRemoveStart, kDownloadKindFile},
        // A shallow site fetches nothing until a restart takes its children deeper.
        {"restart deeper", ECommand::kRestartDeeper, kDownloadKindSite},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A command that a busy machine delays until the last run has joined shows nothing
        // new (what is checked holds all the same): the case is given again.
        for (int attempt = 0; attempt < 5; ++attempt) {
            m_project->Close();
            const int walksBefore = m_walks.load();
            const std::string mask = server.Url("/j<1-20000>.bin?") + c.name;
            CSiteItem* site = MakeSite(mask, c.kind);
            site->SetInt(kSiteGenericUrl, 1);
            site->SetInt(kSiteRecursion, 1);
            // Only the stop is given to a walk; the others look at the tree alone.
            m_project->HoldWake(c.command != ECommand::kStop);
            std::thread adder([&] { EXPECT_EQ(m_project->AddSite(site, false), 1); });
            CLinkItem* start = nullptr;
            const bool begun = WaitUntil(
                [&] {
                    start = m_project->FindStartItem(mask, true);
                    if (start != nullptr && start->GetChildCount() == 0) {
                        start->Release();
                        start = nullptr;
                    }
                    return start != nullptr;
                },
                testing::kTransferWaitMs);
            if (!begun) {
                adder.join();
                FAIL() << "no child joined";
            }
            const int32_t joinedBefore = start->GetChildCount();
            switch (c.command) {
            case ECommand::kStop:
                m_project->Stop();
                EXPECT_FALSE(m_project->IsRunning());
                break;
            case ECommand::kClear:
                m_project->Clear();
                break;
            case ECommand::kRemoveStart:
                m_project->RemoveItem(start);
                break;
            case ECommand::kRestartDeeper:
                EXPECT_EQ(m_project->Restart(1, kRestartDeeper), kChildren);
                break;
            }
            adder.join();

            if (c.command == ECommand::kClear || c.command == ECommand::kRemoveStart) {
                // Nothing joined after the start node left.
                EXPECT_EQ(m_project->GetItems(nullptr, nullptr), 0);
                if (c.command == ECommand::kClear) {
                    EXPECT_EQ(m_project->GetWaitingCount(), 0u);
                }
                EXPECT_EQ(m_project->FindStartItem(mask, false), nullptr);
            } else {
                ASSERT_EQ(start->GetChildCount(), kChildren);
                const int32_t wanted =
                    c.command == ECommand::kStop ? kLinkStatusStopped : kLinkStatusWaiting;
                int32_t others = 0;
                for (int32_t i = 0; i < kChildren; ++i) {
                    auto* child = static_cast<CLinkItem*>(start->GetChild(i, false));
                    const int32_t status = child->GetStatus();
                    // A stopped walk's children that had already ended keep their ends.
                    const bool ended = c.command == ECommand::kStop &&
                                       status != kLinkStatusWaiting &&
                                       status != kLinkStatusProcessing;
                    if (status != wanted && !ended && others++ == 0)
                        ADD_FAILURE() << "child " << i << ": " << GetLinkStatusName(status);
                }
                EXPECT_EQ(others, 0);
            }
            // The stopped walk ended once, with its stop, and nothing started it again.
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
            EXPECT_FALSE(m_project->IsRunning());
            if (c.command == ECommand::kStop) {
                EXPECT_EQ(m_walks.load(), walksBefore + 1);
                EXPECT_EQ(m_lastCode.load(), kWalkStopped);
            } else {
                EXPECT_EQ(m_walks.load(), walksBefore);
            }
            start->Release();
            if (joinedBefore < kChildren)
                break;
        }
    }
    m_project->HoldWake(false);
}

} // namespace
} // namespace tollaven
