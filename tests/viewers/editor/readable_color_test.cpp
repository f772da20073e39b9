/*
 * Checks contrast and text-colour correction on fixed colour pairs. GetContrastRatio and
 * IsDarkBackground are pinned first, because the correction cases then use the ratio to judge what
 * GetReadableTextColor returns.
 */
#include <gtest/gtest.h>

#include "viewers/editor/edit_color_scheme.h"
#include "viewers/editor/readable_color.h"

namespace tollaven {
namespace {

TEST(ReadableColor, ContrastRunsFromOneToTwentyOne) {
    // The ratio is the same whichever colour comes first: black and white give (1.0 + 0.05) / (0.0
    // + 0.05) = 21 both ways.
    EXPECT_DOUBLE_EQ(GetContrastRatio(0, 0xFFFFFF), 21.0);
    EXPECT_DOUBLE_EQ(GetContrastRatio(0xFFFFFF, 0), 21.0);
    EXPECT_DOUBLE_EQ(GetContrastRatio(MakeColorRef(10, 200, 30), MakeColorRef(10, 200, 30)), 1.0);
    EXPECT_TRUE(IsDarkBackground(MakeColorRef(30, 30, 32)));
    EXPECT_TRUE(IsDarkBackground(MakeColorRef(0, 0, 255)));
    EXPECT_FALSE(IsDarkBackground(MakeColorRef(250, 251, 252)));
    EXPECT_FALSE(IsDarkBackground(MakeColorRef(255, 255, 0)));
}

TEST(ReadableColor, APoorColourOnADarkBackgroundTakesItsLightVariant) {
    constexpr uint32_t kDark = MakeColorRef(30, 30, 32);
    constexpr uint32_t kWhite = MakeColorRef(255, 255, 255);
    struct SCase {
        const char* m_name;
        uint32_t m_color;
        uint32_t m_background;
        bool m_kept;
    };
    const SCase cases[] = {
        {"dark blue on white", MakeColorRef(0, 0, 140), kWhite, true},
        {"a poor grey on white stays: light backgrounds are left alone",
         MakeColorRef(200, 200, 200), kWhite, true},
        {"light grey on dark", MakeColorRef(200, 200, 200), kDark, true},
        {"orange on dark", MakeColorRef(255, 120, 0), kDark, true},
        {"blue on dark", MakeColorRef(0, 0, 255), kDark, false},
        {"dark red on dark", MakeColorRef(200, 0, 0), kDark, false},
        {"black on dark", 0, kDark, false},
        {"dark teal on black", MakeColorRef(0, 80, 80), 0, false},
    };
    for (const SCase& test : cases) {
        SCOPED_TRACE(test.m_name);
        const uint32_t readable = GetReadableTextColor(test.m_color, test.m_background);
        // A kept colour must come back bit for bit. The checks below are skipped because such a
        // colour may fail them: grey 200 on white reaches only about 1.7.
        if (test.m_kept) {
            EXPECT_EQ(readable, test.m_color);
            continue;
        }
        EXPECT_GE(GetContrastRatio(readable, test.m_background), kMinTextContrast);
        // Mixed with white: every channel rises by the same share of its way to 255, so the
        // strongest channel of the colour stays its strongest.
        for (int shift = 0; shift < 24; shift += 8)
            EXPECT_GE(readable >> shift & 0xFF, test.m_color >> shift & 0xFF) << shift;
        // The upper bound catches a correction that jumps straight to white, which would give over
        // 16 on kDark and 21 on black.
        EXPECT_LT(GetContrastRatio(readable, test.m_background), 8.0)
            << "no lighter than it needs to be";
    }
    // Blue sits in bits 16 to 23 and is already 255, so mixing in white can raise only red and
    // green.
    EXPECT_EQ(GetReadableTextColor(MakeColorRef(0, 0, 255), kDark) >> 16 & 0xFF, 255u);
}

} // namespace
} // namespace tollaven
