/*
 * Checks how numbered system colours follow the application's palette and how a colour is packed
 * into one number. The first test compares a table of indexes with roles of the active group. The
 * second changes the palette of the whole application for one lookup, then restores it.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QPalette>

#include "platform/window/system_colors.h"

namespace tollaven {
namespace {

TEST(SystemColors, IndexesFollowThePalette) {
    const QPalette palette = QApplication::palette();
    struct SCase {
        int index;
        QPalette::ColorRole role;
    };
    const SCase cases[] = {{5, QPalette::Base},         {8, QPalette::Text},
                           {13, QPalette::Highlight},   {14, QPalette::HighlightedText},
                           {15, QPalette::Button},      {16, QPalette::Dark},
                           {18, QPalette::ButtonText},  {20, QPalette::Light},
                           {21, QPalette::Shadow},      {22, QPalette::Midlight},
                           {23, QPalette::ToolTipText}, {24, QPalette::ToolTipBase}};
    for (const SCase& test : cases) {
        EXPECT_EQ(GetSysQColor(test.index), palette.color(QPalette::Active, test.role))
            << test.index;
    }
    EXPECT_TRUE(GetSysQColor(2).isValid());
    EXPECT_TRUE(GetSysQColor(3).isValid());
    // An index without a colour gives an invalid QColor; as a packed number, the unknown index 99
    // gives 0.
    EXPECT_FALSE(GetSysQColor(4).isValid());
    EXPECT_EQ(GetPaletteColorRef(99), 0u);
}

TEST(SystemColors, ValuesAreRedInTheLowByte) {
    QPalette palette = QApplication::palette();
    const QPalette saved = palette;
    palette.setColor(QPalette::Active, QPalette::Base, QColor(0x12, 0x34, 0x56));
    QApplication::setPalette(palette);
    // Red 0x12 is the low byte, green 0x34 the next and blue 0x56 the third, hence 0x563412.
    EXPECT_EQ(GetPaletteColorRef(5), 0x563412u);
    QApplication::setPalette(saved);
}

} // namespace
} // namespace tollaven
