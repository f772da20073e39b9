#pragma once
// Writing a Unicode code point as UTF-8.
#include <string>

namespace tollaven {

// Appends the UTF-8 bytes of `code` (up to U+10FFFF; the caller keeps surrogates out).
void AppendUtf8(std::string& out, char32_t code);

} // namespace tollaven
