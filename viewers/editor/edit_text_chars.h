#pragma once
// Characters of the editor's text. The text is kept as bytes (the system's 8-bit text, which is
// UTF-8 here): a character, one cell on screen, is one valid UTF-8 sequence, and a byte that
// belongs to no valid sequence is a character of its own, shown through the Windows-1252 table.
// So every file shows and its bytes come back unchanged, and most pages and logs, which are
// UTF-8, read as they were written.

#include <cstdint>
#include <string>
#include <string_view>

namespace tollaven {

// The length (1 to 4) of the valid UTF-8 sequence starting at `text[position]`, or 1 when the
// byte there starts none. `position` must lie inside the text.
int32_t GetCharLength(std::string_view text, int32_t position);
// The start of the character that ends at `position` (a character boundary above 0).
int32_t GetPreviousCharStart(std::string_view text, int32_t position);
// Whether `position` lies between two characters (0 and the length do).
bool IsCharBoundary(std::string_view text, int32_t position);
// `position` moved back to the start of the character it lies in, clamped to 0..length.
int32_t SnapToCharStart(std::string_view text, int32_t position);
// The number of characters in the text.
int32_t CountChars(std::string_view text);

// The Unicode code point that shows a byte standing alone (Windows-1252; the five bytes that
// table leaves out show as the C1 code point of the same value).
char32_t GetStrayByteCodePoint(uint8_t byte);
// Appends how the character shows on screen, as UTF-8: a valid sequence as it is, a stray
// byte through the table above.
void AppendDisplayChar(std::string& out, std::string_view character);
// The bytes as the screen shows them, character by character, as UTF-8; line breaks and tabs
// stay as they are.
std::string GetDisplayText(std::string_view text);

// The text with the case of its letters changed: ASCII letters, and Latin-1's (À to Þ, à to þ)
// whether written as UTF-8 or as stray bytes, which show as Latin-1. `after` is what follows the
// text (a few bytes are enough): a stray byte whose other case would start a sequence with the
// bytes after it keeps its case, so that no character changes its length or splits into others.
std::string ChangeTextCase(std::string_view text, std::string_view after, bool upper);

// Word classes for words, word movement and grouping typed characters into one undo step:
// 1 = ASCII letters, digits and "_", and letters of other scripts written as UTF-8;
// 2 = the stray bytes 0xA8, 0xB8 and 0xC0 to 0xFF (the Cyrillic letters of Windows-1251);
// 0 = everything else (blanks, punctuation, symbols).
int32_t GetCharClass(std::string_view character);

// Line ends: CR, LF.
constexpr bool IsLineBreakChar(char c) {
    return c == '\r' || c == '\n';
}

} // namespace tollaven
