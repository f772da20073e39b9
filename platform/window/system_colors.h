#pragma once
// The desktop's colours by the indexes the drawing code asks for, taken from the application's
// palette: 2 active caption, 3 inactive caption, 5 window, 8 window text, 13 highlight,
// 14 highlighted text, 15 button face, 16 button shadow, 18 button text, 20 button highlight,
// 21 dark shadow, 22 light, 23 tip text, 24 tip background.

#include <QColor>
#include <cstdint>

namespace tollaven {

// An invalid colour for an index not listed above.
QColor GetSysQColor(int index);
// The same as 0x00BBGGRR, the form colour values are stored and blended in (what the desktop
// colour table of the drawing code is filled with); 0 when unknown.
uint32_t GetPaletteColorRef(int index);
// The colour of a 0x00BBGGRR value, opaque; the top byte is ignored.
QColor QColorFromColorRef(uint32_t color);

} // namespace tollaven
