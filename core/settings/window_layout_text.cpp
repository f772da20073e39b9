/*
 * Converts window placements and int lists to and from the text kept in string settings.
 * FormatWindowPlacement writes a placement and ParseWindowPlacement reads one back:
 * ReadPlacementFields turns the text into numbers, then FitSpan fits each direction to the screen.
 * GetPlacementShowCommand takes the state number that comes out of this and combines it with the
 * command the caller asked for. The list functions work directly on a property map and share only
 * the text style with the placement ones.
 */
#include "core/settings/window_layout_text.h"

#include <algorithm>
#include <limits>

#include "core/text/text_split.h"
#include "platform/kernel/ascii.h"
#include "platform/kernel/format.h"
#include "platform/kernel/number_text.h"

namespace tollaven {
namespace {

constexpr int kPlacementFields = 5;
constexpr int32_t kListMaximum = 1000;

int32_t ToInt32(int64_t value) {
    return static_cast<int32_t>(std::clamp<int64_t>(value, std::numeric_limits<int32_t>::min(),
                                                    std::numeric_limits<int32_t>::max()));
}

// Reads "%d:%d:%d:%d:%d" as the C library's scanner does (blanks before a number, an optional
// sign), stopping at the first field that does not match; numbers saturate instead of
// overflowing.
void ReadPlacementFields(std::string_view text, int64_t (&fields)[kPlacementFields]) {
    size_t position = 0;
    for (int i = 0; i < kPlacementFields; ++i) {
        int64_t value = 0;
        const NumberPrefix read = ReadDecimalPrefix(text.substr(position), value);
        if (read.consumed == 0)
            return;
        fields[i] = ToInt32(value);
        position += read.consumed;
        // After a ':' that ends the text, position equals text.size(), which substr accepts and
        // turns into an empty view. Fields from the first mismatch on keep the caller's zeros:
        // "10:20:x" gives 10, 20, 0, 0, 0.
        if (position >= text.size() || text[position] != ':')
            return;
        ++position;
    }
}

// One direction of the placement: the edges of a window of `size` at `start` on a screen of
// `screen` pixels.
void FitSpan(int64_t start, int64_t size, int64_t screen, int32_t& low, int32_t& high) {
    if (size < 1)
        size = screen * 8 / 10;
    if (size > screen)
        size = screen;
    // Size is at most screen by now, so screen - size is never negative and start lands in
    // 0..screen - size. With screen 1000, start 500 and size 0, size becomes 800, start 200 and
    // the edges 200 and 1000.
    start = std::min(screen - size, std::max<int64_t>(start, 0));
    if (screen < 1) {
        low = 0;
        high = 0;
        return;
    }
    low = ToInt32(start);
    high = ToInt32(start + size);
}

int32_t ClampListNumber(int64_t value) {
    return static_cast<int32_t>(std::clamp<int64_t>(value, 0, kListMaximum));
}

} // namespace

std::string FormatWindowPlacement(const CPlacementRect& rect, int32_t screenWidth,
                                  int32_t screenHeight, int32_t state) {
    // Widened before subtracting, because edges far apart can differ by more than an int32_t
    // holds; ToInt32 then saturates the result.
    const int64_t width = static_cast<int64_t>(rect.right) - rect.left;
    const int64_t height = static_cast<int64_t>(rect.bottom) - rect.top;
    return FormatString("%d:%d:%d:%d:%d", screenWidth > 0 ? rect.left : 0,
                        screenHeight > 0 ? rect.top : 0,
                        screenWidth > 0 && width > 0 ? ToInt32(width) : 0,
                        screenHeight > 0 && height > 0 ? ToInt32(height) : 0, state);
}

CPlacementRect ParseWindowPlacement(std::string_view text, int32_t screenWidth,
                                    int32_t screenHeight, int32_t& state) {
    int64_t fields[kPlacementFields] = {};
    ReadPlacementFields(text, fields);
    CPlacementRect rect;
    FitSpan(fields[0], fields[2], screenWidth, rect.left, rect.right);
    FitSpan(fields[1], fields[3], screenHeight, rect.top, rect.bottom);
    // The cast loses nothing, since ReadPlacementFields has already clamped every field to
    // int32_t.
    state = static_cast<int32_t>(fields[4]);
    return rect;
}

int32_t GetPlacementShowCommand(int32_t showCommand, int32_t state) {
    if (showCommand == kShowKeepHidden)
        return kShowHide;
    if (showCommand == kShowNormal || showCommand == kShowShow) {
        if (state >= 1)
            return kShowMaximized;
        if (state < 0)
            return kShowMinimized;
    }
    return showCommand;
}

bool ReadIntListSetting(const CPropertyMap& map, uint16_t id, std::span<int32_t> values) {
    std::string stored;
    map.GetText(id, stored);
    const std::string_view text = TrimWhiteSpace(stored);
    if (text.empty())
        return false;
    size_t index = 0;
    int64_t number = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (IsAsciiDigit(c)) {
            // Anything past the maximum reads as the maximum, however many digits follow.
            number = std::min<int64_t>(number * 10 + (c - '0'), kListMaximum + 1);
        } else if (c == ':') {
            // A full array is noticed only at the ':' after one more number, and the rest of the
            // text is then left unread.
            if (index == values.size())
                return true;
            values[index++] = ClampListNumber(number);
            number = 0;
            // Returning here keeps a closing ':' from adding an entry: "50:100:" leaves a third
            // value untouched, where the code after the loop would store 0 in it.
            if (i + 1 == text.size())
                return true;
        } else {
            return false;
        }
    }
    if (index < values.size())
        values[index] = ClampListNumber(number);
    return true;
}

// Values are written unclamped, so only those in 0..1000 come back unchanged from
// ReadIntListSetting.
void WriteIntListSetting(CPropertyMap& map, uint16_t id, std::span<const int32_t> values) {
    std::string text;
    for (const int32_t value : values)
        AppendFormat(text, "%d:", value);
    map.SetText(id, text);
}

} // namespace tollaven
