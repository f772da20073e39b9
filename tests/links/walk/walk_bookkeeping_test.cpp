// The project's bookkeeping of its tree where large walks take shortcuts: emptying a project
// whose nodes share addresses leaves every node it let go of out of its duplicate chain (a node
// still held elsewhere keeps a sound chain of its own), closing a project whose nodes wait
// while no thread runs stops them all, and the order numbers at the end of a walk are the
// tree's depth-first order. The log of an address goes with the last node of it.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/base/result_code.h"
#include "core/log/log_registry.h"
#include "links/tree/link_index.h"
#include "links/tree/link_stats.h"
#include "links/walk/walk_project.h"
#include "tests/links/support/walk_test_support.h"

namespace tollaven {
namespace {

namespace fs = std::filesystem;

class WalkBookkeepingTest : public testing::CWalkFixture {
protected:
    // A walked local start file; its top node.
    CLinkItem* WalkLocalStart() {
        const fs::path local = m_folder / "here" / "a.bin";
        fs::create_directories(local.parent_path());
        std::ofstream(local) << "a";
        EXPECT_EQ(Walk(MakeSite(local.string(), kDownloadKindSite)), kWalkDone);
        return StartItem();
    }
    // Whether the process's log registry still files `log` under its number (a number it lost
    // is answered with a new log, which is taken out again).
    static bool Registered(CLog* log) {
        CLogRegistry* registry = GetLogRegistry();
        CLog* now = registry->GetLog(log->GetID());
        const bool same = now == log;
        now->Release();
        if (!same)
            registry->RemoveLog(log->GetID());
        return same;
    }
    // A log of the registry for `nodes`, as their fetches make it, with the caller's reference.
    static CLog* GiveLog(const std::vector<CLinkItem*>& nodes) {
        CLogRegistry* registry = GetLogRegistry();
        CLog* log = registry->GetLog(registry->CreateLog());
        for (CLinkItem* node : nodes)
            node->SetKind(static_cast<int32_t>(log->GetID()));
        return log;
    }
    // A child of `page` at `url` that is not fetched: one reference for AddChildLinks to take
    // over and, with `hold`, one that the fixture releases.
    CLinkItem* MakeResting(CLinkItem* page, const std::string& url, bool hold = true) {
        CLinkItem* child = MakeChild(page, url);
        child->SetStatus(kLinkStatusMaxRecursion);
        if (hold) {
            child->AddRef();
            m_held.push_back(child);
        }
        return child;
    }
    // Such children at `urls`, hung under `page` in one go as its parse would.
    std::vector<CLinkItem*> HangResting(CLinkItem* page, const std::vector<std::string>& urls,
                                        bool hold = true) {
        std::vector<CLinkItem*> children;
        CDataItemArray found;
        for (const std::string& url : urls) {
            children.push_back(MakeResting(page, url, hold));
            found.push_back(children.back());
        }
        m_project->AddChildLinks(page, found);
        return children;
    }
    // "http://127.0.0.1:1/" + `stem` + 0 ... `count` - 1.
    static std::vector<std::string> NumberedUrls(const std::string& stem, int count) {
        std::vector<std::string> urls;
        for (int i = 0; i < count; ++i)
            urls.push_back("http://127.0.0.1:1/" + stem + std::to_string(i));
        return urls;
    }
};

TEST_F(WalkBookkeepingTest, ClearTakesEveryNodeOutOfItsDuplicateChain) {
    // With every node of the chain in the project, the chain and the index go as a whole; with
    // one node already out of it but still held, each node leaves its chain on its own.
    for (const bool oneOutside : {true, false}) {
        SCOPED_TRACE(oneOutside ? "one node held outside the project" : "all nodes in it");
        CLinkItem* top = WalkLocalStart();
        ASSERT_NE(top, nullptr);
        // Pages 0 ... 5, each linking to the same address: one chain of six nodes.
        constexpr int kPages = 6;
        const std::vector<CLinkItem*> pageNodes = HangResting(top, NumberedUrls("p", kPages));
        std::vector<CLinkItem*> shared;
        for (CLinkItem* page : pageNodes)
            shared.push_back(HangResting(page, {"http://127.0.0.1:1/shared"})[0]);
        for (int i = 0; i < kPages; ++i)
            ASSERT_EQ(shared[i]->GetOccurrence(), i + 1);
        // Page 2 leaves the project; its copy of the address is still held here, and so in the
        // chain.
        CLinkItem* outside = nullptr;
        if (oneOutside) {
            m_project->RemoveItem(pageNodes[2]);
            outside = shared[2];
            ASSERT_NE(outside->GetIndexNode(), nullptr);
        }

        m_project->Clear();

        for (int i = 0; i < kPages; ++i) {
            SCOPED_TRACE(i);
            CLinkItem* node = shared[i];
            EXPECT_EQ(node->GetNextDuplicate(), nullptr);
            EXPECT_EQ(node->GetPreviousDuplicate(), nullptr);
            EXPECT_EQ(node->GetOccurrence(), 1);
            EXPECT_TRUE(node->IsPrimary());
            EXPECT_EQ(node->GetPrimary(), node);
            EXPECT_EQ(node->GetFlags() & kLinkItemLeaving, 0u);
            if (node != outside) {
                EXPECT_EQ(node->GetIndexNode(), nullptr);
                EXPECT_EQ(node->GetPathNode(), nullptr);
            }
        }
        // The node the project no longer had is left the only node of its address.
        if (outside != nullptr) {
            ASSERT_NE(outside->GetIndexNode(), nullptr);
            EXPECT_EQ(outside->GetIndexNode()->GetPrimary(), outside);
            EXPECT_EQ(outside->GetIndexNode()->GetCount(), 1);
        }
        // The emptied statistics no longer count the nodes the project let go of.
        CLinkStats* stats = m_project->GetLinkStats();
        EXPECT_EQ(stats->CountEnded(false), 0);
        for (CLinkItem* node : shared)
            node->SetStatus(kLinkStatusWaiting);
        EXPECT_EQ(stats->CountEnded(false), 0);
        EXPECT_EQ(stats->GetCounts().byStatus[kLinkStatusWaiting], 0);
    }
    // The fixture releases the held nodes last: each exactly once, whatever order (the
    // sanitizer build reports a node released twice or used after it went).
}

// A fetched node's log is named only by the nodes of its address, which share it: it leaves the
// process's log registry with the last of them, whether they go one subtree at a time, with the
// whole project, or (held elsewhere when their subtree went) when their holder lets go.
TEST_F(WalkBookkeepingTest, ALogGoesWithTheLastNodeOfItsAddress) {
    for (const bool holdRemoved : {false, true}) {
        SCOPED_TRACE(holdRemoved ? "removed nodes held here" : "nothing held");
        CLinkItem* top = WalkLocalStart();
        ASSERT_NE(top, nullptr);
        // Pages 0 ... 2 all link to one address (a chain of three nodes), page 0 also to one
        // of its own; the nodes are held here only with `holdRemoved`.
        const std::vector<CLinkItem*> pageNodes =
            HangResting(top, NumberedUrls("p", 3), holdRemoved);
        std::vector<CLinkItem*> shared;
        for (CLinkItem* page : pageNodes)
            shared.push_back(HangResting(page, {"http://127.0.0.1:1/shared"}, holdRemoved)[0]);
        CLinkItem* alone = HangResting(pageNodes[0], {"http://127.0.0.1:1/alone"}, holdRemoved)[0];
        ASSERT_EQ(shared[2]->GetOccurrence(), 3);
        CLog* sharedLog = GiveLog(shared);
        CLog* aloneLog = GiveLog({alone});

        // A duplicate goes: the others still name the log.
        m_project->RemoveItem(pageNodes[1]);
        EXPECT_TRUE(Registered(sharedLog));
        // The primary goes with the only node of another address: that log goes, the chain's
        // stays for the node left of it.
        m_project->RemoveItem(pageNodes[0]);
        EXPECT_FALSE(Registered(aloneLog));
        EXPECT_TRUE(Registered(sharedLog));
        // The rest goes with the project, unless the primary is still held: its log then goes
        // with it.
        m_project->Clear();
        EXPECT_EQ(Registered(sharedLog), holdRemoved);
        for (CBaseDataItem* item : m_held)
            item->Release();
        m_held.clear();
        EXPECT_FALSE(Registered(sharedLog));
        // A holder of a log keeps it usable after the registry let go of it.
        sharedLog->AddLine(kLogStatus, "read after the project went");
        EXPECT_EQ(sharedLog->Release(), 0);
        EXPECT_EQ(aloneLog->Release(), 0);
    }
}

// A large project lets go of its logs beside its nodes: every one of them goes.
TEST_F(WalkBookkeepingTest, AllTheLogsOfALargeProjectGoWithIt) {
    CLinkItem* top = WalkLocalStart();
    ASSERT_NE(top, nullptr);
    // Nothing held here: the project's nodes all leave with its whole index.
    const std::vector<CLinkItem*> nodes = HangResting(top, NumberedUrls("n", 1500), false);
    std::vector<CLog*> logs;
    for (CLinkItem* node : nodes)
        logs.push_back(GiveLog({node}));

    m_project->Clear();

    int left = 0;
    for (CLog* log : logs) {
        left += Registered(log) ? 1 : 0;
        EXPECT_EQ(log->Release(), 0);
    }
    EXPECT_EQ(left, 0);
}

// A page's new links join the statistics once they have settled in the index, duplicates with
// the state of their primary: every count, with the sizes, is what counting the tree's nodes
// afresh gives.
TEST_F(WalkBookkeepingTest, NewLinksCountAsARecountOfTheTreeDoes) {
    CLinkItem* top = WalkLocalStart();
    ASSERT_NE(top, nullptr);
    fs::create_directories(m_folder / "dl");
    CDataItemArray pages;
    std::vector<CLinkItem*> pageNodes;
    for (int i = 0; i < 3; ++i) {
        pageNodes.push_back(MakeResting(top, "http://127.0.0.1:1/p" + std::to_string(i)));
        pages.push_back(pageNodes.back());
    }
    m_project->AddChildLinks(top, pages);
    for (CLinkItem* page : pageNodes) {
        // A shared address that is Broken at its primary, one that rests, and one of the page's
        // own; each page adds them again, so the later ones are duplicates.
        CLinkItem* broken = MakeResting(page, "http://127.0.0.1:1/broken");
        if (page == pageNodes.front())
            broken->SetBroken(kResultRemoteNotFound);
        CLinkItem* resting = MakeResting(page, "http://127.0.0.1:1/shared.bin");
        resting->SetType(kLinkTypeImage);
        resting->SetLinkKind(kLinkKindImgSrc);
        CDataItemArray found{broken, resting, MakeResting(page, page->GetUrl() + "/own.html")};
        m_project->AddChildLinks(page, found);
    }

    CDataItemArray items;
    m_project->GetItems(&items, nullptr);
    ASSERT_EQ(items.size(), 1u + 3u + 9u);
    CLinkStats* recount = new CLinkStats();
    for (CBaseDataItem* item : items)
        static_cast<CLinkItem*>(item)->AddStats(recount);
    CLinkCounts expected = recount->GetCounts();
    CLinkCounts counted = m_project->GetLinkStats()->GetCounts();
    // What transfers moved is added as they end, not counted from the nodes.
    for (int counter = 0; counter < kLinkStatsLocalBytes; ++counter)
        expected.bytes[counter] = counted.bytes[counter] = 0;
    EXPECT_EQ(counted, expected);
    EXPECT_EQ(counted.byStatus[kLinkStatusBroken], 3);
    EXPECT_EQ(counted.byStatusPrimary[kLinkStatusBroken], 1);
    EXPECT_EQ(counted.byType[kLinkTypeImage], 3);
    EXPECT_EQ(counted.byTypePrimary[kLinkTypeImage], 1);
    for (CBaseDataItem* item : items) {
        static_cast<CLinkItem*>(item)->RemoveStats(recount);
        item->Release();
    }
    recount->Release();
}

TEST_F(WalkBookkeepingTest, ClosingAProjectThatWaitsStopsEveryNodeItLetsGo) {
    // A queue that was loaded and not yet walked: its nodes wait while no thread runs.
    m_project->HoldWake(true);
    CSiteItem* site = MakeSite("http://127.0.0.1:1/f<1-3>.bin", kDownloadKindFile);
    site->SetInt(kSiteGenericUrl, 1);
    ASSERT_EQ(m_project->AddSite(site, false), 1);
    ASSERT_FALSE(m_project->IsRunning());
    const std::vector<CLinkItem*> nodes = Nodes();
    ASSERT_EQ(nodes.size(), 4u);
    CLinkStats* stats = m_project->GetLinkStats();
    ASSERT_EQ(stats->GetCounts().byStatus[kLinkStatusWaiting], 3);

    m_project->Close();

    EXPECT_EQ(m_project->GetItems(nullptr, nullptr), 0);
    EXPECT_EQ(m_project->GetWaitingCount(), 0u);
    for (CLinkItem* node : nodes) {
        SCOPED_TRACE(node->GetAddress());
        if (node->GetType() == kLinkTypeGenericUrl)
            continue;
        EXPECT_EQ(GetLinkStatusName(node->GetStatus()), GetLinkStatusName(kLinkStatusStopped));
        EXPECT_EQ(node->GetTask(false), nullptr);
    }
    // The nodes still held here count nowhere once the project is empty, whatever they do.
    for (CLinkItem* node : nodes)
        node->SetStatus(kLinkStatusWaiting);
    EXPECT_EQ(stats->GetCounts().byStatus[kLinkStatusWaiting], 0);
    EXPECT_EQ(stats->GetCounts().byStatus[kLinkStatusStopped], 0);
}

// A mask's addresses are named and looked up on disk as one run before they join: the files
// already there are found (a folder listing or a look at each name), the rest are not.
TEST_F(WalkBookkeepingTest, AMasksAddressesFindTheFilesAlreadyInTheirFolder) {
    m_project->HoldWake(true);
    const std::filesystem::path folder = m_folder / "dl";
    std::ofstream(folder / "f07.bin") << "seven..";
    std::ofstream(folder / "f31.bin") << "";
    std::filesystem::create_symlink("f07.bin", folder / "f20.bin");
    std::filesystem::create_directories(folder / "f12.bin");
    struct stat info {};
    ASSERT_EQ(::stat((folder / "f12.bin").c_str(), &info), 0);
    const std::unordered_map<std::string, int64_t> sizes = {
        {"f07.bin", 7}, {"f31.bin", 0}, {"f20.bin", 7}, {"f12.bin", info.st_size}};
    CSiteItem* site = MakeSite("http://127.0.0.1:1/f<01-40>.bin", kDownloadKindFile);
    site->SetInt(kSiteGenericUrl, 1);
    site->SetInt(kSitePreserveHost, 0);
    site->SetInt(kSitePreservePath, 0);
    ASSERT_EQ(m_project->AddSite(site, false), 1);
    int32_t children = 0;
    for (CLinkItem* node : Nodes()) {
        if (node->GetType() == kLinkTypeGenericUrl)
            continue;
        ++children;
        const std::filesystem::path path = node->GetLocalPath();
        EXPECT_EQ(path.parent_path(), folder);
        const auto known = sizes.find(path.filename().string());
        EXPECT_EQ(node->GetSize(1), known != sizes.end() ? known->second : -1) << path;
    }
    EXPECT_EQ(children, 40);
}

// The numbers a complete renumbering gives: the roots in the project's order, each followed by
// its subtree depth first.
std::vector<int32_t> DepthFirstNumbers(const std::vector<CLinkItem*>& nodes) {
    std::unordered_map<const CBaseDataItem*, int32_t> numbers;
    int32_t counter = 0;
    for (CLinkItem* node : nodes) {
        if (node->GetParent(false) != nullptr)
            continue;
        std::vector<CBaseDataItem*> pending{node};
        while (!pending.empty()) {
            CBaseDataItem* item = pending.back();
            pending.pop_back();
            numbers[item] = counter++;
            for (int32_t i = item->GetChildCount() - 1; i >= 0; --i)
                pending.push_back(item->GetChild(i, false));
        }
    }
    std::vector<int32_t> expected;
    for (CLinkItem* node : nodes)
        expected.push_back(numbers.count(node) != 0 ? numbers[node] : -1);
    return expected;
}

TEST_F(WalkBookkeepingTest, OrderNumbersAtTheEndOfAWalkAreTheDepthFirstOrder) {
    // Folders whose listings the walk adds one by one, under pages listed before them.
    const fs::path root = m_folder / "tree";
    for (int folder = 0; folder < 12; ++folder) {
        const fs::path sub = root / ("d" + std::to_string(folder));
        fs::create_directories(sub / "inner");
        for (int file = 0; file < 15; ++file)
            std::ofstream(sub / ("f" + std::to_string(file) + ".txt")) << file;
        std::ofstream(sub / "inner" / "x.txt") << "x";
    }
    CSiteItem* site = MakeSite(root.string(), kDownloadKindNone);
    site->SetInt(kSiteRecursion, 4);
    ASSERT_EQ(Walk(site), kWalkDone);

    const std::vector<CLinkItem*> nodes = Nodes();
    ASSERT_GT(nodes.size(), 12u * 17u);
    const std::vector<int32_t> expected = DepthFirstNumbers(nodes);
    for (size_t i = 0; i < nodes.size(); ++i) {
        SCOPED_TRACE(nodes[i]->GetAddress());
        EXPECT_EQ(nodes[i]->GetOrderNumber(), expected[i]);
    }
}

} // namespace
} // namespace tollaven
