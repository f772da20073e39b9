/*
 * Checks how bytes are divided into characters, and that the buffer's columns, caret steps and
 * deletes follow the same division. A valid UTF-8 sequence is one character; a byte that belongs
 * to none stands alone and is shown as a single-byte character, while the stored text keeps its
 * bytes.
 */
#include <gtest/gtest.h>

#include "viewers/editor/edit_text_buffer.h"
#include "viewers/editor/edit_text_chars.h"

namespace tollaven {
namespace {

struct SCharCase {
    const char* text;
    int32_t characters;
    // How each character shows, one after the other.
    const char* display;
};

TEST(EditTextChars, ValidUtf8IsOneCharacterAndStrayBytesStandAlone) {
    const SCharCase cases[] = {
        {"caf\xc3\xa9 \xe2\x82\xac", 6, "caf\xc3\xa9 \xe2\x82\xac"},
        {"\xe9", 1, "\xc3\xa9"}, // Latin-1 é alone shows as é
        {"\xe2\x82"
         "a",
         3,
         "\xc3\xa2\xe2\x80\x9a"
         "a"},                                   // broken sequence: â, ‚ and a
        {"\x80\x81", 2, "\xe2\x82\xac\xc2\x81"}, // euro sign; 0x81 has no character
        {"\xf0\x9f\x98\x80", 1, "\xf0\x9f\x98\x80"},
        {"\xc0\xaf", 2, "\xc3\x80\xc2\xaf"},                 // an overlong slash is two stray bytes
        {"\xed\xa0\x80", 3, "\xc3\xad\xc2\xa0\xe2\x82\xac"}, // a surrogate too
    };
    for (const SCharCase& c : cases) {
        const std::string_view text = c.text;
        EXPECT_EQ(CountChars(text), c.characters) << text;
        CEditTextBuffer buffer;
        buffer.SetText(text);
        // The width is counted in characters, not bytes: the four-byte emoji takes one cell, and a
        // broken sequence takes one for each stray byte.
        EXPECT_EQ(buffer.GetLine(0).m_displayWidth, c.characters) << "cells of " << text;
        EXPECT_EQ(GetDisplayText(text), c.display) << text;
    }
}

TEST(EditTextChars, BoundariesAreFoundLookingBack) {
    // The bytes at 4 and 5 look like continuation bytes, as do those at 2 and 3. Only looking back
    // shows that the sequence begun at 1 is already complete at 4.
    const std::string_view text = "a\xe2\x82\xac\x82\xac"
                                  "b";
    // a | € | stray 0x82 | stray 0xAC | b
    const int32_t boundaries[] = {0, 1, 4, 5, 6, 7};
    for (int32_t at = 0; at <= static_cast<int32_t>(text.size()); ++at) {
        const bool expected =
            std::find(std::begin(boundaries), std::end(boundaries), at) != std::end(boundaries);
        EXPECT_EQ(IsCharBoundary(text, at), expected) << at;
    }
    EXPECT_EQ(GetPreviousCharStart(text, 4), 1);
    EXPECT_EQ(GetPreviousCharStart(text, 5), 4);
    EXPECT_EQ(GetPreviousCharStart(text, 6), 5);
    EXPECT_EQ(SnapToCharStart(text, 3), 1);
}

TEST(EditTextChars, WordClasses) {
    // A stray letter byte such as 0xC0 is class 2, while the same kind of letter in UTF-8 is class
    // 1. Stray bytes that are signs, such as 0xA9, stay in class 0 with blanks.
    const std::pair<const char*, int32_t> cases[] = {
        {"a", 1},        {"_", 1},
        {"7", 1},        {" ", 0},
        {"\t", 0},       {"-", 0},
        {"\xa8", 2},     {"\xb8", 2},
        {"\xc0", 2},     {"\xff", 2},
        {"\xa9", 0},     {"\xc3\xa9", 1},
        {"\xd0\xb6", 1}, {"\xe2\x82\xac", 0},
        {"\xc2\xab", 0},
    };
    for (const auto& [character, wordClass] : cases)
        EXPECT_EQ(GetCharClass(character), wordClass) << character;
}

TEST(EditTextChars, CaretAndDeletesStepOverWholeCharacters) {
    CEditTextBuffer buffer;
    buffer.SetText("x\xe2\x82\xacy");
    EXPECT_EQ(buffer.GetNextCharIndex(0, 1), 4);
    EXPECT_EQ(buffer.GetPreviousCharIndex(0, 4), 1);
    EXPECT_EQ(buffer.CharToColumn(0, 4), 2);
    EXPECT_EQ(buffer.ColumnToChar(0, 2), 4);
    EXPECT_EQ(buffer.GetLine(0).m_displayWidth, 3);

    // Deleting the character under the caret removes all three bytes.
    int32_t endLine = 0;
    // The end comes from the next character's start, 4. An end of index + 1 would name a place
    // inside the three-byte sequence.
    int32_t endIndex = buffer.GetNextCharIndex(0, 1);
    buffer.ReplaceText(0, 1, &endLine, &endIndex, "");
    EXPECT_EQ(buffer.GetAllText(), "xy");
}

// Loading must not repair or replace bad bytes, or opening and saving a file would change it. The
// first line has two stray bytes and "a", hence width 3.
TEST(EditTextChars, BrokenSequencesRoundTripByteForByte) {
    const std::string text = "\xe2\x82"
                             "a\r\n\xff\xfe\x80\n\xc3";
    CEditTextBuffer buffer;
    buffer.SetText(text);
    EXPECT_EQ(buffer.GetAllText(), text);
    EXPECT_EQ(buffer.GetLine(0).m_displayWidth, 3);
}

} // namespace
} // namespace tollaven
