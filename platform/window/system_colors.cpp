/*
 * Maps colour indexes to palette roles through a fixed table, and converts between QColor and
 * packed values with red in the lowest byte. GetPaletteColorRef builds on GetSysQColor.
 */
#include "platform/window/system_colors.h"

#include <QApplication>
#include <QPalette>

namespace tollaven {
namespace {

struct SColorRole {
    int index;
    QPalette::ColorGroup group;
    QPalette::ColorRole role;
};

// Indexes 2 and 13 share a role, so they give the same colour. Index 3 is the one entry read from
// the inactive group.
constexpr SColorRole kColorRoles[] = {
    {2, QPalette::Active, QPalette::Highlight},
    {3, QPalette::Inactive, QPalette::Mid},
    {5, QPalette::Active, QPalette::Base},
    {8, QPalette::Active, QPalette::Text},
    {13, QPalette::Active, QPalette::Highlight},
    {14, QPalette::Active, QPalette::HighlightedText},
    {15, QPalette::Active, QPalette::Button},
    {16, QPalette::Active, QPalette::Dark},
    {18, QPalette::Active, QPalette::ButtonText},
    {20, QPalette::Active, QPalette::Light},
    {21, QPalette::Active, QPalette::Shadow},
    {22, QPalette::Active, QPalette::Midlight},
    {23, QPalette::Active, QPalette::ToolTipText},
    {24, QPalette::Active, QPalette::ToolTipBase},
};

} // namespace

QColor GetSysQColor(int index) {
    // The palette is fetched on each call, so a later palette change shows in the next lookup.
    const QPalette palette = QApplication::palette();
    for (const SColorRole& entry : kColorRoles) {
        if (entry.index == index) {
            return palette.color(entry.group, entry.role);
        }
    }
    return {};
}

uint32_t GetPaletteColorRef(int index) {
    const QColor color = GetSysQColor(index);
    if (!color.isValid()) {
        // 0 is also the value of black, so a caller that must tell the two apart should ask
        // GetSysQColor.
        return 0;
    }
    // Red 0x11, green 0x22 and blue 0x33 give 0x00332211.
    return static_cast<uint32_t>(color.red()) | static_cast<uint32_t>(color.green()) << 8 |
           static_cast<uint32_t>(color.blue()) << 16;
}

QColor QColorFromColorRef(uint32_t color) {
    return QColor(static_cast<int>(color & 0xFF), static_cast<int>((color >> 8) & 0xFF),
                  static_cast<int>((color >> 16) & 0xFF));
}

} // namespace tollaven
