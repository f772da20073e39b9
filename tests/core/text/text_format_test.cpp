/*
 * Fixes the exact text of speeds, sizes, grouped numbers, durations and percentages, mostly at the
 * values where a unit or the number of decimals changes. Negative or impossible input yields a
 * text the caller passes in, except for short sizes, which give an empty one. The last test runs
 * under a locale with a decimal comma and restores the C locale.
 */
#include <gtest/gtest.h>

#include <clocale>
#include <cstdint>
#include <limits>

#include "core/text/text_format.h"

namespace tollaven {
namespace {

TEST(TextFormat, SpeedsByUnit) {
    // A unit gives way to the next at 100 of it, not at 1024. 102399 / 1024 rounds to 100.00 KB/s,
    // while 102400 is exactly 100 KB and shows as 0.10 MB/s. From 100 TB on the text is INF.
    struct Case {
        int64_t value;
        const char* text;
    } cases[] = {
        {-1, "n/a"},
        {0, "0 B/s"},
        {99, "99 B/s"},
        {100, "0.10 KB/s"},
        {102399, "100.00 KB/s"},
        {102400, "0.10 MB/s"},
        {1048576, "1.00 MB/s"},
        {107374182399, "100.00 GB/s"},
        {109951162777599, "100.00 TB/s"},
        {109951162777600, "INF"},
        {std::numeric_limits<int64_t>::max(), "INF"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FormatSpeed(c.value, "n/a"), c.text) << c.value;
}

TEST(TextFormat, ShortSizesAtEveryThreshold) {
    // The next unit starts at 999 of the current one: 999 / 1024 gives 0.98 KB. Scaled values have
    // two decimals below 9, one from 9 and none from 99, chosen before rounding: 9215 bytes are
    // just under 9 KB and give 9.00, 9216 give 9.0.
    struct Case {
        int64_t value;
        const char* text;
    } cases[] = {
        {-5, ""},
        {0, "0 Bytes"},
        {1, "1 Byte"},
        {998, "998 Bytes"},
        {999, "0.98 KB"},
        {9215, "9.00 KB"},
        {9216, "9.0 KB"},
        {101375, "99.0 KB"},
        {101376, "99 KB"},
        {1022975, "999 KB"},
        {1022976, "0.98 MB"},
        {1048576, "1.00 MB"},
        {9437184, "9.0 MB"},
        {103809024, "99 MB"},
        {1047527424, "0.98 GB"},
        {9663676416, "9.0 GB"},
        {106300440576, "99 GB"},
        {1072668082176, "0.98 TB"},
        {1099511627776, "1.00 TB"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FormatSizeShort(c.value), c.text) << c.value;
}

TEST(TextFormat, SizeStyles) {
    struct Case {
        int64_t value;
        // A plain int lets the table include 99, a style without a name, which comes out like
        // kSizePlain.
        int style;
        const char* text;
    } cases[] = {
        {1234567, kSizePlain, "1234567"},
        {1234567, 99, "1234567"},
        {1, kSizeBytes, "1 Byte"},
        {2, kSizeBytes, "2 Bytes"},
        {1234567, kSizeShort, "1.18 MB"},
        {1234567, kSizeShortAndRaw, "1.18 MB (1234567 Bytes)"},
        {1234567, kSizeShortAndGrouped, "1.18 MB (1,234,567 Bytes)"},
        {998, kSizeShortAndGrouped, "998 Bytes"},
        {1, kSizeShortAndRaw, "1 Bytes"},
        {1234567, kSizeGrouped, "1,234,567"},
        {1, kSizeGroupedBytes, "1 Byte"},
        {1234, kSizeGroupedBytes, "1,234 Bytes"},
        {-1, kSizeBytes, "?"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FormatSize(c.value, c.style, "?"), c.text) << c.value << " style " << c.style;
}

TEST(TextFormat, GroupedNumbersAndDurations) {
    EXPECT_EQ(FormatGroupedNumber(-1234, ','), "-1,234");
    EXPECT_EQ(FormatGroupedNumber(100, ','), "100");
    EXPECT_EQ(FormatGroupedNumber(0, ','), "0");
    EXPECT_EQ(FormatGroupedNumber(123456, '\0'), "123456");
    // The smallest int64_t has no positive counterpart in the type, so stripping the sign by plain
    // negation would overflow.
    EXPECT_EQ(FormatGroupedNumber(std::numeric_limits<int64_t>::min(), '.'),
              "-9.223.372.036.854.775.808");
    EXPECT_EQ(FormatInt64(-42), "-42");

    // 90061 is 25 * 3600 + 61 seconds; hours run on past 24 and are not padded.
    EXPECT_EQ(FormatDuration(90061, "-"), "25:01:01");
    EXPECT_EQ(FormatDuration(0, "-"), "0:00:00");
    EXPECT_EQ(FormatDuration(59, "-"), "0:00:59");
    EXPECT_EQ(FormatDuration(-1, "-"), "-");
}

TEST(TextFormat, Percentages) {
    // The result is the first number as a share of the second. Nothing out of nothing counts as
    // complete, while more than the total or a negative total gives -1, which FormatPercent turns
    // into the caller's text.
    EXPECT_DOUBLE_EQ(GetPercentDone(5, 0), -1.0);
    EXPECT_DOUBLE_EQ(GetPercentDone(0, 0), 100.0);
    EXPECT_DOUBLE_EQ(GetPercentDone(1, 4), 25.0);
    EXPECT_DOUBLE_EQ(GetPercentDone(5, 4), -1.0);
    EXPECT_DOUBLE_EQ(GetPercentDone(0, -1), -1.0);
    EXPECT_EQ(FormatPercent(5, 0, "?"), "?");
    EXPECT_EQ(FormatPercent(0, 0, "?"), "100 %");
    EXPECT_EQ(FormatPercent(2, 3, "?"), "67 %");
}

// A desktop locale with a decimal comma must not reach the texts.
TEST(TextFormat, DecimalPointWhateverTheLocale) {
    const char* locales[] = {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "ru_RU.UTF-8"};
    const char* set = nullptr;
    for (const char* name : locales) {
        set = std::setlocale(LC_ALL, name);
        if (set != nullptr)
            break;
    }
    if (set == nullptr)
        GTEST_SKIP() << "no locale with a decimal comma is installed";
    // Both texts are made while the foreign locale is active but compared after the reset, so a
    // failed check cannot leave it set for later tests.
    std::string size = FormatSizeShort(1234567);
    std::string speed = FormatSpeed(1234567, "");
    std::setlocale(LC_ALL, "C");
    EXPECT_EQ(size, "1.18 MB");
    EXPECT_EQ(speed, "1.18 MB/s");
}

} // namespace
} // namespace tollaven
