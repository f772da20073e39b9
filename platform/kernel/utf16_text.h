#pragma once
// UTF-8 to UTF-16: program strings are UTF-8, while the authentication messages carry UTF-16.

#include <string>
#include <string_view>

namespace tollaven {

// A byte that does not start a well-formed UTF-8 character becomes U+FFFD.
std::u16string Utf8ToUtf16(std::string_view text);

} // namespace tollaven
