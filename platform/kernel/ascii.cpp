/*
 * Case-insensitive compares and searches over byte strings, folding A to Z only. CompareNoCase
 * does the byte work; equality, prefix, suffix and search all reach it through EqualsNoCase, so
 * they agree on what matches. The copying case changers run the in-place ones on their own copy.
 */
#include "platform/kernel/ascii.h"

namespace tollaven {

std::string ToAsciiLower(std::string_view text) {
    std::string out(text);
    MakeAsciiLower(out);
    return out;
}

std::string ToAsciiUpper(std::string_view text) {
    std::string out(text);
    MakeAsciiUpper(out);
    return out;
}

void MakeAsciiLower(std::string& text) {
    for (char& c : text)
        c = ToAsciiLower(c);
}

void MakeAsciiUpper(std::string& text) {
    for (char& c : text)
        c = ToAsciiUpper(c);
}

bool EqualsNoCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && CompareNoCase(a, b) == 0;
}

int CompareNoCase(std::string_view a, std::string_view b) {
    size_t common = a.size() < b.size() ? a.size() : b.size();
    for (size_t i = 0; i < common; ++i) {
        // Unsigned, so that UTF-8 bytes of 0x80 and above sort after ASCII even where char is
        // signed.
        auto x = static_cast<unsigned char>(ToAsciiLower(a[i]));
        auto y = static_cast<unsigned char>(ToAsciiLower(b[i]));
        if (x != y)
            return x < y ? -1 : 1;
    }
    // With an equal common part the shorter text sorts first: "ab" against "ABC" gives -1.
    if (a.size() == b.size())
        return 0;
    return a.size() < b.size() ? -1 : 1;
}

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() && EqualsNoCase(text.substr(0, prefix.size()), prefix);
}

bool EndsWithNoCase(std::string_view text, std::string_view suffix) {
    return text.size() >= suffix.size() &&
           EqualsNoCase(text.substr(text.size() - suffix.size()), suffix);
}

size_t FindNoCase(std::string_view haystack, std::string_view needle, size_t from) {
    // An empty needle matches at `from` itself, the end included: in "abc", 3 gives 3 and 4 gives
    // npos.
    if (needle.empty())
        return from <= haystack.size() ? from : std::string_view::npos;
    if (needle.size() > haystack.size())
        return std::string_view::npos;
    for (size_t i = from; i + needle.size() <= haystack.size(); ++i) {
        if (EqualsNoCase(haystack.substr(i, needle.size()), needle))
            return i;
    }
    return std::string_view::npos;
}

} // namespace tollaven
