/*
 * Printf-style formatting into std::string: the variadic functions pack their arguments into a
 * va_list, and every call ends in AppendFormatV, which measures and writes the text.
 */
#include "platform/kernel/format.h"

#include <cstdio>

namespace tollaven {

void AppendFormatV(std::string& out, const char* format, va_list args) {
    if (format == nullptr)
        return;
    char small[256];
    va_list copy;
    // vsnprintf uses up the list it is given, so each pass gets its own copy.
    va_copy(copy, args);
    int needed = std::vsnprintf(small, sizeof small, format, copy);
    va_end(copy);
    // An encoding error (negative) or empty result leaves out unchanged.
    if (needed <= 0)
        return;
    // needed excludes the terminator: 255 characters fit, 256 take the second pass.
    if (static_cast<size_t>(needed) < sizeof small) {
        out.append(small, static_cast<size_t>(needed));
        return;
    }
    size_t start = out.size();
    // The extra byte holds vsnprintf's terminator until the last resize drops it.
    out.resize(start + static_cast<size_t>(needed) + 1);
    va_copy(copy, args);
    std::vsnprintf(out.data() + start, static_cast<size_t>(needed) + 1, format, copy);
    va_end(copy);
    out.resize(start + static_cast<size_t>(needed));
}

std::string FormatStringV(const char* format, va_list args) {
    std::string text;
    AppendFormatV(text, format, args);
    return text;
}

namespace format_detail {

std::string FormatStringRaw(const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::string text = FormatStringV(format, args);
    va_end(args);
    return text;
}

void AppendFormatRaw(std::string& out, const char* format, ...) {
    va_list args;
    va_start(args, format);
    AppendFormatV(out, format, args);
    va_end(args);
}

} // namespace format_detail

} // namespace tollaven
