/*
 * Drives a CLinkStats record directly, with no nodes or project behind it, and compares what it
 * reports with hand-worked counts. GoogleTest builds the fixture anew for each test, so each
 * starts with a fresh record, given up through Release.
 */
#include <gtest/gtest.h>

#include "links/link_stats.h"

namespace tollaven {
namespace {

class LinkStats : public ::testing::Test {
protected:
    ~LinkStats() override { m_stats->Release(); }
    CLinkStats* m_stats = new CLinkStats();
};

TEST_F(LinkStats, NewRecordCountsNothing) {
    EXPECT_EQ(m_stats->GetCounts(), CLinkCounts());
    EXPECT_EQ(m_stats->CountEnded(false), 0);
    EXPECT_EQ(m_stats->CountEnded(true), 0);
}

TEST_F(LinkStats, PrimaryCountersFollowOnlyPrimaries) {
    m_stats->CountStatus(kLinkStatusBroken, true, false);
    m_stats->CountStatus(kLinkStatusDownloaded, true, true);
    m_stats->CountStatus(kLinkStatusStopped, true, true);
    m_stats->CountBrokenParent(true, false, 2);
    const CLinkCounts counts = m_stats->GetCounts();
    EXPECT_EQ(counts.byStatus[kLinkStatusBroken], 1);
    EXPECT_EQ(counts.byStatusPrimary[kLinkStatusBroken], 0);
    EXPECT_EQ(counts.brokenParents, 2);
    EXPECT_EQ(counts.brokenParentsPrimary, 0);
    // Broken and Downloaded count as finished, Stopped as skipped, and ended is their sum: 2 + 1 =
    // 3 in all. The broken one is no primary, which leaves 1 + 1 = 2.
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
        for (int32_t value : {-1, 26, 1 << 30})
            m_stats->Count(dimension, value, true, true);
    }
    m_stats->AddBytes(5, 5);
    m_stats->AddBytes(5, -1);
    EXPECT_EQ(m_stats->GetCounts(), CLinkCounts());
}

TEST_F(LinkStats, TaskBytesCountNegativeValuesAsZero) {
    // Each side is raised to zero before subtracting: {-1, 100} gives 0 - 100 = -100, not -101,
    // and {-5, -9} gives 0, not 4.
    struct {
        int64_t newValue, oldValue, expected;
    } const cases[] = {{-1, 100, -100}, {50, -1, 50}, {70, 20, 50}, {-5, -9, 0}};
    for (const auto& c : cases) {
        // The byte counter accumulates, so without a reset a case would add to the one before.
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
        // The signed difference stays right when the stamp wraps: from 0xFFFFFFFF to 0 it is 1,
        // where a plain comparison would fail.
        EXPECT_GT(static_cast<int32_t>(stamp - last), 0);
        last = stamp;
    }
}

} // namespace
} // namespace tollaven
