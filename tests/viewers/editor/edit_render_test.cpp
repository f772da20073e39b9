/*
 * Checks how the text buffer draws its visible lines: text runs, line numbers, margin, selection
 * and the empty space around them. The fixture prepares a scheme and a two-line buffer, and
 * ColorVisibleLines takes its scroll position, sizes, selection and colours from that scheme. Most
 * checks send the output to a recording whose calls are compared one by one. Others paint into an
 * image and read the pixels, once using the recording as the reference. The last one asks the
 * syntax rules for a line's layout directly.
 */
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include "imaging/sys_color_pair.h"
#include "tests/viewers/editor/recording_edit_drawing.h"
#include "viewers/editor/edit_color_scheme.h"
#include "viewers/editor/edit_text_buffer.h"
#include "viewers/editor/painter_edit_drawing.h"
#include "viewers/editor/syntax_rules.h"

namespace tollaven {
namespace {

// The fixture does not set this colour or kNumbers; both are what the scheme holds after
// SetDefaults. The window is white, so the keyword blue is drawn as it is.
constexpr uint32_t kKeyword = MakeColorRef(0, 0, 255);
constexpr uint32_t kWhite = MakeColorRef(255, 255, 255);
constexpr uint32_t kBlack = 0;
constexpr uint32_t kHighlight = MakeColorRef(10, 20, 200);
constexpr uint32_t kHighlightText = MakeColorRef(240, 240, 241);
constexpr uint32_t kNumbers = MakeColorRef(200, 200, 200);
// The gap and after-text colours differ from the white window, so a fill of the wrong area shows
// up.
constexpr uint32_t kGap = MakeColorRef(90, 91, 92);
constexpr uint32_t kAfterText = MakeColorRef(30, 31, 32);

// The part of a recorded text call that the tests compare. x is the left edge in pixels, while
// cells counts character cells, which can be fewer than the bytes in text.
struct SRun {
    std::string text;
    int32_t x;
    int32_t cells;
    uint32_t textColor;
    uint32_t backColor;

    bool operator==(const SRun&) const = default;
};

// Lets a failed comparison print its runs. Colours come out in hex with blue first, so the keyword
// colour reads ff0000; std::dec then restores decimal for whatever is printed next.
std::ostream& operator<<(std::ostream& out, const SRun& run) {
    return out << "{\"" << run.text << "\", x " << run.x << ", " << run.cells << " cells, "
               << std::hex << run.textColor << " on " << run.backColor << std::dec << "}";
}

class EditRender : public testing::Test {
protected:
    EditRender() {
        SetSysColor(kSysColorWindow, kWhite);
        SetSysColor(kSysColorWindowText, kBlack);
        SetSysColor(kSysColorHighlight, kHighlight);
        SetSysColor(kSysColorHighlightText, kHighlightText);
        // The scheme member was constructed before this body ran, so its defaults are set again
        // now that the test's system colours are in place. The two colours below come after this
        // call so that they are the ones that last.
        m_scheme.SetDefaults();
        m_scheme.m_marginGap.SetColor(kGap);
        m_scheme.m_afterTextBackground.SetColor(kAfterText);
        m_scheme.m_visibleRows = 5;
        m_scheme.m_visibleColumns = 20;
        m_scheme.m_marginWidth = 4;
        m_scheme.m_hasFocus = true;
        m_cw = m_scheme.GetCharWidth();
        m_lh = m_scheme.GetLineHeight();
        // The client area is 40 cells wide and 3 pixels taller than its five rows. That leftover
        // strip belongs to no row but still has to be filled.
        m_scheme.m_clientRect = {0, 0, 40 * m_cw, 5 * m_lh + 3};
        m_buffer.SetSyntaxRules(new CSyntaxRules(3), true);
        m_buffer.SetText("int x;\r\nab");
    }
    ~EditRender() override { ResetSysColors(); }

    // The text runs of the row at `top`.
    std::vector<SRun> RunsAt(const CRecordingEditDrawing& drawing, int32_t top) const {
        // Runs keep the order in which they were drawn, so the comparisons also fix the
        // left-to-right order.
        std::vector<SRun> runs;
        for (const SDrawCall& call : drawing.Of(SDrawCall::kText)) {
            if (call.top == top)
                runs.push_back({call.text, call.left, call.cells, call.textColor, call.backColor});
        }
        return runs;
    }

    CEditColorScheme m_scheme;
    CEditTextBuffer m_buffer;
    // The cell size depends on the installed font, so expected positions are written as multiples
    // of these two values and not as fixed pixels.
    int32_t m_cw = 0;
    int32_t m_lh = 0;
};

TEST_F(EditRender, RowsAreDrawnAsRunsBesideNumberedMargin) {
    CRecordingEditDrawing drawing;
    m_buffer.ColorVisibleLines(drawing, m_scheme, 0, 0, true);
    // Text starts after the four margin cells. The trailing blank in the expected " x; " is the
    // line-end cell.
    const int32_t text = 4 * m_cw;
    EXPECT_EQ(RunsAt(drawing, 0),
              (std::vector<SRun>{{"int", text, 3, kKeyword, kWhite},
                                 {" x; ", text + 3 * m_cw, 4, kBlack, kWhite}}));
    EXPECT_EQ(RunsAt(drawing, m_lh), (std::vector<SRun>{{"ab", text, 2, kBlack, kWhite}}));

    const std::vector<SDrawCall> numbers = drawing.Of(SDrawCall::kNumber);
    ASSERT_EQ(numbers.size(), 2u);
    EXPECT_EQ(numbers[1].text, "2");
    // The last of the four margin cells is the gap, so numbers end at cell 3.
    EXPECT_EQ(numbers[1].left, 3 * m_cw); // its right end
    EXPECT_EQ(numbers[1].top, m_lh);
    EXPECT_EQ(numbers[1].textColor, kNumbers);
    EXPECT_EQ(numbers[1].backColor, kWhite);

    // One line per row and one for the margin below the text, all at m * cw - cw / 2 - 1.
    const std::vector<SDrawCall> lines = drawing.Of(SDrawCall::kLine);
    ASSERT_EQ(lines.size(), 3u);
    for (const SDrawCall& line : lines) {
        // With a cell width of 8 this is 32 - 4 - 1 = 27, inside the gap cell that spans 24 to 32.
        EXPECT_EQ(line.left, 4 * m_cw - m_cw / 2 - 1);
        EXPECT_EQ(line.textColor, kNumbers);
    }
    EXPECT_EQ(lines[2].top, 2 * m_lh);
    EXPECT_EQ(lines[2].bottom, 5 * m_lh + 3);

    // Looks for one fill with exactly these edges and colour; the same area covered by two smaller
    // fills does not count.
    const auto hasFill = [&](int32_t left, int32_t top, int32_t right, int32_t bottom,
                             uint32_t color) {
        for (const SDrawCall& fill : drawing.Of(SDrawCall::kFill)) {
            if (fill.left == left && fill.top == top && fill.right == right &&
                fill.bottom == bottom && fill.backColor == color)
                return true;
        }
        return false;
    };
    // The one-digit number fills cell 2, which leaves cells 0 and 1 to be cleared.
    EXPECT_TRUE(hasFill(0, 0, 2 * m_cw, m_lh, kWhite)) << "cells left of the number";
    EXPECT_TRUE(hasFill(3 * m_cw, 0, 4 * m_cw, m_lh, kGap)) << "gap cell";
    EXPECT_TRUE(hasFill(text + 7 * m_cw, 0, 40 * m_cw, m_lh, kAfterText)) << "after the text";
    EXPECT_TRUE(hasFill(text, 2 * m_lh, 40 * m_cw, 5 * m_lh + 3, kAfterText)) << "below the text";
    EXPECT_TRUE(hasFill(0, 2 * m_lh, 3 * m_cw, 5 * m_lh + 3, kWhite)) << "margin below the text";
    EXPECT_TRUE(hasFill(3 * m_cw, 2 * m_lh, 4 * m_cw, 5 * m_lh + 3, kGap)) << "gap below";

    EXPECT_EQ(drawing.m_calls.front().kind, SDrawCall::kSave);
    // The font is set after the save, so the closing restore undoes it for the caller.
    EXPECT_EQ(drawing.m_calls[1].kind, SDrawCall::kFont);
    EXPECT_EQ(drawing.m_calls.back().kind, SDrawCall::kRestore);
}

TEST_F(EditRender, SelectedCellsAndNumbersTakeTheSelectionColours) {
    const int32_t text = 4 * m_cw;
    // Selected text is drawn with its colour bits flipped, which makes blue yellow and black
    // white. Selected line numbers use the highlight text colour instead.
    const uint32_t selectedKeyword = kKeyword ^ 0xFFFFFF;
    const uint32_t selectedPlain = kBlack ^ 0xFFFFFF;
    struct SSelectionCase {
        SEditSelection selection;
        std::vector<SRun> row0;
        std::vector<SRun> row1;
        bool number2Selected;
    };
    const SSelectionCase cases[] = {
        {{1, 0, 1, 2},
         {{"in", text, 2, kKeyword, kWhite},
          {"t", text + 2 * m_cw, 1, selectedKeyword, kHighlight},
          {" x; ", text + 3 * m_cw, 4, selectedPlain, kHighlight}},
         {{"a", text, 1, selectedPlain, kHighlight}, {"b", text + m_cw, 1, kBlack, kWhite}},
         true},
        // A selection that ends at column 0 of a line leaves that line's number alone.
        {{0, 1, 6, 0},
         {{"int", text, 3, kKeyword, kWhite},
          {" x;", text + 3 * m_cw, 3, kBlack, kWhite},
          {" ", text + 6 * m_cw, 1, selectedPlain, kHighlight}},
         {{"ab", text, 2, kBlack, kWhite}},
         false},
    };
    for (const SSelectionCase& c : cases) {
        m_scheme.m_selection = c.selection;
        CRecordingEditDrawing drawing;
        m_buffer.ColorVisibleLines(drawing, m_scheme, 0, 0, true);
        EXPECT_EQ(RunsAt(drawing, 0), c.row0);
        EXPECT_EQ(RunsAt(drawing, m_lh), c.row1);
        const std::vector<SDrawCall> numbers = drawing.Of(SDrawCall::kNumber);
        ASSERT_EQ(numbers.size(), 2u);
        EXPECT_EQ(numbers[0].backColor, kHighlight);
        EXPECT_EQ(numbers[0].textColor, kHighlightText);
        EXPECT_EQ(numbers[1].backColor, c.number2Selected ? kHighlight : kWhite);
    }
}

TEST_F(EditRender, ScrolledViewsDrawOnlyTheVisibleCells) {
    // The tab fills columns 0 to 3, "a" and "b" take 4 and 5, the three-byte euro sign takes 6,
    // the stray byte 7 and the line end 8.
    m_buffer.SetText("\tab\xe2\x82\xac\xff\r\nx\r\ny");
    m_scheme.m_firstVisibleColumn = 2;
    m_scheme.m_visibleColumns = 4;
    m_scheme.m_firstVisibleLine = 1;
    m_scheme.m_visibleRows = 1;
    // Without a margin no numbers are drawn and text starts at x 0.
    m_scheme.m_marginWidth = 0;
    CRecordingEditDrawing drawing;
    m_buffer.ColorVisibleLines(drawing, m_scheme, 0, 0, true);
    EXPECT_EQ(RunsAt(drawing, 0), (std::vector<SRun>{}));
    // Only line 1 is visible: "x" lies left of column 2 and its line-end cell at column 1 too.
    EXPECT_TRUE(drawing.Of(SDrawCall::kNumber).empty());

    m_scheme.m_firstVisibleLine = 0;
    CRecordingEditDrawing first;
    m_buffer.ColorVisibleLines(first, m_scheme, 0, 0, true);
    // Columns 2 to 5 of the tab, "a", "b", the euro sign and the stray byte shown as "ÿ".
    EXPECT_EQ(RunsAt(first, 0), (std::vector<SRun>{{"  ab", 0, 4, kBlack, kWhite}}));
    // Columns 5 to 8 are now visible: "b", the euro sign, the stray byte and the line-end blank.
    m_scheme.m_firstVisibleColumn = 5;
    CRecordingEditDrawing shifted;
    m_buffer.ColorVisibleLines(shifted, m_scheme, 0, 0, true);
    EXPECT_EQ(RunsAt(shifted, 0),
              (std::vector<SRun>{{"b\xe2\x82\xac\xc3\xbf ", 0, 4, kBlack, kWhite}}));
}

// The painter draws what the recording shows: each run's cells on its background with glyphs
// on them, the gap cell and the margin line.
TEST_F(EditRender, PainterDrawsTheRecordedRuns) {
    m_scheme.m_selection = {0, 0, 1, 5};
    CRecordingEditDrawing recording;
    m_buffer.ColorVisibleLines(recording, m_scheme, 0, 0, true);

    QImage image(40 * m_cw, 5 * m_lh + 3, QImage::Format_RGB32);
    // Magenta is none of the expected colours, so a pixel that was never painted fails the checks.
    image.fill(Qt::magenta);
    {
        // The block ends the painter before the image is read.
        QPainter painter(&image);
        CPainterEditDrawing drawing(painter);
        m_buffer.ColorVisibleLines(drawing, m_scheme, 0, 0, true);
    }
    // Qt keeps red in the high byte, so the channels are repacked to compare with the recorded
    // colours.
    const auto pixel = [&](int32_t x, int32_t y) {
        const QRgb rgb = image.pixel(x, y);
        return MakeColorRef(uint32_t(qRed(rgb)), uint32_t(qGreen(rgb)), uint32_t(qBlue(rgb)));
    };
    const std::vector<SDrawCall> runs = recording.Of(SDrawCall::kText);
    ASSERT_FALSE(runs.empty());
    for (const SDrawCall& run : runs) {
        EXPECT_EQ(pixel(run.left, run.top), run.backColor) << run.text;
        // The right edge is exclusive, so the last pixel of the run is one to the left of it.
        EXPECT_EQ(pixel(run.right - 1, run.top), run.backColor) << run.text;
        bool glyph = false;
        for (int32_t y = run.top; y < run.bottom && !glyph; ++y) {
            for (int32_t x = run.left; x < run.right && !glyph; ++x)
                glyph = pixel(x, y) != run.backColor;
        }
        // A run must show some pixel off its background exactly when it holds a character other
        // than a blank.
        EXPECT_EQ(glyph, run.text.find_first_not_of(' ') != std::string::npos) << run.text;
    }
    EXPECT_EQ(pixel(4 * m_cw - m_cw / 2 - 1, 1), kNumbers);
    EXPECT_EQ(pixel(3 * m_cw + 1, 1), kGap);
    EXPECT_EQ(pixel(39 * m_cw, 1), kAfterText);
    // The image is 5 rows and 3 pixels high, so this is its last pixel row, in the strip below the
    // fifth row.
    EXPECT_EQ(pixel(39 * m_cw, 5 * m_lh + 2), kAfterText);
}

// A control byte is a character of one cell to the buffer, so the painter leaves it its cell:
// what follows it stays in the column the caret and the mouse take it to be in. The letters are
// drawn as they are with blanks in place of the control bytes.
TEST_F(EditRender, ControlBytesKeepTheirCellsWhenPainted) {
    // Replaces the buffer's text and paints it into an image one row high, which cuts off whatever
    // is drawn below the first line.
    const auto paint = [&](std::string_view text) {
        m_buffer.SetText(text);
        QImage image(40 * m_cw, m_lh, QImage::Format_RGB32);
        image.fill(Qt::magenta);
        QPainter painter(&image);
        CPainterEditDrawing drawing(painter);
        m_buffer.ColorVisibleLines(drawing, m_scheme, 0, 0, true);
        return image;
    };
    const QImage blanks = paint("A B C D");
    // The literals are split because a hex escape takes in every hex digit after it: "\x0cB" would
    // read the B as part of the number.
    const struct {
        const char* name;
        std::string text;
    } cases[] = {
        {"form feed, escape, start of heading", "A\x0c"
                                                "B\x1b"
                                                "C\x01"
                                                "D"},
        {"delete and a unit separator", "A\x7f"
                                        "B\x1f"
                                        "C\x7f"
                                        "D"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QImage image = paint(c.text);
        // The letters stand in columns 0, 2, 4 and 6. The cells of the control bytes between them
        // are not compared.
        for (int32_t column = 0; column < 7; column += 2) {
            const int32_t left = (m_scheme.m_marginWidth + column) * m_cw;
            // Compares whole cells pixel by pixel, so a letter moved by even one pixel fails.
            EXPECT_EQ(image.copy(left, 0, m_cw, m_lh), blanks.copy(left, 0, m_cw, m_lh))
                << "the letter of column " << column;
        }
    }
}

TEST_F(EditRender, PlainLayoutMergesCellsOfEqualColours) {
    m_scheme.m_selection = {0, 0, 2, 4};
    CSyntaxRules rules(3);
    std::vector<SEditRun> runs;
    rules.LayoutLine(m_buffer, m_scheme, 0, runs);
    // Three runs mean that "t" and the blank after it share one; a keyword colour on "int" would
    // have parted them and made four.
    ASSERT_EQ(runs.size(), 3u);
    EXPECT_EQ(runs[0].m_cells, 2);
    EXPECT_EQ(runs[1].m_startColumn, 2);
    EXPECT_EQ(runs[1].m_backColor, kHighlight);
    EXPECT_EQ(runs[2].m_cells, 3); // "x;" and the line end
}

} // namespace
} // namespace tollaven
