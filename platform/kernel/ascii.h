#pragma once
// ASCII-only character classes and case folding. Text is UTF-8; bytes of 0x80 and above are
// never folded or classified, whatever the locale, so compares of schemes, tag names, masks and
// extensions give the same answer everywhere.

#include <cstddef>
#include <string>
#include <string_view>

namespace tollaven {

constexpr bool IsAsciiDigit(char c) {
    return c >= '0' && c <= '9';
}
constexpr bool IsAsciiUpper(char c) {
    return c >= 'A' && c <= 'Z';
}
constexpr bool IsAsciiLower(char c) {
    return c >= 'a' && c <= 'z';
}
constexpr bool IsAsciiAlpha(char c) {
    return IsAsciiUpper(c) || IsAsciiLower(c);
}
constexpr bool IsAsciiAlnum(char c) {
    return IsAsciiAlpha(c) || IsAsciiDigit(c);
}
constexpr bool IsAsciiHexDigit(char c) {
    return IsAsciiDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}
// Blank, tab, line feed, vertical tab, form feed and carriage return, as the C locale's isspace.
constexpr bool IsAsciiSpace(char c) {
    return c == ' ' || (c >= '\t' && c <= '\r');
}

constexpr char ToAsciiLower(char c) {
    return IsAsciiUpper(c) ? static_cast<char>(c + 32) : c;
}
constexpr char ToAsciiUpper(char c) {
    return IsAsciiLower(c) ? static_cast<char>(c - 32) : c;
}

// The value of a hexadecimal digit, or -1.
constexpr int HexDigitValue(char c) {
    if (IsAsciiDigit(c))
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

std::string ToAsciiLower(std::string_view text);
std::string ToAsciiUpper(std::string_view text);
void MakeAsciiLower(std::string& text);
void MakeAsciiUpper(std::string& text);

bool EqualsNoCase(std::string_view a, std::string_view b);
// <0, 0 or >0 as a case-folded byte compare (strcmp order over folded bytes).
int CompareNoCase(std::string_view a, std::string_view b);
bool StartsWithNoCase(std::string_view text, std::string_view prefix);
bool EndsWithNoCase(std::string_view text, std::string_view suffix);
// The offset of the first case-folded match of `needle` at or after `from`, or npos.
size_t FindNoCase(std::string_view haystack, std::string_view needle, size_t from = 0);

} // namespace tollaven
