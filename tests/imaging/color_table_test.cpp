/*
 * Checks a table of packed 32-bit colours that keeps a count, a position and a capacity over one
 * block of storage. The tests follow these values and the stored pixels through filling, growing,
 * trimming and clearing. The last one makes the allocator fail under each operation that needs a
 * new block and expects an empty table with nothing left allocated.
 */
#include <gtest/gtest.h>

#include <cstdint>

#include "imaging/color_table.h"
#include "imaging/rgba_color.h"
#include "tests/imaging/imaging_test_support.h"

namespace tollaven {
namespace {

using testing::CTestAllocator;

TEST(ColorTable, StartsWithTheBasicColours) {
    CColorTable table;
    ASSERT_EQ(table.GetCount(), CColorTable::kBasicColorCount);
    EXPECT_EQ(table.GetCapacity(), CColorTable::kGrowStep);
    EXPECT_EQ(table.GetData()[0], 0xFFFF8080u);  // (255, 128, 128)
    EXPECT_EQ(table.GetData()[29], 0xFF0000A0u); // (0, 0, 160)
    EXPECT_EQ(table.GetData()[45], 0xFFC0C0C0u); // (192, 192, 192)
    EXPECT_EQ(table.GetData()[47], 0xFFFFFFFFu); // (255, 255, 255)
}

TEST(ColorTable, SetColorsWithoutColoursMakesAGreyRampThenBlack) {
    // Starting with no colours keeps the basic ones out of the storage, so the ramp's alpha bytes
    // read 0 here.
    CColorTable table(0, nullptr);
    ASSERT_TRUE(table.SetColors(300, nullptr));
    EXPECT_EQ(table.GetCount(), 300);
    EXPECT_EQ(table.GetCapacity(), 512); // two whole steps
    // The factor repeats the index in the red, green and blue bytes: 128 gives 0x00808080.
    for (int32_t i : {0, 1, 128, 255})
        EXPECT_EQ(table.GetData()[i], static_cast<uint32_t>(i) * 0x010101u) << i;
    for (int32_t i : {256, 299})
        EXPECT_EQ(table.GetData()[i], 0u) << i;

    // The ramp leaves the alpha byte as the storage holds it: the basic colours' 255 stays.
    CColorTable basic;
    ASSERT_TRUE(basic.SetColors(50, nullptr));
    EXPECT_EQ(basic.GetData()[3], 0xFF030303u);
    // 49 is 0x31. No basic colour was stored this far up, so the alpha byte is 0, unlike entry 3.
    EXPECT_EQ(basic.GetData()[49], 0x00313131u);
}

TEST(ColorTable, CountsPositionAndCapacityFollowTheOperations) {
    CColorTable table;
    table.SetPosition(40);
    const uint32_t colors[3] = {1, 2, 3};
    ASSERT_TRUE(table.SetColors(3, colors));
    EXPECT_EQ(table.GetPosition(), 3); // kept not above the count
    ASSERT_TRUE(table.Grow(10));
    // Growth adds to the capacity and not to the count: 256 + 10 = 266, although only three
    // colours are in use.
    EXPECT_EQ(table.GetCapacity(), 266);
    EXPECT_EQ(table.GetData()[2], 3u);
    EXPECT_EQ(table.GetData()[265], 0u);
    ASSERT_TRUE(table.FreeExtra());
    EXPECT_EQ(table.GetCapacity(), 3);
    EXPECT_EQ(table.GetData()[1], 2u);

    table.Clear();
    EXPECT_EQ(table.GetData(), nullptr);
    EXPECT_EQ(table.GetCount() + table.GetPosition() + table.GetCapacity(), 0);
}

TEST(ColorTable, SizeForBitmapTrimsToTheCountAndRefusesWhatCannotBeCounted) {
    CColorTable table;
    ASSERT_TRUE(table.SizeForBitmap(300, 2));
    EXPECT_EQ(table.GetCount(), 600);
    EXPECT_EQ(table.GetCapacity(), 600);
    const CPixelSurface surface = table.GetSurface();
    EXPECT_EQ(surface.m_width, 300);
    EXPECT_EQ(surface.m_height, 2);

    // 65536 x 65536 items do not fit a 32-bit count.
    EXPECT_FALSE(table.SizeForBitmap(65536, 65536));
    // The product is 2^32, which would wrap to 0 in 32 bits. Refusing it also drops the 600
    // entries held before.
    EXPECT_EQ(table.GetData(), nullptr);
    EXPECT_EQ(table.GetCount(), 0);
    EXPECT_TRUE(table.GetSurface().IsEmpty());
    EXPECT_FALSE(table.SizeForBitmap(0, 5));
}

TEST(ColorTable, AnAllocatorThatFailsLeavesTheTableEmpty) {
    CTestAllocator allocator;
    {
        const uint32_t colors[2] = {0xFF0000FF, 0xFF00FF00};
        CColorTable table(2, colors, &allocator);
        EXPECT_EQ(allocator.m_live.size(), 1u);
        EXPECT_EQ(table.GetData()[5], 0u); // blocks from the allocator come zeroed
        // Gives the first step a position to reset; refilling with two colours does not lower it.
        table.SetPosition(2);

        allocator.m_dry = true;
        struct CStep {
            const char* m_name;
            bool (*m_run)(CColorTable&);
        };
        // Each operation has to ask for a new block here, even FreeExtra, which moves the two
        // colours into a smaller one. Lambdas without captures convert to the plain function
        // pointers of the table.
        const CStep steps[] = {
            {"Grow", [](CColorTable& t) { return t.Grow(300); }},
            {"SetColors", [](CColorTable& t) { return t.SetColors(1000, nullptr); }},
            {"SizeForBitmap", [](CColorTable& t) { return t.SizeForBitmap(40, 40); }},
            {"FreeExtra", [](CColorTable& t) { return t.FreeExtra(); }},
        };
        for (const CStep& step : steps) {
            // The step before left the table empty, so the allocator works again just long enough
            // to refill it. Otherwise later steps would have no colours to lose.
            allocator.m_dry = false;
            ASSERT_TRUE(table.SetColors(2, colors));
            allocator.m_dry = true;
            EXPECT_FALSE(step.m_run(table)) << step.m_name;
            EXPECT_EQ(table.GetData(), nullptr) << step.m_name;
            EXPECT_EQ(table.GetCount(), 0) << step.m_name;
            EXPECT_EQ(table.GetPosition(), 0) << step.m_name;
            EXPECT_EQ(table.GetCapacity(), 0) << step.m_name;
            // The old block must be given back as well, not merely forgotten by the table.
            EXPECT_TRUE(allocator.m_live.empty()) << step.m_name;
        }
    }
    // The inner block ends the table's life first, so this also covers its destructor.
    EXPECT_TRUE(allocator.m_live.empty());
}

} // namespace
} // namespace tollaven
