/*
 * Compares the number readers, the number writers, the ASCII case helpers and FormatString with
 * fixed expected results. The readers hand the value back through a reference and return a
 * NumberPrefix that tells how many bytes were used and whether the value overflowed. The locale
 * test changes LC_NUMERIC for the whole process, so it has to restore the old setting before later
 * tests run.
 */
#include <gtest/gtest.h>

#include <clocale>
#include <cmath>

#include "platform/kernel/ascii.h"
#include "platform/kernel/format.h"
#include "platform/kernel/number_text.h"

namespace tollaven {
namespace {

TEST(NumberText, DecimalPrefixReadsLikeTheCLibrary) {
    struct Case {
        const char* text;
        int64_t value;
        // Counts leading spaces and the sign: "  -12abc" uses 2 + 3 = 5 bytes. 0 means that no
        // number was found, even after a lone "-".
        size_t consumed;
        // Set only beyond the range: INT64_MIN itself still fits. On overflow the value stops at
        // the nearest limit, but all digits are consumed.
        bool overflow;
    } cases[] = {
        {"  -12abc", -12, 5, false},
        {"+7", 7, 2, false},
        {"abc", 0, 0, false},
        {"-", 0, 0, false},
        {"9223372036854775807", INT64_MAX, 19, false},
        {"9223372036854775808", INT64_MAX, 19, true},
        {"-9223372036854775808", INT64_MIN, 20, false},
        {"-99999999999999999999", INT64_MIN, 21, true},
    };
    for (const Case& c : cases) {
        // The 42 shows that the reader writes 0 when it finds no number.
        int64_t value = 42;
        NumberPrefix read = ReadDecimalPrefix(c.text, value);
        EXPECT_EQ(value, c.value) << c.text;
        EXPECT_EQ(read.consumed, c.consumed) << c.text;
        EXPECT_EQ(read.overflow, c.overflow) << c.text;
    }
}

TEST(NumberText, DoublePrefixSaturatesAndStops) {
    struct Case {
        const char* text;
        double value;
        // "1e" uses 1 byte, since an exponent without digits is not part of the number. "0,5"
        // stops at the comma, and "1e-999" is used whole although it gives 0.
        size_t consumed;
    } cases[] = {
        {" 0.5x", 0.5, 4},  {"-1e3", -1000.0, 4},   {"1e", 1.0, 1},
        {".5", 0.5, 2},     {"1e999", INFINITY, 5}, {"-1e999", -INFINITY, 6},
        {"1e-999", 0.0, 6}, {"x", 0.0, 0},          {"0,5", 0.0, 1},
    };
    for (const Case& c : cases) {
        double value = 42;
        NumberPrefix read = ReadDoublePrefix(c.text, value);
        EXPECT_EQ(value, c.value) << c.text;
        EXPECT_EQ(read.consumed, c.consumed) << c.text;
    }
}

TEST(NumberText, FormattingIgnoresACommaDecimalLocale) {
    // Whatever locale the desktop sets, stored numbers keep their '.'.
    const char* previous = std::setlocale(LC_NUMERIC, nullptr);
    // Copied because the next setlocale call may overwrite the returned text.
    std::string saved = previous ? previous : "C";
    bool switched = std::setlocale(LC_NUMERIC, "de_DE.UTF-8") != nullptr;
    EXPECT_EQ(FormatFixedText(0.98, 2), "0.98");
    EXPECT_EQ(FormatFixedText(1.0 / 3.0, 10), "0.3333333333");
    double back = 0;
    ReadDoublePrefix(FormatDoubleText(0.1), back);
    // Exact equality is meant: the text must carry enough digits to give the same double back.
    EXPECT_EQ(back, 0.1);
    std::setlocale(LC_NUMERIC, saved.c_str());
    if (!switched)
        GTEST_LOG_(INFO) << "no comma-decimal locale installed; checked in the C locale only";
}

TEST(Ascii, FoldsOnlyAsciiLetters) {
    EXPECT_EQ(ToAsciiUpper("abc\xe9z"), "ABC\xe9Z");
    EXPECT_TRUE(EqualsNoCase("HTTP://", "http://"));
    // These bytes are one letter in two cases in Latin-1, but lie outside ASCII and so stay
    // different.
    EXPECT_FALSE(EqualsNoCase("\xc9", "\xe9"));
    // A plain byte comparison would give the opposite sign, as 'a' is above 'A'.
    EXPECT_LT(CompareNoCase("abc", "ABD"), 0);
    EXPECT_EQ(FindNoCase("xxHrEf=", "href"), 2u);
    EXPECT_TRUE(EndsWithNoCase("photo.JPG", ".jpg"));
}

TEST(Format, PassesStringObjectsSafelyAndGrows) {
    std::string name = "queue";
    EXPECT_EQ(FormatString("%s has %d items", name, 3), "queue has 3 items");
    std::string big(1000, 'x');
    EXPECT_EQ(FormatString("[%s]", big).size(), 1002u);
    std::string out = "a";
    AppendFormat(out, "%lld", static_cast<long long>(-5000000000LL));
    EXPECT_EQ(out, "a-5000000000");
}

} // namespace
} // namespace tollaven
