/*
 * Drives a text buffer through edits and compares its lines, caret positions, result codes and
 * undo behaviour with expected values. Nearly all edits go through ReplaceText, which takes a
 * start by value and an end through pointers, and writes the position behind the new text back
 * through those pointers. The helpers Type and Replace wrap that call, for typing at the end of
 * the text and for edits whose new end is of no interest. Undo is off until a test enables it, and
 * the tables run each case on a fresh buffer.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "viewers/editor/edit_text_buffer.h"
#include "viewers/editor/syntax_rules.h"

namespace tollaven {
namespace {

// Each returned string includes the line's own CR, LF or CR LF, so comparing these lists checks
// the kind of every line end as well as the text. A text that ends in a break has an empty last
// line.
std::vector<std::string> Lines(const CEditTextBuffer& buffer) {
    std::vector<std::string> lines;
    for (int32_t i = 0; i < buffer.GetLineCount(); ++i)
        lines.push_back(buffer.GetLine(i).m_text);
    return lines;
}

// Types the text one character at a time at the end of the last line.
void Type(CEditTextBuffer& buffer, std::string_view text) {
    for (char c : text) {
        // The end is looked up again for each character, because a typed break adds a line. Start
        // and end are the same position, so nothing is replaced.
        int32_t line = buffer.GetLineCount() - 1;
        int32_t index = buffer.GetLine(line).GetContentLength();
        buffer.ReplaceText(line, index, &line, &index, std::string_view(&c, 1));
    }
}

// The end is taken by value, so the position that ReplaceText writes back lands in these copies
// and the caller's numbers stay as they were.
int32_t Replace(CEditTextBuffer& buffer, int32_t line, int32_t index, int32_t endLine,
                int32_t endIndex, std::string_view text) {
    return buffer.ReplaceText(line, index, &endLine, &endIndex, text);
}

TEST(EditTextBuffer, TypingGroupsRunsOfOneClass) {
    CEditTextBuffer buffer;
    buffer.EnableUndo(true);
    Type(buffer, "abc def");
    // The three actions are "abc", the blank and "def": a change of character class starts a new
    // one. One undo therefore takes back all of "def" and leaves the caret at column 4, behind the
    // blank.
    EXPECT_EQ(buffer.GetActionCount(), 3);
    SEditSelection selection;
    EXPECT_TRUE(buffer.Undo(selection));
    EXPECT_EQ(buffer.GetAllText(), "abc ");
    EXPECT_EQ(selection.m_endColumn, 4);
    EXPECT_TRUE(buffer.Redo(selection));
    EXPECT_EQ(buffer.GetAllText(), "abc def");
    EXPECT_FALSE(buffer.Redo(selection));

    // A multi-byte character is one typed character of class 1.
    CEditTextBuffer utf8;
    utf8.EnableUndo(true);
    int32_t line = 0;
    int32_t index = 0;
    for (std::string_view c : {"a", "\xc3\xa9", "b"}) {
        // The position written back is the next start, so the index runs 0, 1, 3, 4: the middle
        // character has two bytes.
        utf8.ReplaceText(line, index, &line, &index, c);
    }
    EXPECT_EQ(utf8.GetActionCount(), 1);
}

TEST(EditTextBuffer, TypingAfterUndoDropsTheRedoTailAndItsSavePoint) {
    CEditTextBuffer buffer;
    buffer.EnableUndo(true);
    Type(buffer, "ab cd");
    // The save point is the action count, 3 for "ab", the blank and "cd". Two undos go back to
    // "ab", and typing "x" there cuts off the actions that led to the saved text.
    EXPECT_EQ(buffer.SetSavePoint(), 3);
    EXPECT_FALSE(buffer.IsModified());
    SEditSelection selection;
    buffer.Undo(selection);
    buffer.Undo(selection);
    EXPECT_TRUE(buffer.IsModified());
    Type(buffer, "x");
    EXPECT_FALSE(buffer.CanRedo());
    EXPECT_EQ(buffer.GetAllText(), "abx");
    // The saved state can no longer be reached: modified whatever is undone.
    for (int i = 0; i < 3; ++i) {
        // At most two actions are left, so three rounds also cover an undo with nothing to take
        // back, which must not make the buffer look saved.
        buffer.Undo(selection);
        EXPECT_TRUE(buffer.IsModified());
    }
    buffer.SetSavePoint();
    EXPECT_FALSE(buffer.IsModified());
}

// With undo off no actions are recorded, so the modified state cannot come from a position in the
// action list and still has to turn on with an edit and off with a save point.
TEST(EditTextBuffer, ModifiedWithoutUndoFollowsTheStamp) {
    CEditTextBuffer buffer;
    EXPECT_FALSE(buffer.IsModified());
    Type(buffer, "a");
    EXPECT_TRUE(buffer.IsModified());
    buffer.SetSavePoint();
    EXPECT_FALSE(buffer.IsModified());
    SEditSelection selection;
    EXPECT_FALSE(buffer.Undo(selection));
    EXPECT_EQ(buffer.GetActionCount(), 0);
}

// The text goes in at line and index. The expected endLine and endIndex are the position just
// behind it, and result is what ReplaceText returns: 0 in the cases that stay on one line, -1 in
// those that add a break.
struct SInsertCase {
    const char* name;
    const char* initial;
    int32_t line;
    int32_t index;
    const char* text;
    std::vector<std::string> lines;
    int32_t endLine;
    int32_t endIndex;
    int32_t result;
};

TEST(EditTextBuffer, InsertionsBreakLinesOfEveryKind) {
    const SInsertCase cases[] = {
        {"CR LF in a line", "abcd\r\n", 0, 2, "x\r\ny", {"abx\r\n", "ycd\r\n", ""}, 1, 1, -1},
        {"LF breaks after the first become CR LF",
         "",
         0,
         0,
         "a\nb\nc",
         {"a\n", "b\r\n", "c"},
         2,
         1,
         -1},
        {"lone CR", "", 0, 0, "a\rb\r", {"a\r", "b\r\n", ""}, 2, 0, -1},
        {"LF CR is two breaks", "xy", 0, 1, "\n\r", {"x\n", "\r\n", "y"}, 2, 0, -1},
        {"the line's own end stays", "ab\n", 0, 1, "\r\n", {"a\r\n", "b\n", ""}, 1, 0, -1},
        {"no break", "ab\r\ncd", 1, 1, "xyz", {"ab\r\n", "cxyzd"}, 1, 4, 0},
        {"index past the text is its end", "ab\r\n", 0, 9, "z", {"abz\r\n", ""}, 0, 3, 0},
    };
    for (const SInsertCase& c : cases) {
        CEditTextBuffer buffer;
        buffer.SetText(c.initial);
        // The end starts out equal to the start, so the case is a pure insertion. An index of 9 in
        // "ab" is pulled back to 2, which puts the end behind the "z" at 3.
        int32_t endLine = c.line;
        int32_t endIndex = c.index;
        EXPECT_EQ(buffer.ReplaceText(c.line, c.index, &endLine, &endIndex, c.text), c.result)
            << c.name;
        EXPECT_EQ(Lines(buffer), c.lines) << c.name;
        EXPECT_EQ(endLine, c.endLine) << c.name;
        EXPECT_EQ(endIndex, c.endIndex) << c.name;
        EXPECT_EQ(buffer.CheckInvariants(), "") << c.name;
    }
}

// Loading and appending leave an LF as an LF, unlike ReplaceText, which turns later breaks into CR
// LF. Appended text goes on in the last line, so "d" and "e" become "de".
TEST(EditTextBuffer, LoadedTextKeepsItsLineEnds) {
    CEditTextBuffer buffer;
    buffer.SetText("a\rb\nc\r\nd");
    EXPECT_EQ(Lines(buffer), (std::vector<std::string>{"a\r", "b\n", "c\r\n", "d"}));
    buffer.AppendText("e\nf\n");
    EXPECT_EQ(Lines(buffer), (std::vector<std::string>{"a\r", "b\n", "c\r\n", "de\n", "f\n", ""}));
    // Both numbers count the line ends: 2 + 2 + 3 + 3 + 2 + 0 bytes make 12, and the longest line
    // is 3 because "c\r\n" and "de\n" include theirs.
    EXPECT_EQ(buffer.GetTotalLength(), 12);
    EXPECT_EQ(buffer.GetLongestLine(), 3);
}

TEST(EditTextBuffer, DeletionsJoinLines) {
    struct SDeleteCase {
        const char* name;
        int32_t line;
        int32_t index;
        int32_t endLine;
        int32_t endIndex;
        std::vector<std::string> lines;
    };
    // All cases start from "ab\r\ncd\nef". An end index past the text takes the line end with it,
    // so 4 on the first line removes CR and LF together. For swapped ends, (1,1) to (0,1) removes
    // "b\r\nc" and leaves "ad".
    const SDeleteCase cases[] = {
        {"text end to the next line's start", 0, 2, 1, 0, {"abcd\n", "ef"}},
        {"only the line end, given past the text", 0, 2, 0, 4, {"abcd\n", "ef"}},
        {"across three lines", 0, 1, 2, 1, {"af"}},
        {"everything", 0, 0, 2, 2, {""}},
        {"ends given the wrong way round", 1, 1, 0, 1, {"ad\n", "ef"}},
    };
    for (const SDeleteCase& c : cases) {
        CEditTextBuffer buffer;
        buffer.SetText("ab\r\ncd\nef");
        buffer.EnableUndo(true);
        EXPECT_EQ(Replace(buffer, c.line, c.index, c.endLine, c.endIndex, ""), kEditRecolor)
            << c.name;
        EXPECT_EQ(Lines(buffer), c.lines) << c.name;
        EXPECT_EQ(buffer.CheckInvariants(), "") << c.name;
        // Undo brings the removed line ends back as they were.
        SEditSelection selection;
        EXPECT_TRUE(buffer.Undo(selection)) << c.name;
        EXPECT_EQ(buffer.GetAllText(), "ab\r\ncd\nef") << c.name;
    }
}

// A CR at the end of one line directly followed by an LF has to become one break. Left as two
// lines, the text would load again with a different number of lines, since SetText reads CR LF as
// one end.
TEST(EditTextBuffer, ACrAndALfThatMeetBecomeOneLineEnd) {
    struct SMeetCase {
        const char* name;
        const char* initial;
        int32_t line;
        int32_t index;
        int32_t endLine;
        int32_t endIndex;
        const char* text;
        std::vector<std::string> lines;
    };
    const SMeetCase cases[] = {
        {"a line emptied to its LF", "a\rb\nc", 1, 0, 1, 1, "", {"a\r\n", "c"}},
        {"a CR typed before a LF", "a\nb", 0, 1, 0, 1, "\r", {"a\r\n", "b"}},
        {"a LF pasted behind a CR", "a\rb", 1, 0, 1, 1, "\n", {"a\r\n", ""}},
    };
    for (const SMeetCase& c : cases) {
        CEditTextBuffer buffer;
        buffer.SetText(c.initial);
        buffer.EnableUndo(true);
        Replace(buffer, c.line, c.index, c.endLine, c.endIndex, c.text);
        EXPECT_EQ(Lines(buffer), c.lines) << c.name;
        EXPECT_EQ(buffer.CheckInvariants(), "") << c.name;
        SEditSelection selection;
        // Undo has to split the joined CR LF again, so the comparison is with the whole initial
        // text; redo must then join it once more.
        EXPECT_TRUE(buffer.Undo(selection)) << c.name;
        EXPECT_EQ(buffer.GetAllText(), c.initial) << c.name;
        EXPECT_TRUE(buffer.Redo(selection)) << c.name;
        EXPECT_EQ(Lines(buffer), c.lines) << c.name;
    }
}

TEST(EditTextBuffer, TabWidthIsClampedAndColumnsSnapToTabStarts) {
    CEditTextBuffer buffer;
    // Zero and negative widths fall back to 4, and widths above 100 become 100.
    const std::pair<int32_t, int32_t> widths[] = {{0, 4}, {500, 100}, {-3, 4}, {8, 8}, {100, 100}};
    for (const auto& [asked, kept] : widths) {
        buffer.SetTabWidth(asked);
        EXPECT_EQ(buffer.GetTabWidth(), kept) << asked;
    }
    buffer.SetTabWidth(4);
    buffer.SetText("\tab\r\nx\ty");
    // With width 4 the tab fills columns 0 to 3, "a" is at 4, "b" at 5 and the line ends at 6.
    // Column 2 is inside the tab and snaps back to 0, 9 is cut to 6, and 4 is already a character
    // start, so the result is false.
    int32_t column = 2;
    EXPECT_TRUE(buffer.SnapColumn(0, column));
    EXPECT_EQ(column, 0);
    column = 9;
    EXPECT_TRUE(buffer.SnapColumn(0, column));
    EXPECT_EQ(column, 6);
    column = 4;
    EXPECT_FALSE(buffer.SnapColumn(0, column));
    // Inside a tab this differs from snapping: column 2 gives index 1, the character behind the
    // tab, and not the tab itself.
    EXPECT_EQ(buffer.ColumnToChar(0, 2), 1);
    EXPECT_EQ(buffer.CharToColumn(0, 1), 4);
    EXPECT_EQ(buffer.CharToColumn(1, 2), 4);
    EXPECT_EQ(buffer.GetExpandedText(1), "x   y");
    EXPECT_EQ(buffer.GetWidestLine(), 6);
    // The new width must reach the stored line widths without loading the text again: 8 columns of
    // tab and "ab" make 10, more than the 9 of the other line.
    buffer.SetTabWidth(8);
    EXPECT_EQ(buffer.GetWidestLine(), 10);
    EXPECT_EQ(buffer.GetLine(1).m_tabCount, 1);
}

TEST(EditTextBuffer, ChangeStampsStrictlyIncrease) {
    CEditTextBuffer buffer;
    uint32_t previous = buffer.GetChangeStamp();
    EXPECT_NE(previous, 0u);
    for (int i = 0; i < 50; ++i) {
        Type(buffer, "a");
        EXPECT_GT(buffer.GetChangeStamp(), previous);
        previous = buffer.GetChangeStamp();
    }
}

TEST(EditTextBuffer, EditsPastTheLengthLimitAreRefused) {
    // The limit is 8 bytes, and a text of exactly 8 still fits. A refused edit leaves the text
    // untouched.
    CEditTextBuffer buffer(8);
    EXPECT_EQ(buffer.SetText("12345678"), kEditDone);
    EXPECT_EQ(buffer.AppendText("9"), kEditRefused);
    EXPECT_EQ(buffer.GetAllText(), "12345678");
    // Replacing keeps within the limit.
    EXPECT_EQ(Replace(buffer, 0, 0, 0, 2, "ab"), kEditDone);
    // Typed line breaks after the first grow to CR LF, and count as such.
    EXPECT_EQ(Replace(buffer, 0, 0, 0, 2, "\n\n"), kEditRefused);
    // Two typed LFs are stored as LF and CR LF, 3 bytes. In place of two bytes they would make 9
    // and are refused; in place of three the text stays at 8.
    EXPECT_EQ(Replace(buffer, 0, 0, 0, 3, "\n\n"), kEditRecolor);
    EXPECT_EQ(buffer.GetAllText(), "\n\r\n45678");
}

TEST(EditTextBuffer, PositionsAndSelections) {
    CEditTextBuffer buffer;
    buffer.SetText("ab\r\ncd\r\nef");
    // The lines start at offsets 0, 4 and 8. Offset 3 lies between CR and LF and is moved to the
    // end of the text at index 2; offsets outside the text go to its start or end.
    const std::tuple<int32_t, int32_t, int32_t> offsets[] = {{-5, 0, 0}, {2, 0, 2},  {3, 0, 2},
                                                             {4, 1, 0},  {10, 2, 2}, {99, 2, 2}};
    for (const auto& [offset, line, index] : offsets) {
        int32_t foundLine = -1;
        int32_t foundIndex = -1;
        buffer.OffsetToPosition(offset, foundLine, foundIndex);
        EXPECT_EQ(foundLine, line) << offset;
        EXPECT_EQ(foundIndex, index) << offset;
    }
    int32_t start = 0;
    int32_t end = 0;
    std::string text;
    // A selection is given as start line, end line, start column, end column. This one runs
    // backwards from (2,1) to (0,1), yet the offsets come out in order: 1, and 8 + 1 = 9.
    buffer.GetText({2, 0, 1, 1}, &start, &end, &text);
    EXPECT_EQ(start, 1);
    EXPECT_EQ(end, 9);
    EXPECT_EQ(text, "b\r\ncd\r\ne");

    SEditSelection selection{0, 7, 1, 99};
    buffer.ReplaceSelection(selection, "Z");
    EXPECT_EQ(buffer.GetAllText(), "aZ");
    EXPECT_EQ(selection.m_startLine, 0);
    EXPECT_EQ(selection.m_startColumn, 2);
    EXPECT_TRUE(selection.IsEmpty());
}

TEST(EditTextBuffer, EmptiedBufferKeepsOneEmptyLine) {
    CEditTextBuffer buffer;
    buffer.SetText("a\r\nb\r\n");
    EXPECT_EQ(buffer.SetText(""), kEditRecolor);
    EXPECT_EQ(Lines(buffer), std::vector<std::string>{""});
    EXPECT_EQ(buffer.GetTotalLength(), 0);
    EXPECT_EQ(buffer.GetWidestLine(), 0);
    int32_t start = -1;
    int32_t end = -1;
    buffer.GetText({5, 9, 5, 9}, &start, &end, nullptr);
    EXPECT_EQ(start, 0);
    EXPECT_EQ(end, 0);
}

TEST(EditTextBuffer, WordsAndWordMoves) {
    CEditTextBuffer buffer;
    buffer.SetText("int  x_1 = caf\xc3\xa9;\r\n  end");
    struct SWordCase {
        int32_t index;
        const char* word;
    };
    // Blanks and signs share a class, so index 9 gives " = " as one run, and index 12 gives all of
    // the word with its two-byte last letter.
    for (const SWordCase& c : std::initializer_list<SWordCase>{
             {1, "int"}, {3, "  "}, {5, "x_1"}, {9, " = "}, {12, "caf\xc3\xa9"}, {16, ";"}}) {
        int32_t index = c.index;
        int32_t end = 0;
        std::string word;
        EXPECT_TRUE(buffer.GetWordAt(0, index, end, &word)) << c.index;
        EXPECT_EQ(word, c.word) << c.index;
    }
    int32_t index = 17;
    int32_t end = 0;
    EXPECT_FALSE(buffer.GetWordAt(0, index, end, nullptr));

    struct SMoveCase {
        int32_t line;
        int32_t index;
        bool forward;
        int32_t newLine;
        int32_t newIndex;
    };
    // Moves tell blanks from signs although GetWordAt does not: from 5 a forward move passes "x_1"
    // and the blank and stops at the "=" at 9. A line's end at 17 is a stop of its own before the
    // next line. The last case is at the end of the text, where the position stays and the result
    // is false.
    const SMoveCase moves[] = {
        {0, 0, true, 0, 5},   {0, 5, true, 0, 9},  {0, 16, true, 0, 17},
        {0, 17, true, 1, 0},  {0, 9, false, 0, 5}, {0, 5, false, 0, 0},
        {1, 0, false, 0, 17}, {1, 2, false, 1, 0}, {1, 5, true, 1, 5},
    };
    for (const SMoveCase& m : moves) {
        int32_t newLine = -1;
        int32_t newIndex = -1;
        const bool moved = buffer.MoveByWord(m.line, m.index, newLine, newIndex, m.forward);
        EXPECT_EQ(moved, !(m.newLine == m.line && m.newIndex == m.index))
            << m.line << ":" << m.index;
        EXPECT_EQ(newLine, m.newLine) << m.line << ":" << m.index << (m.forward ? " forward" : "");
        EXPECT_EQ(newIndex, m.newIndex)
            << m.line << ":" << m.index << (m.forward ? " forward" : "");
    }
}

TEST(EditTextBuffer, EditsNearStructureCharactersAskForRecolouring) {
    struct SStructureCase {
        const char* initial;
        int32_t index;
        const char* text;
        int32_t result;
    };
    const SStructureCase cases[] = {
        {"a/b", 1, "x", kEditRecolor}, // the character at the index
        {"a/b", 2, "x", kEditRecolor}, // the one before it
        {"ab/", 1, "x", kEditRecolor}, // the one after it
        {"abcd", 2, "x", kEditDone},   {"abcd", 2, "\"", kEditRecolor},
    };
    for (const SStructureCase& c : cases) {
        CEditTextBuffer buffer;
        buffer.SetSyntaxRules(new CSyntaxRules(3), true);
        buffer.SetText(c.initial);
        EXPECT_EQ(Replace(buffer, 0, c.index, 0, c.index, c.text), c.result)
            << c.initial << " at " << c.index;
    }
    CEditTextBuffer buffer;
    buffer.SetSyntaxRules(new CSyntaxRules(3), true);
    buffer.SetText("ab*cd");
    // Deleting "a" leaves "b" between the edit and the "*", so no recolouring is needed. The next
    // delete, on "b*cd", ends right at the "*".
    EXPECT_EQ(Replace(buffer, 0, 0, 0, 1, ""), kEditDone);
    EXPECT_EQ(Replace(buffer, 0, 0, 0, 1, ""), kEditRecolor); // deletes up to the "*"
}

} // namespace
} // namespace tollaven
