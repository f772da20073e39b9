/*
 * Drives link nodes through 4000 random steps and checks after each one that the running
 * statistics match a count made from scratch. The test keeps its own list of which node is
 * attached to which record, and the recount combines that list with the nodes' current fields. The
 * same pass checks the count of broken children, the numbering along duplicate chains and the
 * primary held by the index. At the end the nodes are released before the records, so that the
 * records can be seen to return to zero.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "links/tree/link_index.h"
#include "links/tree/link_item.h"
#include "links/tree/link_stats.h"
#include "tests/links/support/link_test_support.h"

namespace tollaven {
namespace {

using testing::CSiteHolder;

// A size of zero or less adds nothing, so a node of size -1 does not lower the total.
int64_t Counted(int64_t size) {
    return size > 0 ? size : 0;
}

// What the records must hold: every attached node counted once, primaries also among the
// primaries, recounted from the nodes' own fields.
CLinkCounts Recount(const std::vector<CLinkItem*>& nodes,
                    const std::set<std::pair<size_t, CLinkStats*>>& attached, CLinkStats* stats) {
    CLinkCounts counts;
    for (size_t i = 0; i < nodes.size(); ++i) {
        if (attached.count({i, stats}) == 0)
            continue;
        const CLinkItem& node = *nodes[i];
        const bool primary = node.GetOccurrence() == 1;
        // The value is used as an index without a check, so the getters must return values in
        // range even after a setter was given -1 or 26.
        auto add = [primary](auto& all, auto& primaries, int32_t value) {
            ++all[static_cast<size_t>(value)];
            if (primary)
                ++primaries[static_cast<size_t>(value)];
        };
        add(counts.byType, counts.byTypePrimary, node.GetType());
        add(counts.byStatus, counts.byStatusPrimary, node.GetStatus());
        add(counts.byCategory, counts.byCategoryPrimary, node.GetCategory());
        add(counts.byProtocol, counts.byProtocolPrimary, node.GetProtocol());
        add(counts.byKind, counts.byKindPrimary, node.GetLinkKind());
        if (node.GetBrokenChildren() > 0) {
            ++counts.brokenParents;
            counts.brokenParentsPrimary += primary ? 1 : 0;
        }
        // Bytes are summed for primaries only, so an address with several nodes has its size
        // counted once.
        if (primary) {
            counts.bytes[kLinkStatsTotalBytes] += Counted(node.GetSize(0));
            counts.bytes[kLinkStatsLocalBytes] += Counted(node.GetSize(1));
        }
    }
    return counts;
}

// Random attach, detach, setter, register, unregister and tree steps; after each, every
// record equals a recount and every node's count of broken children and duplicate chain hold.
TEST(LinkStatsProperty, RecordsAlwaysEqualARecountOfTheirNodes) {
    // Only the first four nodes ever become parents. The 24 nodes share six addresses, four nodes
    // to each, so chains of duplicates form often.
    constexpr size_t kNodes = 24, kParents = 4;
    std::mt19937 random(20261212);
    auto pick = [&random](size_t count) {
        return std::uniform_int_distribution<size_t>(0, count - 1)(random);
    };
    CSiteHolder site(kDownloadKindSite, "/nonexistent-tollaven/dl");
    CLinkIndex* index = CLinkIndex::Create();
    CLinkStats* records[] = {new CLinkStats(), new CLinkStats()};
    std::vector<CLinkItem*> nodes;
    for (size_t i = 0; i < kNodes; ++i) {
        auto* node = new CLinkItem(site.Get(), false);
        node->SetUrl("http://h/" + std::to_string(i % 6));
        nodes.push_back(node);
    }
    // Being a set, it holds a pair once however often it is inserted: two attaches followed by one
    // detach must leave the node uncounted.
    std::set<std::pair<size_t, CLinkStats*>> attached;

    for (int step = 0; step < 4000; ++step) {
        const size_t n = pick(kNodes);
        CLinkItem& node = *nodes[n];
        CLinkStats* stats = records[pick(2)];
        // Ranges from -1 to 26.
        const int32_t value = static_cast<int32_t>(pick(28)) - 1; // some out of range
        switch (pick(12)) {
        case 0:
            node.AddStats(stats);
            attached.insert({n, stats});
            break;
        case 1:
            node.RemoveStats(stats);
            attached.erase({n, stats});
            break;
        case 2:
            node.SetStatus(value);
            break;
        case 3:
            node.SetBroken(100 + value);
            break;
        case 4:
            node.SetType(value);
            break;
        case 5:
            node.SetCategory(value);
            node.SetProtocol(value);
            break;
        case 6:
            node.SetLinkKind(value);
            break;
        case 7:
            // Gives -2000 to 25000, so negative sizes and zero occur as well, for either of the
            // two sizes.
            node.SetSize(value * 1000 - 1000, static_cast<int>(pick(2)));
            break;
        case 8:
            node.RegisterInIndex(index);
            break;
        case 9:
            node.Unregister();
            break;
        case 10:
            // Parents come from nodes 0 to 3 and children from the rest, so no cycle can arise,
            // and a node that has a parent is not added to a second one.
            if (n >= kParents && node.GetParent(false) == nullptr) {
                CBaseDataItem* child = &node;
                nodes[pick(kParents)]->AddChildren(&child, 1);
            }
            break;
        case 11:
            if (CBaseDataItem* parent = node.GetParent(false)) {
                CBaseDataItem* child = &node; // the test keeps its own reference
                parent->RemoveChildren(&child, 1);
            }
            break;
        }
        // Both records are checked, not just the one picked, since a node can be attached to both
        // and a step may change other nodes than its own.
        for (CLinkStats* record : records)
            ASSERT_EQ(record->GetCounts(), Recount(nodes, attached, record)) << "step " << step;
        for (CLinkItem* item : nodes) {
            int32_t broken = 0;
            for (int32_t c = 0; c < item->GetChildCount(); ++c)
                broken += static_cast<CLinkItem*>(item->GetChild(c, false))->GetStatus() ==
                          kLinkStatusBroken;
            ASSERT_EQ(item->GetBrokenChildren(), broken) << "step " << step;
            if (CLinkItem* next = item->GetNextDuplicate()) {
                ASSERT_EQ(next->GetOccurrence(), item->GetOccurrence() + 1) << "step " << step;
            }
            if (item->GetIndexNode() != nullptr && item->GetOccurrence() == 1) {
                ASSERT_EQ(item->GetIndexNode()->GetPrimary(), item) << "step " << step;
            }
        }
    }
    // The index is tested before it is lowered, so the loop ends after node 0 without the unsigned
    // value wrapping. Detaching first leaves no child held by its parent when the nodes are
    // released.
    for (size_t i = kNodes; i-- > 0;)
        nodes[i]->RemoveAllChildren();
    for (CLinkItem* node : nodes)
        node->Release();
    for (CLinkStats* record : records) {
        EXPECT_EQ(record->GetCounts(), CLinkCounts()) << "released nodes take their counts";
        record->Release();
    }
    index->Release();
}

} // namespace
} // namespace tollaven
