// The editor view's logic without a widget: the margin, scrolling, the key table, the edit
// commands with a fake clipboard, the recolouring wait on a hand-moved clock, following a log and
// the printed page count.

#include <gtest/gtest.h>

#include <atomic>
#include <optional>
#include <string>
#include <vector>

#include "core/log/log.h"
#include "core/tasks/clock_source.h"
#include "core/tasks/delayed_message_service.h"
#include "platform/kernel/window_handle.h"
#include "tests/support/wait_until.h"
#include "tests/viewers/support/fake_edit_clipboard.h"
#include "tests/viewers/support/manual_clock.h"
#include "viewers/editor/edit_color_scheme.h"
#include "viewers/editor/edit_log_follower.h"
#include "viewers/editor/edit_print_job.h"
#include "viewers/editor/edit_recolour.h"
#include "viewers/editor/edit_text_buffer.h"
#include "viewers/editor/edit_view_model.h"
#include "viewers/editor/syntax_rules.h"

namespace tollaven {
namespace {

// Stands in for the widget: it keeps the line ranges to redraw in the order they arrive and counts
// text changes, so tests can check what the model reported. Scroll bar updates are ignored, since
// tests ask the model for the bar states directly.
class CRecordingHost : public IEditViewHost {
public:
    void InvalidateLines(int32_t first, int32_t last) override {
        invalidated.push_back({first, last});
    }
    void UpdateScrollBars() override {}
    void OnTextChanged() override { ++textChanges; }
    // Recolouring requests go nowhere until a test sets both pointers. Then they reach a real
    // scheduler with the current line count, as a view with syntax rules would pass it on.
    void ScheduleRecolour() override {
        if (recolour != nullptr && buffer != nullptr)
            recolour->Schedule(buffer->GetLineCount(), true);
    }

    std::vector<std::pair<int32_t, int32_t>> invalidated;
    int textChanges = 0;
    CRecolourScheduler* recolour = nullptr;
    CEditTextBuffer* buffer = nullptr;
};

class EditViewModel : public ::testing::Test {
protected:
    // A view of `rows` rows and `columns` columns (the margin included) over the text.
    void Show(std::string_view text, int32_t rows = 10, int32_t columns = 40) {
        m_buffer.SetText(text);
        m_buffer.EnableUndo(true);
        m_model.SetBuffer(&m_buffer);
        m_model.SetClipboard(&m_clipboard);
        // The client size is in pixels. Computing it from the scheme's cell size keeps the number
        // of rows and columns fixed whatever the font measures.
        m_model.SetClientSize(columns * m_scheme.GetCharWidth(), rows * m_scheme.GetLineHeight());
    }
    void Select(int32_t anchorLine, int32_t anchorColumn, int32_t caretLine, int32_t caretColumn) {
        // The selection stores both lines first and then both columns, so the arguments change
        // places here. The start is the anchor and the end is the caret, and the anchor may lie
        // behind the caret. The model is not told, so nothing is scrolled or redrawn.
        m_scheme.m_selection = {anchorLine, caretLine, anchorColumn, caretColumn};
    }

    CEditColorScheme m_scheme;
    CRecordingHost m_host;
    CEditTextBuffer m_buffer;
    CFakeEditClipboard m_clipboard;
    // Must stay below m_scheme and m_host: members are built in the order of declaration, and the
    // model takes both in its constructor.
    CEditViewModel m_model{m_scheme, m_host};
};

// Every line ends in CR LF, so the buffer shows one more, empty line than the count. Tests that
// need exactly n lines add their own last line to LinesOf(n - 1).
std::string LinesOf(int32_t count) {
    std::string text;
    for (int32_t line = 0; line < count; ++line)
        text += "int x" + std::to_string(line) + " = 0; // note\r\n";
    return text;
}

TEST(EditViewLayout, MarginWidthGrowsWithTheLineCount) {
    // The width is the number of digits plus two, so 99 lines give 4 and 100 give 5. It stops
    // growing at 8, which is why 5000000 lines get no more than 100000. Without line numbers it is
    // 0.
    const struct {
        int32_t lines;
        bool shown;
        int32_t width;
    } cases[] = {{1, true, 3},      {9, true, 3},       {10, true, 4},     {99, true, 4},
                 {100, true, 5},    {9999, true, 6},    {10000, true, 7},  {99999, true, 7},
                 {100000, true, 8}, {5000000, true, 8}, {100000, false, 0}};
    for (const auto& c : cases)
        EXPECT_EQ(GetLineNumberWidth(c.lines, c.shown), c.width) << c.lines << " lines";
}

TEST_F(EditViewModel, ScrollBarsMapRangeAndPageOntoTheBar) {
    struct SCase {
        int32_t lines;
        bool shown;
        SScrollBarState vertical;
    };
    // The maximum is the line count plus one minus the rows: 100 + 1 - 10 = 91.
    const SCase cases[] = {
        // 100 lines in 10 rows: the bar reaches line 91, so the last line shows above the
        // partly visible bottom row.
        {100, true, {true, true, 91, 10, 0}},
        // Nothing to scroll: shown, but disabled.
        {5, true, {true, false, 0, 10, 0}},
        {5, false, {}},
    };
    for (const SCase& c : cases) {
        Show(LinesOf(c.lines - 1) + "end");
        m_model.m_textShown = c.shown;
        EXPECT_EQ(m_model.GetVerticalBar(), c.vertical) << c.lines << " lines";
        EXPECT_EQ(m_model.GetHorizontalBar().visible, c.shown);
    }
}

TEST_F(EditViewModel, ScrollPositionIsClampedAndSetsTheAtEndFlag) {
    Show(LinesOf(99) + "end");
    // Far too large a line is cut to the same 91 that the vertical bar has as its maximum, and
    // reaching it sets the flag; scrolling away clears it again.
    m_model.SetFirstVisible(1000000, 0);
    EXPECT_EQ(m_scheme.m_firstVisibleLine, 91);
    EXPECT_TRUE(m_model.m_atEnd);
    m_model.SetFirstVisible(-5, 500);
    EXPECT_EQ(m_scheme.m_firstVisibleLine, 0);
    EXPECT_FALSE(m_model.m_atEnd);
    // The widest line has 20 columns: the view cannot scroll right of it.
    EXPECT_EQ(m_scheme.m_firstVisibleColumn, 0);
}

// The margin's columns show no text: scrolled as far right as the bar and the keys go, the
// longest line's end is in view, and the bar's page is the columns of text.
TEST_F(EditViewModel, TheLongestLinesEndScrollsIntoViewBesideTheMargin) {
    // The view is 40 columns wide in total. Five lines need a margin of three columns and 150
    // lines one of five, which leaves 37 and 35 for text.
    const struct {
        const char* name;
        int32_t lines;
        bool numbers;
        int32_t textColumns;
    } cases[] = {
        {"no margin", 5, false, 40},
        {"a margin of three columns", 5, true, 37},
        {"a margin of five columns", 150, true, 35},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        m_model.m_showLineNumbers = c.numbers;
        Show(LinesOf(c.lines - 1) + std::string(100, 'w'), 10, 40);
        const int32_t last = c.lines - 1;
        ASSERT_EQ(m_buffer.GetWidestLine(), 100);
        const SScrollBarState bar = m_model.GetHorizontalBar();
        EXPECT_EQ(bar.page, c.textColumns);
        // Two columns are added to the widest line. With 37 text columns the maximum is 65, and
        // columns 65 to 101 are then in view, so the caret behind the last character, at column
        // 100, still shows.
        EXPECT_EQ(bar.maximum, 100 + 2 - c.textColumns);

        m_model.SetFirstVisible(last, 1000);
        EXPECT_EQ(m_scheme.m_firstVisibleColumn, bar.maximum);
        m_model.SetCaret(last, 100, true, true, false);
        int32_t x = 0;
        int32_t y = 0;
        EXPECT_TRUE(m_model.GetCaretPoint(x, y)) << "the caret at the end of the line";

        // End from the line's start scrolls there as well, and no further.
        m_model.SetFirstVisible(last, 0);
        m_model.SetCaret(last, 0, true, true, true);
        m_model.HandleKey(kEditKeyEnd, 0);
        EXPECT_EQ(m_scheme.m_firstVisibleColumn, bar.maximum);
        EXPECT_TRUE(m_model.GetCaretPoint(x, y)) << "after End";
    }
}

TEST_F(EditViewModel, WheelScrollsThreeLinesOrFourColumnsANotch) {
    Show(LinesOf(99) + std::string(200, 'w'));
    // A negative turn scrolls down, or right with shift. Half a notch is one and a half lines, of
    // which only the whole line is scrolled.
    const struct {
        double notches;
        bool shift;
        int32_t line;
        int32_t column;
    } cases[] = {{-1, false, 13, 10}, {1, false, 7, 10},   {-2, false, 16, 10},
                 {-1, true, 10, 14},  {0.5, false, 9, 10}, {1, true, 10, 6}};
    for (const auto& c : cases) {
        // Starting at 10 in both directions leaves room to scroll either way without being
        // clamped. The model is the same for all cases and keeps parts of a line, so a case added
        // behind the half notch could start with a remainder.
        m_scheme.m_firstVisibleLine = 10;
        m_scheme.m_firstVisibleColumn = 10;
        m_model.Wheel(c.notches, c.shift);
        EXPECT_EQ(m_scheme.m_firstVisibleLine, c.line) << c.notches << (c.shift ? " shift" : "");
        EXPECT_EQ(m_scheme.m_firstVisibleColumn, c.column) << c.notches;
    }
}

// Fine wheels and touchpads turn by parts of a notch: the parts add up to whole lines and
// columns, and a turn the other way starts afresh.
TEST_F(EditViewModel, PartsOfANotchAddUp) {
    Show(LinesOf(99) + std::string(200, 'w'));
    const struct {
        const char* name;
        std::vector<double> notches;
        bool sideways;
        int32_t line;
        int32_t column;
    } cases[] = {
        {"a third of a notch is a line", {-1.0 / 3}, false, 11, 10},
        {"three thirds are three lines", {-1.0 / 3, -1.0 / 3, -1.0 / 3}, false, 13, 10},
        {"eighths of a notch", std::vector<double>(8, -0.125), false, 13, 10},
        {"three eighths are one line", std::vector<double>(3, -0.125), false, 11, 10},
        {"up as well as down", std::vector<double>(4, 0.125), false, 9, 10},
        {"a turn back drops what was left", {-0.25, 0.25, 0.25}, false, 9, 10},
        {"quarters sideways are columns", std::vector<double>(3, -0.125), true, 10, 11},
        {"sideways left", std::vector<double>(4, 0.125), true, 10, 8},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The unfinished part of a notch is kept in the model, so each case needs a new one;
        // otherwise the rest of one case would shift the next.
        CEditViewModel model(m_scheme, m_host);
        model.SetBuffer(&m_buffer);
        m_scheme.m_firstVisibleLine = 10;
        m_scheme.m_firstVisibleColumn = 10;
        for (const double notches : c.notches)
            model.Wheel(notches, c.sideways);
        EXPECT_EQ(m_scheme.m_firstVisibleLine, c.line);
        EXPECT_EQ(m_scheme.m_firstVisibleColumn, c.column);
    }
}

// Modifiers default to none, so a case can name a bare key with {{kEditKeyLeft}}.
struct SKeyPress {
    EEditKey key;
    uint32_t modifiers = 0;
};

// The keys are pressed one after the other and only the state after the last is compared. Columns
// are screen columns, not byte indices: moving right over a tab goes from 0 to 4.
struct SKeyCase {
    const char* name;
    const char* text;
    SEditSelection before; // {anchor line, caret line, anchor column, caret column}
    std::vector<SKeyPress> keys;
    SEditSelection after;
    const char* textAfter; // null: unchanged
};

TEST_F(EditViewModel, KeyTableMovesTheCaretAndEdits) {
    const char* four = "abcdef\nabcdef\nabcdef\nabcdef";
    // Kept in a variable because the case stores only the pointer from c_str(); a temporary string
    // would be gone before the loop runs.
    const std::string thirty = LinesOf(30);
    // Some results worth knowing: going down from column 5 through the short line "ab" comes back
    // to 5, since the wanted column outlasts the clamped one. Page down in ten rows moves nine
    // lines, so one line stays in view. Upper-casing keeps the selection, so the command can be
    // repeated. For 0xC0 before 0xA0 0x80, lower-casing would give 0xE0 and with it a valid
    // three-byte character, so that byte stays while the 0xC0 before a blank changes.
    const SKeyCase cases[] = {
        {"left collapses to the start",
         four,
         {1, 3, 5, 2},
         {{kEditKeyLeft}},
         {1, 1, 5, 5},
         nullptr},
        {"right collapses to the end",
         four,
         {1, 3, 5, 2},
         {{kEditKeyRight}},
         {3, 3, 2, 2},
         nullptr},
        {"left on a reversed selection",
         four,
         {3, 1, 2, 5},
         {{kEditKeyLeft}},
         {1, 1, 5, 5},
         nullptr},
        {"right at a line end wraps",
         "ab\ncd",
         {0, 0, 2, 2},
         {{kEditKeyRight}},
         {1, 1, 0, 0},
         nullptr},
        {"left at the start stays",
         "ab\ncd",
         {0, 0, 0, 0},
         {{kEditKeyLeft}},
         {0, 0, 0, 0},
         nullptr},
        {"left at column 0 wraps back",
         "ab\ncd",
         {1, 1, 0, 0},
         {{kEditKeyLeft}},
         {0, 0, 2, 2},
         nullptr},
        {"shift extends",
         "abc",
         {0, 0, 0, 0},
         {{kEditKeyRight, kEditShift}, {kEditKeyRight, kEditShift}},
         {0, 0, 0, 2},
         nullptr},
        {"right over a tab", "\tx", {0, 0, 0, 0}, {{kEditKeyRight}}, {0, 0, 4, 4}, nullptr},
        {"down keeps the preferred column",
         "abcdef\nab\nabcdef",
         {0, 0, 5, 5},
         {{kEditKeyDown}, {kEditKeyDown}},
         {2, 2, 5, 5},
         nullptr},
        {"home and end", "abc\nde", {1, 1, 1, 1}, {{kEditKeyEnd}}, {1, 1, 2, 2}, nullptr},
        {"ctrl home", "abc\nde", {1, 1, 1, 1}, {{kEditKeyHome, kEditCtrl}}, {0, 0, 0, 0}, nullptr},
        {"ctrl shift end",
         "abc\nde",
         {0, 0, 1, 1},
         {{kEditKeyEnd, kEditCtrl | kEditShift}},
         {0, 1, 1, 2},
         nullptr},
        {"ctrl right by words",
         "one two",
         {0, 0, 0, 0},
         {{kEditKeyRight, kEditCtrl}},
         {0, 0, 4, 4},
         nullptr},
        {"alt left is swallowed",
         "abc",
         {0, 0, 2, 2},
         {{kEditKeyLeft, kEditAlt}},
         {0, 0, 2, 2},
         nullptr},
        {"page down", thirty.c_str(), {0, 0, 0, 0}, {{kEditKeyPageDown}}, {9, 9, 0, 0}, nullptr},
        {"ctrl a", "ab\ncd", {0, 0, 1, 1}, {{kEditKeyA, kEditCtrl}}, {0, 1, 0, 2}, nullptr},
        {"typing an enter", "abcd", {0, 0, 2, 2}, {{kEditKeyEnter}}, {1, 1, 0, 0}, "ab\r\ncd"},
        {"tab", "ab", {0, 0, 1, 1}, {{kEditKeyTab}}, {0, 0, 4, 4}, "a\tb"},
        {"backspace joins lines",
         "ab\ncd",
         {1, 1, 0, 0},
         {{kEditKeyBackspace}},
         {0, 0, 2, 2},
         "abcd"},
        {"delete joins lines", "ab\ncd", {0, 0, 2, 2}, {{kEditKeyDelete}}, {0, 0, 2, 2}, "abcd"},
        {"delete at the end does nothing",
         "ab",
         {0, 0, 2, 2},
         {{kEditKeyDelete}},
         {0, 0, 2, 2},
         nullptr},
        {"backspace removes the selection",
         "abcdef",
         {0, 0, 1, 4},
         {{kEditKeyBackspace}},
         {0, 0, 1, 1},
         "aef"},
        {"ctrl backspace removes a word",
         "one two",
         {0, 0, 7, 7},
         {{kEditKeyBackspace, kEditCtrl}},
         {0, 0, 4, 4},
         "one "},
        {"ctrl delete removes a word",
         "one two",
         {0, 0, 0, 0},
         {{kEditKeyDelete, kEditCtrl}},
         {0, 0, 0, 0},
         "two"},
        {"ctrl shift u upper-cases",
         "abc def",
         {0, 0, 0, 3},
         {{kEditKeyU, kEditCtrl | kEditShift}},
         {0, 0, 0, 3},
         "ABC def"},
        {"ctrl u lower-cases",
         "ABC DEF",
         {0, 0, 4, 7},
         {{kEditKeyU, kEditCtrl}},
         {0, 0, 4, 7},
         "ABC def"},
        // The bytes show as Latin-1 where they are no UTF-8, so their letters fold as well as
        // those written as UTF-8; no character changes its length.
        {"ctrl shift u upper-cases Latin-1 letters, stray bytes or UTF-8",
         "caf\xE9 \xC3\xA9t\xE9 \xFE",
         {0, 0, 0, 10},
         {{kEditKeyU, kEditCtrl | kEditShift}},
         {0, 0, 0, 10},
         "CAF\xC9 \xC3\x89T\xC9 \xDE"},
        {"ctrl u lower-cases Latin-1 letters",
         "\xC0\xC3\x80 \xDE\xC3\x9E",
         {0, 0, 0, 5},
         {{kEditKeyU, kEditCtrl}},
         {0, 0, 0, 5},
         "\xE0\xC3\xA0 \xFE\xC3\xBE"},
        {"sharp s, y with diaeresis and the signs between the letters stay",
         "\xDF\xFF\xD7\xF7\xC3\x9F\xC3\xBF\xC3\x97\xC3\xB7",
         {0, 0, 0, 8},
         {{kEditKeyU, kEditCtrl | kEditShift}, {kEditKeyU, kEditCtrl}},
         {0, 0, 0, 8},
         nullptr},
        // 0xE9 before 0x80 is two stray bytes; 0xC9 0x80 would be one character.
        {"a stray byte that would join the next one keeps its case",
         "x\xE9\x80",
         {0, 0, 0, 3},
         {{kEditKeyU, kEditCtrl | kEditShift}},
         {0, 0, 0, 3},
         "X\xE9\x80"},
        {"so does one that would join the bytes after the selection",
         "\xC0\xA0\x80\xC0 \xC0\xA0\x80",
         {0, 0, 0, 6},
         {{kEditKeyU, kEditCtrl}},
         {0, 0, 0, 6},
         "\xC0\xA0\x80\xE0 \xC0\xA0\x80"},
        {"undo and redo",
         "ab",
         {0, 0, 2, 2},
         {{kEditKeyEnter}, {kEditKeyZ, kEditCtrl}, {kEditKeyY, kEditCtrl}},
         {1, 1, 0, 0},
         "ab\r\n"},
    };
    for (const SKeyCase& c : cases) {
        SCOPED_TRACE(c.name);
        Show(c.text);
        m_scheme.m_selection = c.before;
        for (const SKeyPress& press : c.keys)
            EXPECT_TRUE(m_model.HandleKey(press.key, press.modifiers));
        // All four numbers are compared, not just the caret, so a case also fails when the anchor
        // is left behind after a collapse or is on the wrong side.
        const SEditSelection& after = m_model.GetSelection();
        EXPECT_EQ(after.m_startLine, c.after.m_startLine);
        EXPECT_EQ(after.m_endLine, c.after.m_endLine);
        EXPECT_EQ(after.m_startColumn, c.after.m_startColumn);
        EXPECT_EQ(after.m_endColumn, c.after.m_endColumn);
        EXPECT_EQ(m_buffer.GetAllText(), c.textAfter != nullptr ? c.textAfter : c.text);
    }
}

TEST_F(EditViewModel, KeysThatGoOnToTheWindow) {
    // False means that the key was not used and the caller may pass it on. Alt+Down is one of
    // these although Alt+Left is swallowed, and Ctrl+Alt+A does not count as Ctrl+A.
    Show("abc");
    EXPECT_FALSE(m_model.HandleKey(kEditKeyDown, kEditAlt));
    EXPECT_FALSE(m_model.HandleKey(kEditKeyOther, 0));
    EXPECT_FALSE(m_model.HandleKey(kEditKeyA, kEditCtrl | kEditAlt));
    // Without shown text even plain caret keys are left to the window.
    m_model.m_textShown = false;
    EXPECT_FALSE(m_model.HandleKey(kEditKeyLeft, 0));
}

TEST_F(EditViewModel, ClipboardCommands) {
    struct SCase {
        const char* name;
        // No value means that nothing is on the clipboard, which is different from an empty
        // string. Clipboard text from before must still be there after a refused paste.
        std::optional<std::string> clipboard;
        bool readOnly;
        SKeyPress key;
        const char* textAfter;
        std::optional<std::string> clipboardAfter;
    };
    // Each case starts with "one" selected in "one two". Read-only stops cut entirely: the text
    // stays and nothing is copied either. Copying still works there, also through Ctrl+Insert.
    const SCase cases[] = {
        {"ctrl v with an empty clipboard",
         std::nullopt,
         false,
         {kEditKeyV, kEditCtrl},
         "one two",
         std::nullopt},
        {"ctrl x when read-only",
         std::nullopt,
         true,
         {kEditKeyX, kEditCtrl},
         "one two",
         std::nullopt},
        {"ctrl v when read-only", "zz", true, {kEditKeyV, kEditCtrl}, "one two", "zz"},
        {"ctrl c", std::nullopt, false, {kEditKeyC, kEditCtrl}, "one two", "one"},
        {"ctrl insert copies", std::nullopt, true, {kEditKeyInsert, kEditCtrl}, "one two", "one"},
        {"ctrl x", std::nullopt, false, {kEditKeyX, kEditCtrl}, " two", "one"},
        {"ctrl v", "1\r\n2", false, {kEditKeyV, kEditCtrl}, "1\r\n2 two", "1\r\n2"},
        {"shift insert pastes", "x", false, {kEditKeyInsert, kEditShift}, "x two", "x"},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        Show("one two");
        Select(0, 0, 0, 3);
        m_clipboard.text = c.clipboard;
        m_model.m_readOnly = c.readOnly;
        // Read after Show, so that only the key counts. The host lives through all the cases and
        // its counter is never reset, hence the comparison with an earlier value.
        const int changesBefore = m_host.textChanges;
        m_model.HandleKey(c.key.key, c.key.modifiers);
        EXPECT_EQ(m_buffer.GetAllText(), c.textAfter);
        EXPECT_EQ(m_clipboard.text, c.clipboardAfter);
        // Exactly the cases whose text differs may report a change; a refused or copying command
        // must stay silent. The conversion to std::string compares the characters and not the
        // pointers.
        EXPECT_EQ(m_host.textChanges > changesBefore, std::string(c.textAfter) != "one two");
    }
}

TEST_F(EditViewModel, CommandStatesFollowTheSelectionAndTheBuffer) {
    Show("ab\ncd");
    // Paste is possible only because this is set; the states are asked from the model each time
    // and not stored by the test.
    m_clipboard.text = "x";
    EXPECT_FALSE(m_model.CanCopy());
    EXPECT_FALSE(m_model.CanCut());
    EXPECT_TRUE(m_model.CanPaste());
    EXPECT_TRUE(m_model.CanSelectAll());
    EXPECT_FALSE(m_model.CanUndo());
    m_model.SelectAll();
    EXPECT_TRUE(m_model.CanCopy());
    EXPECT_TRUE(m_model.CanCut());
    // With everything selected already, the command has nothing left to do and goes off.
    EXPECT_FALSE(m_model.CanSelectAll());
    // Typing replaces the whole selection, which gives undo its first action. Redo stays off, as
    // nothing has been undone.
    m_model.TypeText("z");
    EXPECT_TRUE(m_model.CanUndo());
    EXPECT_FALSE(m_model.CanRedo());
    // The recorded action still exists, but undoing it would change the text, so read-only turns
    // undo off along with paste and cut.
    m_model.m_readOnly = true;
    EXPECT_FALSE(m_model.CanUndo());
    EXPECT_FALSE(m_model.CanPaste());
    EXPECT_FALSE(m_model.CanCut());
}

TEST_F(EditViewModel, TypingLeavesControlCharactersOut) {
    Show("");
    // Control characters are dropped one by one and the rest is still typed, so the result is true
    // as long as something remains. An escape alone leaves nothing and gives false.
    EXPECT_TRUE(m_model.TypeText("a\x7f\x01ü"));
    EXPECT_FALSE(m_model.TypeText("\x1b"));
    EXPECT_EQ(m_buffer.GetAllText(), "aü");
    // The caret stands at column 2 although the text has three bytes, because "ü" is one
    // character.
    EXPECT_EQ(m_model.GetSelection().m_endColumn, 2);
}

TEST_F(EditViewModel, AnEditOnOneLineRedrawsOnlyThatLine) {
    Show(LinesOf(20));
    Select(5, 3, 5, 3);
    // Drops the ranges that loading caused, so the check for a non-empty list can only be met by
    // the typing.
    m_host.invalidated.clear();
    m_model.TypeText("y");
    ASSERT_FALSE(m_host.invalidated.empty());
    EXPECT_EQ(m_host.invalidated.back(), (std::pair<int32_t, int32_t>{5, 6}));
    m_model.HandleKey(kEditKeyEnter, 0);
    // Enter moves every line below it, so one line is not enough; the pair {0, -1} stands for the
    // whole view.
    EXPECT_EQ(m_host.invalidated.back(), (std::pair<int32_t, int32_t>{0, -1}));
}

TEST_F(EditViewModel, MouseSelectsCharactersWordsAndLines) {
    Show("alpha beta\ngamma\ndelta\nepsilon");
    const int32_t cw = m_scheme.GetCharWidth();
    const int32_t lh = m_scheme.GetLineHeight();
    // Read after Show. The margin is held in columns, so it is multiplied by the character width
    // to get pixels.
    const int32_t margin = m_scheme.m_marginWidth * cw;
    // One pixel inside the cell, so that the point clearly belongs to this column and does not lie
    // on the border to the one before. The rows below use lh + 1 in the same way.
    const auto at = [&](int32_t column) { return margin + column * cw + 1; };
    struct SCase {
        const char* name;
        int32_t x, y;
        uint32_t modifiers;
        std::optional<std::pair<int32_t, int32_t>> dragTo; // x, y
        SEditSelection after;
    };
    // Dragging back over words or lines moves the anchor to the far side of what was pressed
    // first, so that it stays selected: from "gamma" up to "alpha" the selection is {1, 0, 5, 0},
    // with the anchor behind "gamma". Whole lines end at the start of the next line; the last line
    // has none, so a drag past it ends at column 7, behind "epsilon".
    const SCase cases[] = {
        {"a click", at(3), 1, 0, std::nullopt, {0, 0, 3, 3}},
        {"a drag", at(1), 1, 0, std::pair{at(2), lh + 1}, {0, 1, 1, 2}},
        {"ctrl selects a word", at(7), 1, kEditCtrl, std::nullopt, {0, 0, 6, 10}},
        {"ctrl drag grows by words", at(7), 1, kEditCtrl, std::pair{at(1), lh + 1}, {0, 1, 6, 5}},
        {"ctrl drag back", at(7), lh + 1, kEditCtrl, std::pair{at(1), 1}, {1, 0, 5, 0}},
        {"the margin selects a line", 1, lh + 1, 0, std::nullopt, {1, 2, 0, 0}},
        {"a margin drag down", 1, lh + 1, 0, std::pair{1, 2 * lh + 1}, {1, 3, 0, 0}},
        {"a margin drag up", 1, 2 * lh + 1, 0, std::pair{1, 1}, {3, 0, 0, 0}},
        {"a margin drag past the end", 1, 2 * lh + 1, 0, std::pair{1, 9 * lh}, {2, 3, 0, 7}},
        {"ctrl in the margin selects all", 1, 1, kEditCtrl, std::nullopt, {0, 3, 0, 7}},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        Select(0, 0, 0, 0);
        m_model.MousePress(c.x, c.y, c.modifiers);
        if (c.dragTo)
            m_model.MouseMove(c.dragTo->first, c.dragTo->second, c.modifiers);
        // Ends the drag, so the next case begins with a fresh press and not with the word or line
        // mode of this one.
        m_model.MouseRelease();
        const SEditSelection& after = m_model.GetSelection();
        EXPECT_EQ(after.m_startLine, c.after.m_startLine);
        EXPECT_EQ(after.m_endLine, c.after.m_endLine);
        EXPECT_EQ(after.m_startColumn, c.after.m_startColumn);
        EXPECT_EQ(after.m_endColumn, c.after.m_endColumn);
    }
    // A double click selects the word without ctrl: columns 0 to 5 are "delta" on the third line.
    m_model.MouseDoubleClick(at(2), 2 * lh + 1);
    EXPECT_EQ(m_model.GetSelection().m_startColumn, 0);
    EXPECT_EQ(m_model.GetSelection().m_endColumn, 5);
}

TEST(EditRecolour, DelayGrowsWithTheLineCount) {
    // The pairs sit on both sides of the steps, so a shifted limit shows up: 9999 lines wait 100
    // ms and 10000 wait 200. Below 1000 lines there is no wait, and from 200000 on it stays at
    // 2000.
    const std::pair<int32_t, int32_t> cases[] = {
        {0, 0},         {999, 0},       {1000, 100},    {9999, 100},    {10000, 200},
        {19999, 200},   {20000, 500},   {50000, 800},   {80000, 1000},  {99999, 1000},
        {100000, 1500}, {199999, 1500}, {200000, 2000}, {5000000, 2000}};
    for (const auto& [lines, delay] : cases)
        EXPECT_EQ(GetRecolourDelay(lines), delay) << lines << " lines";
}

class CCountingSink : public IWindowMessageSink {
public:
    // Counts only the recolouring tick but accepts every message. The counter is atomic because
    // the test polls it while messages may be posted from another thread.
    bool QueuePostedMessage(WindowHandle, uint32_t message, WParam, LParam) override {
        if (message == kRecolourTickMessage)
            ++ticks;
        return true;
    }
    std::atomic<int> ticks{0};
};

TEST_F(EditViewModel, TypingInALargeTextRecoloursAfterAPause) {
    CManualClock clock;
    CDelayedMessageService service(&clock);
    CCountingSink sink;
    const WindowHandle window = RegisterWindow(&sink);
    // Declared after the clock and the service it points to, so it is destroyed before them.
    CRecolourScheduler recolour(&clock, &service);
    recolour.SetWindow(window);
    m_host.recolour = &recolour;
    m_host.buffer = &m_buffer;
    m_buffer.SetSyntaxRules(new CSyntaxRules(3), true);
    // LinesOf(15000) makes 15001 lines, which puts the wait at 200 ms. The rules and the host's
    // pointers are set before this, so the edits below find a scheduler.
    Show(LinesOf(15000));
    // Colours the whole text once, so there are spans for an edit to keep while the recolouring
    // waits.
    m_buffer.GetSyntaxRules()->ColorText(m_buffer);

    // Keys at 0 and 101 ms; the view is told every 100 ms and answers each tick.
    int64_t sinceLastKey = 0;
    int64_t recolouredAfter = -1;
    // The first two rounds type a key and the others only let time pass. Six rounds are a limit,
    // so the test ends even if recolouring never comes.
    for (int step = 0; step < 6 && recolouredAfter < 0; ++step) {
        if (step < 2) {
            m_host.invalidated.clear();
            m_model.TypeText("k");
            sinceLastKey = 0;
            // Painted at once, with the spans the edit kept.
            EXPECT_FALSE(m_host.invalidated.empty());
            EXPECT_FALSE(recolour.IsAutoColor());
        }
        // Taken before the clock moves; read afterwards, it might already include the new tick and
        // the wait would not end.
        const int before = sink.ticks.load();
        // One millisecond more than the tick interval, so each round makes a tick due. The second
        // key comes at 101 ms and starts the wait again: at 202 ms only 101 have passed since it,
        // and at 303 ms it is 202, enough for the 200 ms.
        clock.Advance(101);
        sinceLastKey += 101;
        ASSERT_TRUE(testing::WaitUntil([&] { return sink.ticks.load() > before; }));
        // The test answers the tick in place of the window. True means that the pause was long
        // enough and the text is to be coloured now; on false another tick has to follow, which
        // the next round waits for.
        if (recolour.OnTick())
            recolouredAfter = sinceLastKey;
    }
    EXPECT_GE(recolouredAfter, 200);
    // The limits are the delay itself and the delay plus one tick interval, since the pause is
    // only looked at when a tick arrives.
    EXPECT_LE(recolouredAfter, 300);
    EXPECT_TRUE(recolour.IsAutoColor());
    // Once the text is recoloured no tick may remain, or an idle view would go on being woken up.
    EXPECT_FALSE(recolour.IsTickPending());
    EXPECT_FALSE(service.IsPending(1));
    UnregisterWindow(window);
}

TEST(EditRecolour, ASmallTextOrNoRulesColourAtOnce) {
    CManualClock clock;
    CDelayedMessageService service(&clock);
    CRecolourScheduler recolour(&clock, &service);
    // True tells the caller to colour at once. 999 lines have no delay; without rules there is
    // nothing to colour, so even 50000 lines give false and start no wait.
    EXPECT_TRUE(recolour.Schedule(999, true));
    EXPECT_TRUE(recolour.IsAutoColor());
    EXPECT_FALSE(recolour.Schedule(50000, false));
    EXPECT_TRUE(recolour.IsAutoColor());
    // No window to tick: waiting would never end, so it colours now.
    EXPECT_TRUE(recolour.Schedule(50000, true));
    EXPECT_TRUE(recolour.IsAutoColor());
}

TEST(EditLogFollower, ReadsWhatIsNewAndStartsAgainWhenLinesGo) {
    CLog* log = CLog::Create();
    // There is no window to notify, so the test asks for each update itself.
    CEditLogFollower follower(kNoWindow);
    follower.Attach(log);
    struct SStep {
        const char* name;
        // A plain function pointer is enough, since the lambdas capture nothing and get the log as
        // their argument.
        void (*change)(CLog&);
        SLogUpdate::EAction action;
        const char* text;
    };
    // The steps share one log and one follower, so each depends on those before it and their order
    // matters. New lines alone are appended, with just the new text. When lines have gone from the
    // front, the appended parts no longer match, so the whole remaining text comes as a
    // replacement: after cutting "one" that is "two". Clearing a log that had text is a
    // replacement by nothing.
    const SStep steps[] = {
        {"a new log is empty", [](CLog&) {}, SLogUpdate::kClear, ""},
        {"the first line", [](CLog& l) { l.AddLine(kLogRaw, "one\r\n"); }, SLogUpdate::kReplace,
         "one\r\n"},
        {"more", [](CLog& l) { l.AddLine(kLogRaw, "two\r\n"); }, SLogUpdate::kAppend, "two\r\n"},
        {"nothing new", [](CLog&) {}, SLogUpdate::kNone, ""},
        {"lines cut from the front", [](CLog& l) { l.CutLines(1, nullptr); }, SLogUpdate::kReplace,
         "two\r\n"},
        {"then more", [](CLog& l) { l.AddLine(kLogRaw, "three\r\n"); }, SLogUpdate::kAppend,
         "three\r\n"},
        {"cleared", [](CLog& l) { l.Clear(); }, SLogUpdate::kReplace, ""},
    };
    for (const SStep& step : steps) {
        SCOPED_TRACE(step.name);
        step.change(*log);
        const SLogUpdate update = follower.Update();
        EXPECT_EQ(update.action, step.action);
        EXPECT_EQ(update.text, step.text);
    }
    // The follower lets go of the log first, so it does not still refer to it when the test gives
    // it up.
    follower.Attach(nullptr);
    log->Release();
}

TEST(EditPrint, PageCountCoversEveryLineWithoutAnEmptyPage) {
    const struct {
        int32_t lines;
        int32_t linesPerPage;
        int32_t pages;
    } cases[] = {{60, 30, 2}, {61, 30, 3}, {59, 30, 2}, {0, 30, 1},
                 {1, 30, 1},  {5, 0, 5},   {5, -3, 5}};
    for (const auto& c : cases)
        EXPECT_EQ(GetEditPrintPageCount(c.lines, c.linesPerPage), c.pages)
            << c.lines << "/" << c.linesPerPage;
}

TEST(EditPrint, LayoutKeepsAtLeastOneLineOnASmallPage) {
    // The arguments are line height, character width and page height. 50 is less than three lines,
    // which the margins and header would use up, yet one line is kept so that printing moves
    // forward.
    const SEditPrintLayout tiny = MakeEditPrintLayout(20, 10, 50);
    EXPECT_EQ(tiny.linesPerPage, 1);
    // A page of 36 line heights holds 30 lines of text: the top margin and the header band take
    // two each, and two more stay free of text. The left margin is two characters wide.
    const SEditPrintLayout page = MakeEditPrintLayout(20, 10, 20 * 36);
    EXPECT_EQ(page.topMargin, 40);
    EXPECT_EQ(page.headerBand, 40);
    EXPECT_EQ(page.leftMargin, 20);
    EXPECT_EQ(page.linesPerPage, 30);
    // A font measured as zero gets 16 by 8 instead, so the layout never divides by a zero line
    // height.
    const SEditPrintLayout unmeasured = MakeEditPrintLayout(0, 0, 1000);
    EXPECT_EQ(unmeasured.lineHeight, 16);
    EXPECT_EQ(unmeasured.charWidth, 8);
}

TEST(EditPrint, TabsExpandEveryFourColumns) {
    EXPECT_EQ(ExpandLineForPrint("a\tb", 4), "a   b");
    // Tab stops count characters: "ü" stands at column 4, so the second tab adds three blanks to
    // reach 8. Counted in bytes it would add only two.
    EXPECT_EQ(ExpandLineForPrint("\tü\tc", 4), "    ü   c");
    // A stray byte prints as the character it shows on screen, here the euro sign.
    EXPECT_EQ(ExpandLineForPrint("x\x80", 4), "x\u20ac");
}

} // namespace
} // namespace tollaven
