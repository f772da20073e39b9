// The gradient fill line by line, and the string table as the dialogs read it.

#include <gtest/gtest.h>

#include <vector>

#include "res/resource_ids.h"
#include "ui/controls/gradient_fill.h"
#include "ui/controls/resource_string.h"

namespace tollaven {
namespace {

// Fills small pixel buffers and compares every pixel with values worked out by hand, then reads a
// few entries of the string table. Each buffer starts out holding this marker value, so a pixel
// the fill skipped, or one it should have left alone, shows up in the comparison. Pixels are
// written as alpha, red, green, blue from the high byte down.
constexpr uint32_t kUntouched = 0x12345678;

// Opaque unless told otherwise, which is why most expected pixels below begin with FF.
CRgbaColor Color(uint8_t red, uint8_t green, uint8_t blue, uint8_t alpha = 255) {
    return CRgbaColor{}.Set(red, green, blue, alpha);
}

TEST(GradientFill, MixesEachLineBetweenTheEndsWithTruncationAndTheFirstAlpha) {
    struct SCase {
        const char* name;
        int32_t width;
        int32_t height;
        bool horizontal;
        CRgbaColor from;
        CRgbaColor to;
        std::vector<uint32_t> expected; // row by row
    };
    const CRgbaColor grey = Color(200, 200, 200);
    const CRgbaColor black = Color(0, 0, 0);
    const CRgbaColor white = Color(255, 255, 255);
    // A single line gets the midpoint: 200 and 0 give 100, hex 64. Over three lines white to black
    // passes 127.5, cut to 127, hex 7F. In the alpha rows the colours still mix, 0 to 100 by way
    // of 50, hex 32, while the alpha stays at the first colour's 10, hex 0A.
    const SCase cases[] = {
        {"one row gets the middle", 3, 1, false, grey, black, {0xFF646464, 0xFF646464, 0xFF646464}},
        {"one column gets the middle", 1, 2, true, grey, black, {0xFF646464, 0xFF646464}},
        {"one pixel gets the middle",
         1,
         1,
         false,
         Color(10, 20, 30),
         Color(30, 60, 90),
         {0xFF14283C}},
        {"rows run from the first colour to the second, the middle truncated",
         2,
         3,
         false,
         white,
         black,
         {0xFFFFFFFF, 0xFFFFFFFF, 0xFF7F7F7F, 0xFF7F7F7F, 0xFF000000, 0xFF000000}},
        {"columns run across and every row is the same",
         3,
         2,
         true,
         black,
         Color(255, 0, 100),
         {0xFF000000, 0xFF7F0032, 0xFFFF0064, 0xFF000000, 0xFF7F0032, 0xFFFF0064}},
        {"the alpha is the first colour's on every line",
         1,
         3,
         false,
         Color(0, 0, 0, 10),
         Color(100, 100, 100, 200),
         {0x0A000000, 0x0A323232, 0x0A646464}},
        {"a horizontal fill keeps the first alpha too",
         2,
         1,
         true,
         Color(0, 0, 0, 0),
         white,
         {0x00000000, 0x00FFFFFF}},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint32_t> pixels(static_cast<size_t>(c.width * c.height), kUntouched);
        GradientFill({pixels.data(), c.width, c.height}, c.from, c.to, c.horizontal);
        EXPECT_EQ(pixels, c.expected);
    }
}

TEST(GradientFill, LeavesASurfaceWithoutRowsOrColumnsAlone) {
    struct SCase {
        const char* name;
        int32_t width;
        int32_t height;
        bool horizontal;
    };
    // With sides of -2 and -2 the product is a positive 4, so a test of the area alone would take
    // that surface for one with pixels.
    const SCase cases[] = {
        {"no rows", 4, 0, false},          {"no rows, horizontal", 4, 0, true},
        {"no columns", 0, 4, false},       {"no columns, horizontal", 0, 4, true},
        {"negative sides", -2, -2, false},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Four real pixels stand behind each empty surface, so that a stray write to one of them
        // is seen.
        std::vector<uint32_t> pixels(4, kUntouched);
        GradientFill({pixels.data(), c.width, c.height}, Color(1, 2, 3), Color(4, 5, 6),
                     c.horizontal);
        EXPECT_EQ(pixels, std::vector<uint32_t>(4, kUntouched));
    }
    // The sides are valid here and only the pointer is null; the check is that the call returns
    // without touching memory.
    GradientFill({nullptr, 4, 4}, Color(1, 2, 3), Color(4, 5, 6), false); // no pixels: no write
}

TEST(LoadResourceString, GivesTheTableEntryOrNothing) {
    EXPECT_EQ(LoadResourceString(kStringBrowseFolder), "Browse Folder");
    EXPECT_EQ(LoadResourceString(kStringIdleMessage), "Ready");
    // An id without an entry gives an empty string.
    EXPECT_EQ(LoadResourceString(4242), "");
}

} // namespace
} // namespace tollaven
