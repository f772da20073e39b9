/*
 * Checks that link counters stay consistent as events are added, and that the small list of record
 * pointers keeps its order. The fixture gives each test a new CLinkStats; the tests feed it single
 * events and compare either a snapshot from GetCounts or the totals derived from it. Most counters
 * come in two forms, one for all nodes and one for primaries only, and a flag on each count call
 * decides whether the second form moves too. The list test runs apart from the fixture and checks
 * CLinkStatsList against a plain vector after every step.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "links/tree/link_stats.h"

namespace tollaven {
namespace {

class LinkStats : public ::testing::Test {
protected:
    // The record is given up through Release, not delete, because it is reference counted.
    ~LinkStats() override { m_stats->Release(); }
    CLinkStats* m_stats = new CLinkStats();
};

TEST_F(LinkStats, NewRecordCountsNothing) {
    EXPECT_EQ(m_stats->GetCounts(), CLinkCounts());
    EXPECT_EQ(m_stats->CountEnded(false), 0);
    EXPECT_EQ(m_stats->CountEnded(true), 0);
}

TEST_F(LinkStats, PrimaryCountersFollowOnlyPrimaries) {
    // The last flag marks a primary. This Broken event is not one, so it moves byStatus but leaves
    // byStatusPrimary at 0.
    m_stats->CountStatus(kLinkStatusBroken, true, false);
    m_stats->CountStatus(kLinkStatusDownloaded, true, true);
    m_stats->CountStatus(kLinkStatusStopped, true, true);
    m_stats->CountBrokenParent(true, false, 2);
    const CLinkCounts counts = m_stats->GetCounts();
    EXPECT_EQ(counts.byStatus[kLinkStatusBroken], 1);
    EXPECT_EQ(counts.byStatusPrimary[kLinkStatusBroken], 0);
    EXPECT_EQ(counts.brokenParents, 2);
    EXPECT_EQ(counts.brokenParentsPrimary, 0);
    // Finished takes in Broken and Downloaded (2, of which 1 primary) and skipped takes in Stopped
    // (1). Ended is their sum: 2 + 1 = 3 for all nodes, 1 + 1 = 2 for primaries.
    EXPECT_EQ(m_stats->CountFinished(false), 2);
    EXPECT_EQ(m_stats->CountFinished(true), 1);
    EXPECT_EQ(m_stats->CountSkipped(true), 1);
    EXPECT_EQ(m_stats->CountEnded(false), 3);
    EXPECT_EQ(m_stats->CountEnded(true), 2);
}

TEST_F(LinkStats, ValuesOutsideEveryDimensionAreIgnored) {
    for (auto dimension :
         {ELinkCountDimension::kType, ELinkCountDimension::kStatus, ELinkCountDimension::kCategory,
          ELinkCountDimension::kProtocol, ELinkCountDimension::kKind}) {
        // Counters are indexed by value, so a negative or huge one has to be refused before the
        // lookup.
        for (int32_t value : {-1, 26, 1 << 30})
            m_stats->Count(dimension, value, true, true);
    }
    m_stats->AddBytes(5, 5);
    m_stats->AddBytes(5, -1);
    EXPECT_EQ(m_stats->GetCounts(), CLinkCounts());
}

TEST_F(LinkStats, TaskBytesCountNegativeValuesAsZero) {
    // The counter moves by new minus old with each side raised to at least 0: -1 after 100 gives 0
    // - 100 = -100, and -5 after -9 gives 0 - 0 = 0, not 4.
    struct {
        int64_t newValue, oldValue, expected;
    } const cases[] = {{-1, 100, -100}, {50, -1, 50}, {70, 20, 50}, {-5, -9, 0}};
    for (const auto& c : cases) {
        // The byte counter accumulates, so it starts from zero for each pair.
        m_stats->Reset();
        m_stats->AddTaskBytes(c.newValue, c.oldValue, 1);
        EXPECT_EQ(m_stats->GetCounts().bytes[1], c.expected) << c.newValue << " " << c.oldValue;
    }
}

TEST_F(LinkStats, StampsStrictlyIncreaseWithinOneTick) {
    uint32_t last = m_stats->GetStamp();
    for (int i = 0; i < 1000; ++i) {
        m_stats->CountKind(i % kLinkKindCount, true, true);
        const uint32_t stamp = m_stats->GetStamp();
        // The signed difference still orders the stamps when the unsigned counter wraps: from
        // 0xFFFFFFFF to 0 it is 1, where a plain comparison would fail.
        EXPECT_GT(static_cast<int32_t>(stamp - last), 0);
        last = stamp;
    }
}

// A node's list of records across the step from two records held in place to more on the heap
// and back: every sequence must leave exactly the records added and not removed, in order.
TEST(LinkStatsList, KeepsItsRecordsAcrossTheStepToTheHeapAndBack) {
    // Stand-in addresses: the list never reads a record.
    CLinkStats* r[4];
    for (int i = 0; i < 4; ++i)
        r[i] = reinterpret_cast<CLinkStats*>(static_cast<uintptr_t>(0x1000 * (i + 1)));
    struct CStep {
        bool add;
        int record;
    };
    // In turn: staying within two records, removing the middle of three, emptying a list that had
    // grown and using it again, removing the last and the first before adding one back (leaving 1,
    // 2, 0), and removing records that are absent.
    const std::vector<std::vector<CStep>> cases = {
        {{true, 0}, {true, 1}, {false, 0}},
        {{true, 0}, {true, 1}, {true, 2}, {false, 1}},
        {{true, 0}, {true, 1}, {true, 2}, {false, 0}, {false, 1}, {false, 2}, {true, 3}},
        {{true, 0}, {true, 1}, {true, 2}, {true, 3}, {false, 3}, {false, 0}, {true, 0}},
        {{true, 0}, {false, 1}, {false, 0}, {false, 0}, {true, 2}},
    };
    for (size_t c = 0; c < cases.size(); ++c) {
        CLinkStatsList list;
        std::vector<CLinkStats*> expected;
        for (const CStep& step : cases[c]) {
            CLinkStats* record = r[step.record];
            if (step.add) {
                list.Add(record);
                expected.push_back(record);
            } else {
                auto found = std::find(expected.begin(), expected.end(), record);
                // Remove reports whether the record was there; a miss must leave the list as it
                // was.
                EXPECT_EQ(list.Remove(record), found != expected.end()) << "case " << c;
                if (found != expected.end())
                    expected.erase(found);
            }
            ASSERT_EQ(std::vector<CLinkStats*>(list.begin(), list.end()), expected) << "case " << c;
            for (CLinkStats* each : r) {
                EXPECT_EQ(list.Contains(each),
                          std::find(expected.begin(), expected.end(), each) != expected.end());
            }
        }
        list.Clear();
        EXPECT_TRUE(list.empty());
    }
}

} // namespace
} // namespace tollaven
