#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "core/base/result_code.h"
#include "links/tree/link_index.h"
#include "links/tree/link_item.h"
#include "links/tree/link_stats.h"
#include "tests/links/support/link_test_support.h"
#include "tests/support/held_destruction.h"

namespace tollaven {
namespace {

using testing::CNodes;
using testing::CSiteHolder;
using testing::CTestProject;

// A node whose own destructor holds, so that CLinkItem's (which leaves the duplicate chain) and
// the base class's (which detaches the children) have not yet run.
class CHeldLinkItem : public CLinkItem {
public:
    CHeldLinkItem(CSiteItem* site, testing::CDestructionHold& hold)
        : CLinkItem(site, false), m_hold(hold) {}

protected:
    ~CHeldLinkItem() override { m_hold.Hold(); }

private:
    testing::CDestructionHold& m_hold;
};

// One thread changes nodes (statuses, sizes, registrations, texts) while another reads their
// texts and the project's statistics, as the walker and a view do; run under ThreadSanitizer.
TEST(LinkItemThreads, AViewReadsWhileTheWalkerChangesNodes) {
    CSiteHolder site(kDownloadKindSite, "/nonexistent-tollaven/dl");
    CTestProject project;
    CNodes nodes;
    std::vector<CLinkItem*> items;
    for (int i = 0; i < 32; ++i)
        items.push_back(nodes.Remote(site.Get(), &project, "http://h/" + std::to_string(i % 8)));
    std::atomic<bool> done{false};

    std::thread walker([&] {
        for (int round = 0; round < 300; ++round) {
            for (size_t i = 0; i < items.size(); ++i) {
                CLinkItem* item = items[i];
                item->RegisterInIndex(project.m_index);
                item->SetStatus(kLinkStatusProcessing + (round + static_cast<int>(i)) % 12);
                item->SetSize(round * 100, 0);
                item->SetNote("round " + std::to_string(round));
                if (item->IsPrimary())
                    item->SyncDuplicates();
                if (round % 7 == 0)
                    item->Unregister();
            }
        }
        done = true;
    });
    size_t reads = 0;
    while (!done) {
        for (CLinkItem* item : items) {
            reads += item->GetAddress().size() + item->GetLocalPath().size() +
                     item->GetNote().size() + item->GetIndexKey().size();
            reads += static_cast<size_t>(item->GetStatus() + item->GetOccurrence());
        }
        const CLinkCounts counts = project.m_stats->GetCounts();
        int32_t all = 0;
        for (int32_t count : counts.byStatus)
            all += count;
        // One writer takes at most one node out at a time (a registration counts it out and
        // in again); a field change moves it in one step.
        EXPECT_GE(all, static_cast<int32_t>(items.size()) - 1);
        EXPECT_LE(all, static_cast<int32_t>(items.size()));
        reads += static_cast<size_t>(project.m_stats->CountEnded(true));
    }
    walker.join();
    EXPECT_GT(reads, 0u);
}

// A node's count reaches 0 before its destructors take it out of the tree and out of the chain
// of its address. What the walker does meanwhile with its child or its duplicate must not reach
// it: a reference taken then would delete it a second time.
TEST(LinkItemThreads, ANodeBeingDestroyedIsReachedNoMore) {
    enum ERelation { kChild, kDuplicate };
    struct SCase {
        const char* name;
        ERelation relation;
        std::function<void(CLinkItem*)> act;
    };
    const SCase cases[] = {
        {"a child's status tells the parent", kChild,
         [](CLinkItem* other) { other->SetStatus(kLinkStatusProcessing, true); }},
        {"a child breaks", kChild,
         [](CLinkItem* other) { other->SetBroken(kResultNotFound, true); }},
        {"the duplicate's primary", kDuplicate,
         [](CLinkItem* other) {
             CLinkItem* primary = other->GetPrimaryReference();
             EXPECT_EQ(primary, other) << "the duplicate stands in";
             primary->Release();
         }},
        {"the duplicate stops", kDuplicate, [](CLinkItem* other) { other->StopProcessing(); }},
        {"the address leaves the index", kDuplicate,
         [](CLinkItem* other) {
             CDataItemArray removed;
             other->UnregisterAddress(&removed);
             EXPECT_EQ(removed, CDataItemArray{other});
             for (CBaseDataItem* item : removed)
                 item->Release();
         }},
    };
    CSiteHolder site(kDownloadKindSite, "/nonexistent-tollaven/dl");
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        CTestProject project;
        CNodes nodes;
        testing::CDestructionHold hold;
        auto* held = new CHeldLinkItem(site.Get(), hold);
        held->SetUrl("http://h/a");
        held->SetStatus(kLinkStatusWaiting);
        held->SetProject(&project);
        CLinkItem* other = nullptr;
        if (c.relation == kChild) {
            other = nodes.Remote(site.Get(), &project, "http://h/b");
            CBaseDataItem* children[] = {other};
            held->AddChildren(children, 1);
        } else {
            held->RegisterInIndex(project.m_index);
            other = nodes.Remote(site.Get(), &project, "http://h/a");
            other->RegisterInIndex(project.m_index);
            ASSERT_EQ(other->GetOccurrence(), 2);
        }
        EXPECT_TRUE(hold.During([&] { held->Release(); }, [&] { c.act(other); }));
        EXPECT_EQ(other->GetParent(false), nullptr);
        EXPECT_TRUE(other->IsPrimary()) << "the duplicate took over";
    }
}

} // namespace
} // namespace tollaven
