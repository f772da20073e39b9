#pragma once
// Everything the colour-coded editor draws with: the colour of every colour index the syntax
// rules hand out, the background, selection and margin colours, the text font with its
// metrics, and the layout and selection of the view, written before every paint.
//
// Colours are 0x00BBGGRR.

#include <array>
#include <cstdint>
#include <memory>

#include "imaging/sys_color_pair.h"
#include "viewers/editor/edit_selection.h"

class QFont;

namespace tollaven {

class IEditDrawing;

constexpr uint32_t MakeColorRef(uint32_t red, uint32_t green, uint32_t blue) {
    return red | green << 8 | blue << 16;
}

// A colour of the scheme: a pair of colours and a blend weight (-1 for none).
struct CEditColorEntry {
    CSysColorPair m_pair;
    int32_t m_weight = -1;

    uint32_t Get() const { return m_pair.GetBlended(m_weight); }
    void SetSystem(int32_t index) { *this = {{{index, 0}, {-1, 0}}, -1}; }
    void SetColor(uint32_t color) { *this = {{{-1, color}, {-1, 0}}, -1}; }
};

struct SEditRect {
    int32_t m_left = 0;
    int32_t m_top = 0;
    int32_t m_right = 0;
    int32_t m_bottom = 0;
};

constexpr int32_t kEditColorCount = 27;
// The colour index of the line numbers, with its own rules in GetColor.
constexpr int32_t kLineNumberColor = 10;
constexpr int32_t kMarkerTintCount = 4;

class CEditColorScheme {
public:
    CEditColorScheme();
    virtual ~CEditColorScheme();
    CEditColorScheme(const CEditColorScheme&) = delete;
    CEditColorScheme& operator=(const CEditColorScheme&) = delete;

    virtual void SetDefaults();
    // Fills the rectangle, less 1 on the left, 4 at the top, 3 on the right and 4 at the
    // bottom, with red for marker bit 2, else green for bit 4, else blue for bit 8.
    virtual void DrawMarker(IEditDrawing& drawing, const SEditRect& rect, uint32_t markers) const;
    // The text or background colour of a colour index, selected or not; for the line numbers
    // (index 10) the background shows the tint of the lowest marker bit set. While the scheme
    // follows the system colours, a text colour that reads poorly on a dark text background is
    // drawn in its light variant (GetReadableTextColor).
    virtual uint32_t GetColor(int32_t index, bool selected, bool background,
                              uint32_t markers) const;
    // The marker tints again from the margin background, when following the system colours.
    virtual void RefreshTints();

    // "Courier New" at the size in tenths of a point, fixed pitch; see the .cpp for fallbacks.
    void SetFont(int32_t pointSizeTenths);
    const QFont& GetFont() const { return *m_font; }
    int32_t GetCharHeight() const { return m_charHeight; }
    int32_t GetCaretWidth() const { return m_caretWidth; }
    int32_t GetLineHeight() const { return m_lineHeight; }
    int32_t GetCharWidth() const { return m_charWidth; }

    // While a paint runs, GetColor answers from colours resolved once at its start: the
    // desktop's colours do not change in the middle of a paint.
    void BeginPaint();
    void EndPaint();

    // Layout, written by the view before each paint.
    int32_t m_visibleRows = 0;
    int32_t m_visibleColumns = 0;
    int32_t m_firstVisibleLine = 0;
    int32_t m_firstVisibleColumn = 0;
    int32_t m_marginWidth = 0;
    bool m_hasFocus = false;
    bool m_followsSystemColors = true;

    CEditColorEntry m_marginBackground;
    CEditColorEntry m_marginGap;
    CEditColorEntry m_textBackground;
    std::array<CEditColorEntry, kMarkerTintCount> m_markerTints;
    CEditColorEntry m_selectionBackground;
    CEditColorEntry m_selectedNumberText;
    CEditColorEntry m_focusSelectionBackground;
    CEditColorEntry m_afterTextBackground;
    CEditColorEntry m_emptyViewBackground;

    SEditRect m_clientRect;
    SEditSelection m_selection;
    std::array<CEditColorEntry, kEditColorCount> m_textColors;

private:
    struct SResolved {
        std::array<uint32_t, kEditColorCount> text{};
        std::array<uint32_t, kMarkerTintCount> tints{};
        uint32_t marginBackground = 0;
        uint32_t textBackground = 0;
        uint32_t selectionBackground = 0;
        uint32_t selectedNumberText = 0;
        uint32_t focusSelectionBackground = 0;
    };
    void Resolve(SResolved& out) const;
    // Text colour `index` as drawn on the background.
    uint32_t GetTextColor(int32_t index, uint32_t textBackground) const;

    std::unique_ptr<QFont> m_font;
    int32_t m_charHeight = 0;
    int32_t m_caretWidth = 1;
    int32_t m_lineHeight = 0;
    int32_t m_charWidth = 0;

    SResolved m_paintColors;
    bool m_painting = false;
};

} // namespace tollaven
