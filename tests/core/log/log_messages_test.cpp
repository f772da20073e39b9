/*
 * Checks the two lookups that turn numbers into log text. One maps a message number to a
 * printf-style format and fills it in; the other maps a result code to a short phrase, or to
 * "Error" and the number. The expected strings are spelled out in full, so a change to any wording
 * tested here must be made here as well.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <string>

#include "core/base/result_code.h"
#include "core/log/log_messages.h"
#include "core/log/result_text.h"

namespace tollaven {
namespace {

TEST(LogMessages, TableAndFormatting) {
    EXPECT_STREQ(GetLogMessageFormat(0), "Cannot socket (error: %d).");
    EXPECT_STREQ(GetLogMessageFormat(62), "URL \"%s\" already in list.");
    // 62 is the last valid number, so 63 and -1 probe just outside both ends of the table.
    EXPECT_EQ(GetLogMessageFormat(63), nullptr);
    EXPECT_EQ(GetLogMessageFormat(-1), nullptr);
    for (int number = 0; number < kLogMessageCount; ++number)
        EXPECT_NE(GetLogMessageFormat(number), nullptr) << number;

    EXPECT_EQ(FormatLogMessage(31, std::string("/tmp/x")), "Cannot create dir \"/tmp/x\".");
    EXPECT_EQ(FormatLogMessage(59, "/d"),
              "Directory \"/d\" does not exists. Would you like to create it?");
    EXPECT_EQ(FormatLogMessage(44, 2, 5), "--- Retry #2 from 5 ---");
    // A 64-bit size prints whole, not cut to 32 bits.
    EXPECT_EQ(FormatLogMessage(45, "f", int64_t{5000000000}, "now"),
              "File: \"f\", size: 5000000000, modified: now.");
    EXPECT_EQ(FormatLogMessage(61), "Empty URL.");
    // Texts and numbers are filled in as printf fills them, at the ends of their ranges too.
    EXPECT_EQ(FormatLogMessage(2, "h", 0, INT_MIN), "Cannot connect to h:0 (error: -2147483648).");
    EXPECT_EQ(FormatLogMessage(44, INT_MAX, -7), "--- Retry #2147483647 from -7 ---");
    EXPECT_EQ(FormatLogMessage(45, "", INT64_MIN, ""), "File: \"\", size: -9223372036854775808, "
                                                       "modified: .");
    // Percent signs inside arguments must come out verbatim: "a%d" is data and must not be read as
    // a second format.
    EXPECT_EQ(FormatLogMessage(50, "a%d", "%s", "100%"),
              "Transfer aborted: a%d, bytes expected %s, received 100%.");
    // The C standard leaves a null pointer for %s undefined, so this pins the "(null)" text.
    EXPECT_EQ(FormatLogMessage(11, static_cast<const char*>(nullptr)),
              "File not found \"(null)\".");
    // Numbers outside the table do not compile with FormatLogMessage; at run time they give "".
    EXPECT_EQ(log_detail::FormatLogMessageRaw(63, 1), "");
    EXPECT_EQ(log_detail::FormatLogMessageRaw(-1), "");
}

// Two stop codes share one phrase. Named codes can also take the fallback, as
// kResultTooManyRedirects does with "Error 1010", and a negative code keeps its sign.
TEST(ResultText, KnownCodesAndTheFallback) {
    struct Case {
        int32_t code;
        const char* text;
    } cases[] = {
        {kResultOk, "none"},
        {kResultStopped, "stopped"},
        {kResultStoppedByOwner, "stopped"},
        {kResultReadOnly, "is read only"},
        {kResultDecompressionFailed, "decompression failed"},
        {kResultRemoteUnavailable, "remote resource temporary unavailable"},
        {kResultHttpRedirectOutside, "HTTP redirect outside"},
        {kResultFtpLoginNotSupported, "FTP login type not supported"},
        {kResultTooManyRedirects, "Error 1010"},
        {kResultResumeNotHonoured, "Error 1020"},
        {kResultPostFileShort, "Error 112"},
        {-5, "Error -5"},
        {10054, "Error 10054"},
    };
    // The code is streamed into a failure to show which row broke.
    for (const Case& c : cases)
        EXPECT_EQ(GetResultText(c.code), c.text) << c.code;
}

} // namespace
} // namespace tollaven
