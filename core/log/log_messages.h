#pragma once
// The numbered messages of the transfer logs. Writers pass the number, never the text: the
// numbers are part of the interface between the protocol code and the log.
//
// Each format takes printf arguments: "%d" an int, "%s" a zero-terminated text (a std::string
// passed to the checked forms is turned into one), and message 45's size an int64_t. The table
// is here so that the compiler checks every numbered write against its message.

#include <cinttypes>
#include <cstdarg>
#include <string>
#include <type_traits>

#include "platform/kernel/format.h"

namespace tollaven {

constexpr int kLogMessageCount = 63;

inline constexpr const char* kLogMessageFormats[kLogMessageCount] = {
    "Cannot socket (error: %d).",                                     // 0
    "Cannot connect to %s:%d.",                                       // 1
    "Cannot connect to %s:%d (error: %d).",                           // 2
    "Connecting to %s:%d...",                                         // 3
    "Connected to %s:%d.",                                            // 4
    "Resolving %s..",                                                 // 5
    "Cannot find server or DNS Error, host name: \"%s\".",            // 6
    "Host name resolved: \"%s\" => \"%s\".",                          // 7
    "Incorrect parameter \"%s\".",                                    // 8
    "Login type is not supported: \"%s\".",                           // 9
    "Skey pass phrase generated \"%s\".",                             // 10
    "File not found \"%s\".",                                         // 11
    "Directory not found \"%s\".",                                    // 12
    "Access denied \"%s\".",                                          // 13
    "Cannot get file info \"%s\".",                                   // 14
    "Getting file info \"%s\".",                                      // 15
    "Transfer finished.",                                             // 16
    "Transfer failed.",                                               // 17
    "Transferring...",                                                // 18
    "Connection failed.",                                             // 19
    "Connecting...",                                                  // 20
    "Removing file \"%s\".",                                          // 21
    "Removing dir \"%s\".",                                           // 22
    "Cannot remove file \"%s\".",                                     // 23
    "Cannot remove dir \"%s\".",                                      // 24
    "Connection closed.",                                             // 25
    "Control connection closed.",                                     // 26
    "Control connection closed (%d).",                                // 27
    "Data connection closed.",                                        // 28
    "Data connection closed (%d).",                                   // 29
    "Cannot open file \"%s\".",                                       // 30
    "Cannot create dir \"%s\".",                                      // 31
    "Cannot copy file \"%s\" to \"%s\".",                             // 32
    "Cannot copy dir \"%s\" to \"%s\".",                              // 33
    "Cannot connect to %s:%d via proxy.",                             // 34
    "Cannot connect to %s:%d via proxy (error: %d).",                 // 35
    "Reusing existing connection.",                                   // 36
    "Protocol or operation is not supported or implemented: \"%s\".", // 37
    "Timeout on: \"%s\".",                                            // 38
    "Sending request.",                                               // 39
    "Sending request: \"%s\".",                                       // 40
    "Received reply.",                                                // 41
    "Received reply: \"%s\".",                                        // 42
    "--- Retry #%d ---",                                              // 43
    "--- Retry #%d from %d ---",                                      // 44
    "File: \"%s\", size: %" PRId64 ", modified: %s.",                 // 45
    "Waiting %d milliseconds...",                                     // 46
    "Waiting %d seconds...",                                          // 47
    "Transfer retry #%d.",                                            // 48
    "Protocol error: %s.",                                            // 49
    "Transfer aborted: %s, bytes expected %s, received %s.",          // 50
    "Server certificate was auto accepted.",                          // 51
    "Server certificate info: valid from %s, to %s.",                 // 52
    "Server certificate denied by user.",                             // 53
    "Decompressing file %s.",                                         // 54
    "Copying file \"%s\" to \"%s\".",                                 // 55
    "Copying dir \"%s\" to \"%s\".",                                  // 56
    "Empty operation.",                                               // 57
    "Transfer stopped.",                                              // 58
    "Directory \"%s\" does not exists. Would you like to create it?", // 59
    "Invalid URL \"%s\".",                                            // 60
    "Empty URL.",                                                     // 61
    "URL \"%s\" already in list.",                                    // 62
};

// The format of a message, or null for a number outside 0 to 62.
const char* GetLogMessageFormat(int number);
// Whether the message takes no arguments, so that its format is its text.
bool IsPlainLogMessage(int number);

// The formatted message; "" for a number outside 0 to 62. The list is copied, so the caller
// may use it again.
std::string FormatLogMessageV(int number, va_list args);

namespace log_detail {

std::string FormatLogMessageRaw(int number, ...);

inline void LogMessageNumberIsOutOfRange() {}

} // namespace log_detail

// A message number checked, while the program is compiled, to be in the table and to fit the
// arguments of the call it is given to (as CFormatString checks a format).
template <typename... Args>
class CLogMessageNumber {
public:
    consteval CLogMessageNumber(int number) : m_number(number) {
        if (number < 0 || number >= kLogMessageCount)
            log_detail::LogMessageNumberIsOutOfRange();
        else
            format_detail::RequireFormatFits<Args...>(kLogMessageFormats[number]);
    }
    int Get() const { return m_number; }

private:
    int m_number;
};

template <typename... Args>
using CCheckedLogMessage = CLogMessageNumber<std::type_identity_t<Args>...>;

template <typename... Args>
std::string FormatLogMessage(CCheckedLogMessage<Args...> number, const Args&... args) {
    return log_detail::FormatLogMessageRaw(number.Get(), format_detail::ToFormatArg(args)...);
}

} // namespace tollaven
