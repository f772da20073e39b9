#include "core/log/log_messages.h"

#include <cinttypes>

namespace tollaven {
namespace {

constexpr const char* kLogMessages[kLogMessageCount] = {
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

} // namespace

const char* GetLogMessageFormat(int number) {
    if (number < 0 || number >= kLogMessageCount)
        return nullptr;
    return kLogMessages[number];
}

std::string FormatLogMessageV(int number, va_list args) {
    const char* format = GetLogMessageFormat(number);
    return format == nullptr ? std::string() : FormatStringV(format, args);
}

std::string FormatLogMessageRaw(int number, ...) {
    va_list args;
    va_start(args, number);
    std::string text = FormatLogMessageV(number, args);
    va_end(args);
    return text;
}

} // namespace tollaven
