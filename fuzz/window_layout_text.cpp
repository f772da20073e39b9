// Reads hostile placement and column-list texts: the window always lands on the screen and
// every column number stays within 0..1000.
#include "core/settings/window_layout_text.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "fuzz/fuzz_support.h"

using tollaven::fuzzing::Require;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 4)
        return 0;
    // Screens of -128 to 32639 pixels.
    const int32_t width = static_cast<int8_t>(data[0]) * 256 + data[1];
    // The high byte is signed and the low one is not: 0x03, 0x00 gives 768, while 0xFF, 0xFF gives
    // -1. So zero and negative screens are tried too.
    const int32_t height = static_cast<int8_t>(data[2]) * 256 + data[3];
    const std::string_view text(reinterpret_cast<const char*>(data + 4), size - 4);

    int32_t state = 0;
    const tollaven::CPlacementRect rect =
        tollaven::ParseWindowPlacement(text, width, height, state);
    // A screen without width has no room for a window, so both edges must be 0. The height follows
    // the same rule on its own.
    if (width >= 1)
        Require(0 <= rect.left && rect.left <= rect.right && rect.right <= width);
    else
        Require(rect.left == 0 && rect.right == 0);
    if (height >= 1)
        Require(0 <= rect.top && rect.top <= rect.bottom && rect.bottom <= height);
    else
        Require(rect.top == 0 && rect.bottom == 0);

    tollaven::CPropertyMap map;
    map.SetText(1, text);
    // -1 lies outside the permitted range, so a slot that was not filled can be told from a number
    // that was read.
    int32_t values[8] = {-1, -1, -1, -1, -1, -1, -1, -1};
    tollaven::ReadIntListSetting(map, 1, values);
    for (const int32_t value : values)
        Require(value == -1 || (value >= 0 && value <= 1000));
    return 0;
}
