/*
 * Checks the parsers that read an int, a 64-bit integer or a double from the start of a text. The
 * tables pair a text and, for integers, a length with the expected value; a length of -1 reads up
 * to the terminating zero. Decimal integers saturate at the limits of the type, while hexadecimal
 * ones keep the low bits. The locale test changes state of the whole process and puts it back.
 */
#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <limits>
#include <string>

#include "core/text/number_parse.h"

namespace tollaven {
namespace {

constexpr int kIntMax = std::numeric_limits<int>::max();
constexpr int kIntMin = std::numeric_limits<int>::min();
constexpr int64_t kInt64Max = std::numeric_limits<int64_t>::max();
constexpr int64_t kInt64Min = std::numeric_limits<int64_t>::min();

struct IntCase {
    const char* text;
    int length;
    int expected;
};

TEST(ParseInt, ReadsDecimalAndHexadecimal) {
    // The 0x mark counts only at the very start, and a sign after it ends the number, so 0x-5
    // gives 0. One magnitude shows both overflow rules: 2147483648 stops at kIntMax, but
    // 0x80000000 wraps to kIntMin.
    const IntCase cases[] = {
        {"0x1F", -1, 31},
        {"0X1f", -1, 31},
        {"  -12", -1, -12},
        {"\t\n+7 apples", -1, 7},
        {"0x", -1, 0},
        {"0x00001F", -1, 31},
        {"0x1Fzz", -1, 31},
        {"0x-5", -1, 0},
        // Hexadecimal keeps the low 32 bits.
        {"0xFFFFFFFF", -1, -1},
        {"0x123456789", -1, 0x23456789},
        {"0x80000000", -1, kIntMin},
        // Blanks before the mark make it decimal, which stops at the 'x'.
        {" 0x10", -1, 0},
        {"-0x10", -1, 0},
        {"12abc", -1, 12},
        {"abc", -1, 0},
        {"", -1, 0},
        {"-", -1, 0},
        {"2147483647", -1, kIntMax},
        {"-2147483648", -1, kIntMin},
        {"2147483648", -1, kIntMax},
        {"-99999999999999999999999", -1, kIntMin},
    };
    for (const IntCase& c : cases)
        EXPECT_EQ(ParseInt(c.text, c.length), c.expected) << '"' << c.text << '"';
    // A null text gives 0 even when a positive length claims characters.
    EXPECT_EQ(ParseInt(nullptr, -1), 0);
    EXPECT_EQ(ParseInt(nullptr, 5), 0);
}

TEST(ParseInt, ReadsNoFurtherThanTheLength) {
    // The mark uses up two characters of the length: 0x1F gives 0 at length 2 and 1 at length 3.
    // Digits past the limit do not count towards overflow, so nine characters of 2147483648 give
    // 214748364.
    const IntCase cases[] = {
        {"12345", 2, 12}, {"12345", 0, 0},
        {"0x1F", 3, 1},   {"0x1F", 2, 0},
        {"0x1F", 1, 0},   {"-5", 1, 0},
        {"99", 1, 9},     {"0xFFFFFFFFFF", 6, 0xFFFF},
        {"7", 1, 7},      {"2147483648", 9, 214748364},
    };
    for (const IntCase& c : cases)
        EXPECT_EQ(ParseInt(c.text, c.length), c.expected) << c.text << " length " << c.length;
    // A zero inside the length ends the number like any other non-digit.
    EXPECT_EQ(ParseInt(std::string("12\0"
                                   "34",
                                   5)
                           .c_str(),
                       5),
              12);
    // The view overload honours the view's end even without a terminating zero.
    std::string_view digits = "123456";
    EXPECT_EQ(ParseInt(digits.substr(0, 3)), 123);
    EXPECT_EQ(ParseInt(std::string_view("0x1F").substr(0, 3)), 1);
}

TEST(ParseInt64, ReadsSixtyFourBitsBothWays) {
    // The 17-digit 0x1FFFFFFFFFFFFFFFE loses its leading 1 and leaves 0xFFFFFFFFFFFFFFFE, which is
    // -2. 0xffffffff fits here and stays positive, where ParseInt gives -1.
    struct Case {
        const char* text;
        int length;
        int64_t expected;
    } cases[] = {
        {"0x123456789", -1, 0x123456789LL},
        {"-5000000000", -1, -5000000000LL},
        {"  +5000000000x", -1, 5000000000LL},
        {"0x7FFFFFFFFFFFFFFF", -1, kInt64Max},
        {"0xFFFFFFFFFFFFFFFF", -1, -1},
        // Beyond 16 digits the low 64 bits stay, as ParseInt keeps its low 32.
        {"0x1FFFFFFFFFFFFFFFE", -1, -2},
        {"0xffffffff", -1, 0xFFFFFFFFLL},
        {"0x", -1, 0},
        {"9223372036854775807", -1, kInt64Max},
        {"-9223372036854775808", -1, kInt64Min},
        {"99999999999999999999", -1, kInt64Max},
        {"-99999999999999999999", -1, kInt64Min},
        {"x", -1, 0},
        // The length holds for decimal text too.
        {"123456789012", 3, 123},
        {"5000000000", 0, 0},
        {"0x123456789", 5, 0x123},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ParseInt64(c.text, c.length), c.expected) << c.text << " length " << c.length;
    EXPECT_EQ(ParseInt64(nullptr, -1), 0);
    EXPECT_EQ(ParseInt64(std::string_view("5000000000").substr(0, 4)), 5000);
}

TEST(ParseIntOr, GivesTheFallbackOnlyWhenNoNumberIsThere) {
    // A sign without a digit right after it is no number, but a lone 0x counts as 0. The rows hold
    // values on which both widths agree, since each one runs through ParseIntOr and ParseInt64Or.
    const IntCase cases[] = {
        {"", -1, 77},        {"   ", -1, 77},
        {"-", -1, 77},       {"+x", -1, 77},
        {"abc", -1, 77},     {"- 5", -1, 77},
        {"12", 0, 77},       {"0", -1, 0},
        {"-0", -1, 0},       {"0x", -1, 0},
        {"0xZZ", -1, 0},     {" -3", -1, -3},
        {"5 apples", -1, 5}, {"-2147483648", -1, kIntMin},
        {"0x1F", -1, 31},    {"12", 1, 1},
    };
    for (const IntCase& c : cases) {
        // 77 does not occur as a parsed value in the table, so the fallback cannot be confused
        // with a real result.
        EXPECT_EQ(ParseIntOr(c.text, c.length, 77), c.expected)
            << '"' << c.text << "\" length " << c.length;
        EXPECT_EQ(ParseInt64Or(c.text, c.length, 77), c.expected)
            << '"' << c.text << "\" length " << c.length;
    }
    // A saturated value is still a number, not the fallback.
    EXPECT_EQ(ParseIntOr("99999999999", -1, 77), kIntMax);
    EXPECT_EQ(ParseIntOr(nullptr, -1, 77), 77);
    EXPECT_EQ(ParseInt64Or(nullptr, -1, -1), -1);
    EXPECT_EQ(ParseInt64Or("-5000000000", -1, 1), -5000000000LL);
    EXPECT_EQ(ParseIntOr(std::string_view("x1"), 9), 9);
    EXPECT_EQ(ParseInt64Or(std::string_view(""), kInt64Min), kInt64Min);
}

TEST(ParseDouble, ReadsTheCLocaleForm) {
    struct Case {
        const char* text;
        double expected;
    } cases[] = {
        {"0.5", 0.5},  {" -1e3x", -1000.0}, {"abc", 0.0},        {"", 0.0},    {"1,5", 1.0},
        {".25", 0.25}, {"1e999", INFINITY}, {"-inf", -INFINITY}, {"12", 12.0}, {"+3.", 3.0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ParseDouble(c.text), c.expected) << '"' << c.text << '"';
    EXPECT_EQ(ParseDouble(nullptr), 0.0);
    // NaN is not equal to itself, so EXPECT_EQ could not check it.
    EXPECT_TRUE(std::isnan(ParseDouble("nan")));
    EXPECT_EQ(ParseDouble(std::string_view("2.75").substr(0, 3)), 2.7);
}

TEST(ParseDouble, IgnoresACommaDecimalLocale) {
    const char* previous = std::setlocale(LC_NUMERIC, nullptr);
    // The copy has to be made before the switch, as a later setlocale call may overwrite the
    // string behind the pointer.
    std::string saved = previous ? previous : "C";
    // Where the locale is missing, setlocale returns null and changes nothing, and the checks
    // below still hold.
    bool switched = std::setlocale(LC_NUMERIC, "de_DE.UTF-8") != nullptr;
    EXPECT_EQ(ParseDouble("0.98"), 0.98);
    EXPECT_EQ(ParseDouble("0,98"), 0.0);
    // Later tests in the process would inherit the locale. EXPECT_EQ does not return on failure,
    // so this line is still reached.
    std::setlocale(LC_NUMERIC, saved.c_str());
    if (!switched)
        GTEST_LOG_(INFO) << "no comma-decimal locale installed; checked in the C locale only";
}

} // namespace
} // namespace tollaven
