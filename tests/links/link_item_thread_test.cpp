#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "links/link_index.h"
#include "links/link_item.h"
#include "links/link_stats.h"
#include "tests/links/link_test_support.h"

namespace tollaven {
namespace {

using testing::CNodes;
using testing::CSiteHolder;
using testing::CTestProject;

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

} // namespace
} // namespace tollaven
