/*
 * Makes a heap copy of a zero-terminated string that the caller owns, and passes UTF-8 text on to
 * the platform's UTF-16 conversion.
 */
#include "core/text/string_copy.h"

#include <cstring>

#include "platform/kernel/utf16_text.h"

namespace tollaven {

std::unique_ptr<char[]> DuplicateString(const char* text) {
    if (text == nullptr)
        return nullptr;
    size_t length = std::strlen(text);
    auto copy = std::make_unique<char[]>(length + 1);
    // The extra byte carries the terminating zero over with the text.
    std::memcpy(copy.get(), text, length + 1);
    return copy;
}

std::u16string AnsiToWide(std::string_view text) {
    return Utf8ToUtf16(text);
}

} // namespace tollaven
