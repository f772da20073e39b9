/*
 * Runs a table of row ranges and band counts through ForEachRowBand, counts each row's visits in
 * atomics because bands may run on several threads, and checks the counts and the band order once
 * the call has returned; the band-count chooser is checked at its edges.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <vector>

#include "imaging/row_bands.h"

namespace tollaven {
namespace {

TEST(ForEachRowBand, EveryRowRunsOnceInItsOwnBand) {
    struct CCase {
        int32_t m_first, m_end, m_bands;
    };
    const CCase cases[] = {{0, 10, 1},   {0, 10, 3},          {5, 1005, 4}, {0, 3, 8},
                           {-4, 4, 2},   {7, 7, 3},           {9, 2, 2},    {0, 100, 0},
                           {0, 100, -3}, {0, 1, kMaxRowBands}};
    for (const CCase& c : cases) {
        // Empty and reversed ranges, such as {7, 7, 3} and {9, 2, 2}, have 0 rows; a callback with
        // first == end would fail the check inside it.
        const int32_t rows = c.m_end > c.m_first ? c.m_end - c.m_first : 0;
        std::vector<std::atomic<int32_t>> runs(static_cast<size_t>(rows));
        std::vector<int32_t> bandOf(static_cast<size_t>(rows), -1);
        std::atomic<int32_t> calls = 0;
        ForEachRowBand(c.m_first, c.m_end, c.m_bands,
                       [&](int32_t band, int32_t first, int32_t end) {
                           ++calls;
                           EXPECT_LT(first, end);
                           for (int32_t row = first; row < end; ++row) {
                               ++runs[static_cast<size_t>(row - c.m_first)];
                               bandOf[static_cast<size_t>(row - c.m_first)] = band;
                           }
                       });
        for (int32_t row = 0; row < rows; ++row)
            EXPECT_EQ(runs[static_cast<size_t>(row)], 1)
                << c.m_first << ".." << c.m_end << " row " << row;
        // Bands take rows in order, so that each writes one run of its own.
        for (int32_t row = 1; row < rows; ++row)
            EXPECT_GE(bandOf[static_cast<size_t>(row)], bandOf[static_cast<size_t>(row - 1)]);
        // {0, 3, 8} allows at most 3 calls, one for each row, and a band count of 0 or -3 still
        // allows one.
        EXPECT_LE(calls, std::max(1, std::min({c.m_bands, rows, kMaxRowBands})));
    }
}

TEST(ChooseRowBandCount, SmallWorkStaysOnOneThread) {
    EXPECT_EQ(ChooseRowBandCount(0), 1);
    // One pixel short of two full bands, so the work is not split.
    EXPECT_EQ(ChooseRowBandCount(2 * kMinPixelsPerBand - 1), 1);
    EXPECT_LE(ChooseRowBandCount(int64_t{1} << 40), kMaxRowBands);
    EXPECT_GE(ChooseRowBandCount(int64_t{1} << 40), 1);
}

} // namespace
} // namespace tollaven
