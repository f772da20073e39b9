#include "core/log/log_messages.h"

namespace tollaven {

const char* GetLogMessageFormat(int number) {
    if (number < 0 || number >= kLogMessageCount)
        return nullptr;
    return kLogMessageFormats[number];
}

std::string FormatLogMessageV(int number, va_list args) {
    const char* format = GetLogMessageFormat(number);
    return format == nullptr ? std::string() : FormatStringV(format, args);
}

namespace log_detail {

std::string FormatLogMessageRaw(int number, ...) {
    va_list args;
    va_start(args, number);
    std::string text = FormatLogMessageV(number, args);
    va_end(args);
    return text;
}

} // namespace log_detail

} // namespace tollaven
