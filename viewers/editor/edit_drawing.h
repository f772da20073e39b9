#pragma once
// What the editor's text buffer draws with during one paint: a few operations of a device
// context, so that the buffer and the syntax rules need no display. The window layer's
// implementation draws with a QPainter; tests record the calls.
//
// Colours are 0x00BBGGRR. Coordinates are pixels; right and bottom edges are exclusive.

#include <cstdint>
#include <string_view>

class QFont;

namespace tollaven {

class IEditDrawing {
public:
    virtual ~IEditDrawing() = default;

    // Keeps the font and colours in use, for RestoreState.
    virtual void SaveState() = 0;
    virtual void RestoreState() = 0;
    virtual void SetFont(const QFont& font) = 0;

    virtual void FillRect(int32_t left, int32_t top, int32_t right, int32_t bottom,
                          uint32_t color) = 0;
    // A run of `cells` character cells of `cellWidth` pixels from (x, top): the cells are
    // filled with the background and the text (UTF-8, one character a cell) is drawn on them.
    virtual void DrawTextRun(int32_t x, int32_t top, int32_t cellWidth, int32_t height,
                             std::string_view text, int32_t cells, uint32_t textColor,
                             uint32_t backColor) = 0;
    // The text (ASCII) ending at `right`, on its own background.
    virtual void DrawRightAlignedText(int32_t right, int32_t top, int32_t height,
                                      std::string_view text, uint32_t textColor,
                                      uint32_t backColor) = 0;
    // A line one pixel wide from `top` to `bottom`.
    virtual void DrawVerticalLine(int32_t x, int32_t top, int32_t bottom, uint32_t color) = 0;
};

} // namespace tollaven
