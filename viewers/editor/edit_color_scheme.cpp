#include "viewers/editor/edit_color_scheme.h"

#include <QFont>
#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetrics>
#include <algorithm>

#include "viewers/editor/edit_drawing.h"
#include "viewers/editor/readable_color.h"

namespace tollaven {
namespace {

constexpr int32_t kDefaultPointSizeTenths = 100;

constexpr uint32_t kMarkerMixColors[kMarkerTintCount] = {
    MakeColorRef(0, 255, 0),   // bit 1
    MakeColorRef(255, 0, 0),   // bit 2
    MakeColorRef(0, 0, 255),   // bit 4
    MakeColorRef(0, 255, 255), // bit 8
};

// Nine tenths of the margin and one tenth of the mix, truncated per channel. This is the
// markers' own rule, deliberately not BlendColor's integer weights.
uint32_t TintChannel(uint32_t margin, uint32_t mix, int shift) {
    const double value = 0.9 * ((margin >> shift) & 0xFF) + 0.1 * ((mix >> shift) & 0xFF);
    return static_cast<uint32_t>(value) << shift;
}

uint32_t MakeTint(uint32_t margin, uint32_t mix) {
    return TintChannel(margin, mix, 0) | TintChannel(margin, mix, 8) | TintChannel(margin, mix, 16);
}

// The index of the lowest marker bit set, or -1.
int32_t LowestMarker(uint32_t markers) {
    for (int32_t i = 0; i < kMarkerTintCount; ++i) {
        if (markers & (1u << i))
            return i;
    }
    return -1;
}

QFont MakeFixedFont(const QString& family, int32_t pointSizeTenths) {
    QFont font(family);
    font.setPointSizeF(pointSizeTenths / 10.0);
    font.setStyleHint(QFont::Monospace);
    font.setFixedPitch(true);
    // Whole-pixel glyph advances: text is laid out in cells of a whole number of pixels, and a
    // run drawn with fractional advances would drift off its cells (a gap where a run begins).
    font.setHintingPreference(QFont::PreferFullHinting);
    return font;
}

} // namespace

CEditColorScheme::CEditColorScheme() {
    SetDefaults();
    SetFont(kDefaultPointSizeTenths);
}

CEditColorScheme::~CEditColorScheme() = default;

void CEditColorScheme::SetDefaults() {
    m_textBackground.SetSystem(kSysColorWindow);
    m_marginBackground = m_textBackground;
    m_marginGap = m_marginBackground;
    m_afterTextBackground = m_textBackground;
    m_emptyViewBackground = m_marginBackground;
    m_focusSelectionBackground.SetSystem(kSysColorHighlight);
    m_selectedNumberText.SetSystem(kSysColorHighlightText);
    m_selectionBackground.SetSystem(kSysColorButtonFace);

    constexpr uint32_t kTextDefaults[] = {
        0, // 0 plain text: replaced by the window text below
        MakeColorRef(140, 140, 140),
        MakeColorRef(100, 0, 255),
        MakeColorRef(0, 0, 140),
        MakeColorRef(0, 140, 140),
        MakeColorRef(0, 0, 255),
        MakeColorRef(0, 0, 220),
        MakeColorRef(128, 0, 128),
        MakeColorRef(255, 120, 0),
        MakeColorRef(0, 140, 140),
        MakeColorRef(200, 200, 200),
        MakeColorRef(0, 0, 200),
        MakeColorRef(200, 0, 0),
        MakeColorRef(0, 200, 0),
        MakeColorRef(50, 100, 100),
        MakeColorRef(122, 60, 175),
        MakeColorRef(0, 140, 140),
    };
    for (int32_t i = 0; i < kEditColorCount; ++i)
        m_textColors[i].SetColor(
            i < static_cast<int32_t>(std::size(kTextDefaults)) ? kTextDefaults[i] : 0);
    m_textColors[0].SetSystem(kSysColorWindowText);

    const uint32_t margin = m_marginBackground.Get();
    for (int32_t i = 0; i < kMarkerTintCount; ++i)
        m_markerTints[i].SetColor(MakeTint(margin, kMarkerMixColors[i]));
}

void CEditColorScheme::RefreshTints() {
    if (!m_followsSystemColors)
        return;
    const uint32_t margin = m_marginBackground.Get();
    for (int32_t i = 0; i < kMarkerTintCount; ++i)
        m_markerTints[i].SetColor(MakeTint(margin, kMarkerMixColors[i]));
}

uint32_t CEditColorScheme::GetTextColor(int32_t index, uint32_t textBackground) const {
    const uint32_t color = m_textColors[index].Get();
    // The syntax colours are picked for a light window; on a dark desktop they take their light
    // variants. A scheme of the user's own is drawn as it was set.
    return m_followsSystemColors ? GetReadableTextColor(color, textBackground) : color;
}

void CEditColorScheme::Resolve(SResolved& out) const {
    out.textBackground = m_textBackground.Get();
    for (int32_t i = 0; i < kEditColorCount; ++i)
        out.text[i] = GetTextColor(i, out.textBackground);
    for (int32_t i = 0; i < kMarkerTintCount; ++i)
        out.tints[i] = m_markerTints[i].Get();
    out.marginBackground = m_marginBackground.Get();
    out.selectionBackground = m_selectionBackground.Get();
    out.selectedNumberText = m_selectedNumberText.Get();
    out.focusSelectionBackground = m_focusSelectionBackground.Get();
}

void CEditColorScheme::BeginPaint() {
    Resolve(m_paintColors);
    m_painting = true;
}

void CEditColorScheme::EndPaint() {
    m_painting = false;
}

uint32_t CEditColorScheme::GetColor(int32_t index, bool selected, bool background,
                                    uint32_t markers) const {
    // Outside a paint each answer reads its own entry only.
    const auto pick = [this](uint32_t SResolved::*cached, const CEditColorEntry& entry) {
        return m_painting ? m_paintColors.*cached : entry.Get();
    };
    const auto text = [this](int32_t i) {
        if (i < 0 || i >= kEditColorCount)
            return 0u;
        return m_painting ? m_paintColors.text[i] : GetTextColor(i, m_textBackground.Get());
    };
    const auto selection = [&] {
        return m_hasFocus ? pick(&SResolved::focusSelectionBackground, m_focusSelectionBackground)
                          : pick(&SResolved::selectionBackground, m_selectionBackground);
    };
    if (index != kLineNumberColor) {
        if (background)
            return selected ? selection() : pick(&SResolved::textBackground, m_textBackground);
        return selected ? text(index) ^ 0xFFFFFF : text(index);
    }
    const bool focusedSelection = selected && m_hasFocus;
    if (!background) {
        return focusedSelection ? pick(&SResolved::selectedNumberText, m_selectedNumberText)
                                : text(kLineNumberColor);
    }
    if (focusedSelection)
        return selection();
    const int32_t marker = LowestMarker(markers);
    if (marker >= 0)
        return m_painting ? m_paintColors.tints[marker] : m_markerTints[marker].Get();
    return pick(&SResolved::marginBackground, m_marginBackground);
}

void CEditColorScheme::DrawMarker(IEditDrawing& drawing, const SEditRect& rect,
                                  uint32_t markers) const {
    uint32_t color = 0;
    if (markers & 2)
        color = MakeColorRef(255, 0, 0);
    else if (markers & 4)
        color = MakeColorRef(0, 255, 0);
    else if (markers & 8)
        color = MakeColorRef(0, 0, 255);
    else
        return;
    drawing.FillRect(rect.m_left + 1, rect.m_top + 4, rect.m_right - 3, rect.m_bottom - 4, color);
}

void CEditColorScheme::SetFont(int32_t pointSizeTenths) {
    // The face is a wish: fontconfig may answer with any font. Cells must line up, so a face
    // that is not fixed-pitch is replaced by the next wish and finally by the system's fixed
    // font.
    QFont font = MakeFixedFont(QStringLiteral("Courier New"), pointSizeTenths);
    if (!QFontInfo(font).fixedPitch())
        font = MakeFixedFont(QStringLiteral("Courier"), pointSizeTenths);
    if (!QFontInfo(font).fixedPitch()) {
        font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
        font.setPointSizeF(pointSizeTenths / 10.0);
    }
    m_font = std::make_unique<QFont>(font);
    const QFontMetrics metrics(*m_font);
    m_charHeight = metrics.height();
    m_lineHeight = m_charHeight;
    // The advance of one character: in a fixed-pitch font every cell is that wide, so runs
    // drawn at multiples of it line up with the cells.
    m_charWidth = std::max(1, metrics.horizontalAdvance(QLatin1Char('x')));
    m_caretWidth = std::max(1, m_charWidth / 6);
}

} // namespace tollaven
