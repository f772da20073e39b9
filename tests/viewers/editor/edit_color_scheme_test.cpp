/*
 * Checks the colours, marker squares and font metrics that CEditColorScheme supplies for drawing
 * the editor. The fixture puts known values into the shared system colours. Each test then builds
 * its own scheme, changes the scheme's public fields or the system colours, and compares what the
 * scheme answers or draws. RefreshTints recomputes the marker tints from the margin colour, while
 * BeginPaint and EndPaint bracket a span in which system colour changes must not show.
 */
#include <gtest/gtest.h>

#include <QFontInfo>
#include <QFontMetricsF>
#include <array>

#include "imaging/sys_color_pair.h"
#include "tests/viewers/editor/recording_edit_drawing.h"
#include "viewers/editor/edit_color_scheme.h"
#include "viewers/editor/readable_color.h"

namespace tollaven {
namespace {

// No two of these five colours are equal, so an answer taken from the wrong system colour cannot
// pass by chance.
constexpr uint32_t kWindow = MakeColorRef(250, 251, 252);
constexpr uint32_t kWindowText = MakeColorRef(1, 2, 3);
constexpr uint32_t kHighlight = MakeColorRef(10, 20, 200);
constexpr uint32_t kHighlightText = MakeColorRef(240, 240, 241);
constexpr uint32_t kButtonFace = MakeColorRef(190, 191, 192);

class EditColorScheme : public testing::Test {
protected:
    // Runs before the test body builds its scheme, so the scheme sees these colours from the
    // start.
    EditColorScheme() {
        SetSysColor(kSysColorWindow, kWindow);
        SetSysColor(kSysColorWindowText, kWindowText);
        SetSysColor(kSysColorHighlight, kHighlight);
        SetSysColor(kSysColorHighlightText, kHighlightText);
        SetSysColor(kSysColorButtonFace, kButtonFace);
    }
    // The system colours outlive the fixture, so they are put back for whatever test runs next.
    ~EditColorScheme() override { ResetSysColors(); }
};

TEST_F(EditColorScheme, MarkerTintsTakeNineTenthsOfTheMargin) {
    CEditColorScheme scheme;
    scheme.m_marginBackground.SetColor(MakeColorRef(200, 200, 200));
    scheme.RefreshTints();
    // Nine tenths of 200 is 180, and a raised channel stands 25 higher at 205. The tints raise
    // green, red, blue, and green with blue, in that order.
    const uint32_t expected[] = {MakeColorRef(180, 205, 180), MakeColorRef(205, 180, 180),
                                 MakeColorRef(180, 180, 205), MakeColorRef(180, 205, 205)};
    for (int i = 0; i < kMarkerTintCount; ++i)
        EXPECT_EQ(scheme.m_markerTints[i].Get(), expected[i]) << i;

    // A scheme that does not follow the system keeps its tints.
    scheme.m_followsSystemColors = false;
    // Nine tenths of a black margin is 0, so a recomputed first tint could not still have 180 in
    // its red channel.
    scheme.m_marginBackground.SetColor(0);
    scheme.RefreshTints();
    EXPECT_EQ(scheme.m_markerTints[0].Get(), expected[0]);
}

// One GetColor call with its answer. The focus flag is not an argument: the loop stores it in the
// scheme before the call.
struct SColorCase {
    int32_t index;
    bool selected;
    bool background;
    uint32_t markers;
    bool focus;
    uint32_t expected;
};

TEST_F(EditColorScheme, GetColorAnswersEachIndexSelectedOrNot) {
    CEditColorScheme scheme;
    // The names follow the marker bits, not the array positions: bit 1 uses tint 0 and bit 4 uses
    // tint 2. Mask 12 is 8 and 4, so it must answer tint 2.
    const uint32_t tint1 = scheme.m_markerTints[0].Get();
    const uint32_t tint4 = scheme.m_markerTints[2].Get();
    // Selected keyword text has its bits flipped, 0,0,255 becoming 255,255,0. Index 10 differs:
    // selected, it takes the highlight text colour with focus and keeps its grey without. A
    // selected background is the highlight colour with focus and the button face without, and a
    // marker tint overrides it.
    const SColorCase cases[] = {
        {5, true, false, 0, true, MakeColorRef(255, 255, 0)}, // keyword, inverted
        {5, false, false, 0, true, MakeColorRef(0, 0, 255)},
        {0, false, false, 0, false, kWindowText},
        {3, false, true, 0, true, kWindow},
        {3, true, true, 0, true, kHighlight},
        {3, true, true, 0, false, kButtonFace},
        {10, false, false, 0, true, MakeColorRef(200, 200, 200)},
        {10, true, false, 0, true, kHighlightText},
        {10, true, false, 0, false, MakeColorRef(200, 200, 200)},
        {10, true, true, 0, true, kHighlight},
        {10, false, true, 0, true, kWindow},
        {10, false, true, 3, true, tint1}, // the lowest bit wins
        {10, false, true, 12, true, tint4},
        {10, true, true, 1, false, tint1},
        {17, false, false, 0, true, 0},
    };
    for (const SColorCase& c : cases) {
        scheme.m_hasFocus = c.focus;
        EXPECT_EQ(scheme.GetColor(c.index, c.selected, c.background, c.markers), c.expected)
            << c.index << (c.selected ? " selected" : "") << (c.background ? " background" : "")
            << " markers " << c.markers << (c.focus ? " focus" : "");
    }
}

TEST_F(EditColorScheme, ColoursStayFixedForOnePaint) {
    CEditColorScheme scheme;
    // With focus the selected background is the highlight colour, the one changed in mid-paint
    // below; without it the answer would be the button face.
    scheme.m_hasFocus = true;
    scheme.BeginPaint();
    SetSysColor(kSysColorHighlight, MakeColorRef(1, 1, 1));
    EXPECT_EQ(scheme.GetColor(0, true, true, 0), kHighlight);
    scheme.EndPaint();
    EXPECT_EQ(scheme.GetColor(0, true, true, 0), MakeColorRef(1, 1, 1));
}

// On a dark window colour every syntax colour stands out from the background, in a light
// variant of its own where the colour picked for white would not; on a light one, and in a
// scheme of the user's own, each is drawn as set.
TEST_F(EditColorScheme, SyntaxColoursTakeLightVariantsOnADarkWindow) {
    CEditColorScheme scheme;
    std::array<uint32_t, kEditColorCount> light{};
    // The reference values must be read while the fixture's light window colour is still set.
    for (int32_t i = 0; i < kEditColorCount; ++i)
        light[i] = scheme.GetColor(i, false, false, 0);
    EXPECT_EQ(light[5], MakeColorRef(0, 0, 255)) << "the keywords' own blue on white";

    SetSysColor(kSysColorWindow, MakeColorRef(30, 30, 32));
    SetSysColor(kSysColorWindowText, MakeColorRef(220, 220, 220));
    // The contrast must hold both for colours looked up directly and for those fixed by
    // BeginPaint.
    for (const bool painting : {false, true}) {
        if (painting)
            scheme.BeginPaint();
        for (int32_t i = 1; i <= 16; ++i) {
            const uint32_t color = scheme.GetColor(i, false, false, 0);
            const uint32_t background = scheme.GetColor(i, false, true, 0);
            EXPECT_GE(GetContrastRatio(color, background), kMinTextContrast)
                << i << (painting ? " in a paint" : "");
        }
        if (painting)
            scheme.EndPaint();
    }
    const uint32_t keyword = scheme.GetColor(5, false, false, 0);
    EXPECT_NE(keyword, light[5]);
    // Red is in the low byte and blue in bits 16 to 23, so this asks for more blue than red.
    EXPECT_GT(keyword >> 16 & 0xFF, keyword & 0xFF) << "still blue";
    EXPECT_EQ(scheme.GetColor(10, false, false, 0), light[10]) << "light enough already";

    // The window is still dark here, so getting the plain blue back shows that this flag alone
    // switches the light variants off.
    scheme.m_followsSystemColors = false;
    EXPECT_EQ(scheme.GetColor(5, false, false, 0), light[5]);
}

TEST_F(EditColorScheme, MarkersFillTheShrunkRectangle) {
    CEditColorScheme scheme;
    // Mask 6 is 2 and 4, and the lower bit decides, so it is red like mask 2.
    const std::pair<uint32_t, uint32_t> cases[] = {
        {2, MakeColorRef(255, 0, 0)},
        {6, MakeColorRef(255, 0, 0)},
        {4, MakeColorRef(0, 255, 0)},
        {8, MakeColorRef(0, 0, 255)},
    };
    for (const auto& [markers, color] : cases) {
        CRecordingEditDrawing drawing;
        // The square is inset by 1 on the left, 3 on the right and 4 at top and bottom: 10 to 30
        // becomes 11 to 27, and 20 to 40 becomes 24 to 36.
        scheme.DrawMarker(drawing, {10, 20, 30, 40}, markers);
        ASSERT_EQ(drawing.m_calls.size(), 1u) << markers;
        const SDrawCall& fill = drawing.m_calls[0];
        EXPECT_EQ(fill.backColor, color) << markers;
        EXPECT_EQ(fill.left, 11);
        EXPECT_EQ(fill.top, 24);
        EXPECT_EQ(fill.right, 27);
        EXPECT_EQ(fill.bottom, 36);
    }
    CRecordingEditDrawing none;
    // Bit 1 tints the margin background but has no square.
    scheme.DrawMarker(none, {10, 20, 30, 40}, 1);
    EXPECT_TRUE(none.m_calls.empty());
}

TEST_F(EditColorScheme, FontIsFixedPitchWithMetricsWhateverFaceIsInstalled) {
    CEditColorScheme scheme;
    for (int32_t tenths : {100, 80, 240}) {
        scheme.SetFont(tenths);
        EXPECT_TRUE(QFontInfo(scheme.GetFont()).fixedPitch()) << tenths;
        EXPECT_GT(scheme.GetCharHeight(), 0);
        EXPECT_EQ(scheme.GetLineHeight(), scheme.GetCharHeight());
        EXPECT_GT(scheme.GetCharWidth(), 0);
        // A sixth of the cell, rounded down: a width of 13 gives 2, and a width below 6 would give
        // 0 without the minimum of 1.
        EXPECT_EQ(scheme.GetCaretWidth(), std::max(1, scheme.GetCharWidth() / 6));
        // A run of text drawn in one piece ends exactly where its last cell does.
        const QFontMetricsF metrics(scheme.GetFont());
        // The comparison is exact because a fraction lost per cell adds up: an advance of 7.2 in
        // cells of 7 would be a whole pixel off after five characters.
        EXPECT_EQ(metrics.horizontalAdvance(QStringLiteral("file.")), 5.0 * scheme.GetCharWidth())
            << tenths;
    }
    scheme.SetFont(80);
    const int32_t small = scheme.GetCharHeight();
    scheme.SetFont(240);
    EXPECT_GT(scheme.GetCharHeight(), small);
}

} // namespace
} // namespace tollaven
