#pragma once
// Heap copies of strings for the few interfaces that want a block of their own: a plain copy,
// and the UTF-16 form that the authentication messages carry.

#include <memory>
#include <string>
#include <string_view>

namespace tollaven {

// A zero-terminated copy of `text`; null for a null text. The block frees itself.
std::unique_ptr<char[]> DuplicateString(const char* text);

// The UTF-16 form of UTF-8 text (program strings are UTF-8 where the original ones were in the
// system code page). A byte that does not start a well-formed UTF-8 character becomes U+FFFD.
std::u16string AnsiToWide(std::string_view text);

} // namespace tollaven
