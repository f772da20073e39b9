#pragma once
// The numbered messages of the transfer logs. Writers pass the number, never the text: the
// numbers are part of the interface between the protocol code and the log.
//
// Each format takes printf arguments: "%d" an int, "%s" a zero-terminated text (a std::string
// passed to the template forms is turned into one), and message 45's size a 64-bit int.

#include <cstdarg>
#include <string>

#include "platform/kernel/format.h"

namespace tollaven {

constexpr int kLogMessageCount = 63;

// The format of a message, or null for a number outside 0 to 62.
const char* GetLogMessageFormat(int number);

// The formatted message; "" for a number outside 0 to 62. The list is copied, so the caller
// may use it again.
std::string FormatLogMessageV(int number, va_list args);
std::string FormatLogMessageRaw(int number, ...);

template <typename... Args>
std::string FormatLogMessage(int number, const Args&... args) {
    return FormatLogMessageRaw(number, format_detail::ToFormatArg(args)...);
}

} // namespace tollaven
