#pragma once
// The text forms in which window positions and list-column layouts are kept in string settings.
//
// Placement: "left:top:width:height:state" in screen pixels, state 1 maximised, 0 normal and
// negative minimised. Int list: every number followed by ':' ("50:100:"), in array order.
// Both are read from stored text that anybody may have edited: every number is bounded while
// it is read, so no text can overflow.
//
// The window calls (reading a window's placement, moving it, showing it) live with the windows;
// they use these forms and GetPlacementShowCommand.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "core/settings/property_map.h"

namespace tollaven {

// Show commands, numbered as stored layouts and callers know them.
enum EShowCommand : int32_t {
    kShowHide = 0,
    kShowNormal = 1,
    kShowMinimized = 2,
    kShowMaximized = 3,
    kShowShow = 5,
    // Restore the placement with the window hidden and not repainted.
    kShowKeepHidden = -1,
};

struct CPlacementRect {
    int32_t left = 0;
    int32_t top = 0;
    int32_t right = 0;
    int32_t bottom = 0;

    bool operator==(const CPlacementRect& other) const = default;
};

// Left and top as they are when the screen size is positive (else 0), width and height as
// right - left and bottom - top when positive (else 0), then the state.
std::string FormatWindowPlacement(const CPlacementRect& rect, int32_t screenWidth,
                                  int32_t screenHeight, int32_t state);
// Reads up to five numbers (missing ones are 0) and fits the window on the screen: a width below
// 1 becomes 8/10 of the screen width, a wider one the screen width, and the left edge is moved
// so that the window stays on the screen (a negative one becomes 0); the same for the height.
// A screen size below 1 gives 0 for both edges of that direction.
CPlacementRect ParseWindowPlacement(std::string_view text, int32_t screenWidth,
                                    int32_t screenHeight, int32_t& state);
// The show command to restore with: kShowKeepHidden becomes kShowHide; kShowNormal and
// kShowShow become kShowMaximized for a stored state of 1 or more and kShowMinimized for a
// negative one; anything else stays.
int32_t GetPlacementShowCommand(int32_t showCommand, int32_t state);

// Reads the int list of `id` into `values`, each number clamped to 0..1000. True when the text
// was read: up to its end, up to a ':' that ends it, or until the array is full; a final number
// without ':' counts. False for an empty text or a character other than a digit or ':' (values
// read before it stay stored). Entries the text does not reach keep their values.
bool ReadIntListSetting(const CPropertyMap& map, uint16_t id, std::span<int32_t> values);
// Stores the values as an int list; no values store an empty text (which removes the id from
// a sparse map).
void WriteIntListSetting(CPropertyMap& map, uint16_t id, std::span<const int32_t> values);

} // namespace tollaven
