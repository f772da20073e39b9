#include <gtest/gtest.h>

#include <cstdint>

#include "imaging/sys_color_pair.h"

namespace tollaven {
namespace {

TEST(BlendColor, MixesEachChannelWithTruncation) {
    struct CCase {
        uint32_t m_first, m_second;
        int32_t m_weight;
        uint32_t m_expected;
    };
    const CCase cases[] = {
        {0x00000000, 0x00FFFFFF, 128, 0x00808080},
        {0x00102030, 0x00E0D0C0, 0, 0x00102030},   // weight 0 keeps the first colour
        {0x00102030, 0x00E0D0C0, 255, 0x00E0D0C0}, // 255 gives the second
        // Per channel and truncated: red (0x30 * 155 + 0xC0 * 100) / 255 = 104.5 -> 0x68.
        {0x00102030, 0x00E0D0C0, 100, 0x00616568},
        // The channels never carry into each other, and the top bytes are not colour.
        {0xFF0000FF, 0xAAFF0000, 128, 0x0080007F},
        // A weight outside 0..255 is clamped.
        {0x00102030, 0x00E0D0C0, -1, 0x00102030},
        {0x00102030, 0x00E0D0C0, 256, 0x00E0D0C0},
        {0x00102030, 0x00E0D0C0, INT32_MIN, 0x00102030},
    };
    for (const CCase& c : cases) {
        EXPECT_EQ(BlendColor(c.m_first, c.m_second, c.m_weight), c.m_expected)
            << std::hex << c.m_first << " " << c.m_second << " " << std::dec << c.m_weight;
    }
}

class SysColorPair : public ::testing::Test {
protected:
    ~SysColorPair() override { ResetSysColors(); }
};

TEST_F(SysColorPair, AnIndexReadsTheTableAndMinusOneTheExplicitColour) {
    EXPECT_EQ(GetSysColor(kSysColorWindow), 0x00FFFFFFu) << "the classic window colour";
    EXPECT_TRUE(SetSysColor(kSysColorWindow, 0xFF563412));
    EXPECT_EQ(GetSysColor(kSysColorWindow), 0x00563412u) << "the top byte is not colour";

    CSysColorPair pair;
    pair.m_first = {kSysColorWindow, 0x00112233};
    pair.m_second = {-1, 0x000000FF};
    EXPECT_EQ(pair.GetFirst(), 0x00563412u);
    EXPECT_EQ(pair.GetSecond(), 0x000000FFu);
    EXPECT_EQ(pair.GetBlended(-1), 0x00563412u) << "-1 does not blend";
    EXPECT_EQ(pair.GetBlended(255), 0x000000FFu);

    // Indexes outside the table read as black and cannot be set.
    for (int32_t index : {-2, kSysColorCount, 1000}) {
        EXPECT_FALSE(SetSysColor(index, 0x123456)) << index;
        EXPECT_EQ(GetSysColor(index), 0u) << index;
    }
    ResetSysColors();
    EXPECT_EQ(pair.GetFirst(), 0x00FFFFFFu);
}

} // namespace
} // namespace tollaven
