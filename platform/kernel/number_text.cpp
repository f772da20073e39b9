/*
 * Turns numbers into text with std::to_chars, and reads them from the front of a text by skipping
 * spaces and taking the sign before the digits. Integers are summed digit by digit against a
 * limit. For floating-point text, the extent of the number is scanned first and just that range
 * goes to std::from_chars; a range error is then settled from the decimal exponent, which is
 * itself read with the integer reader.
 */
#include "platform/kernel/number_text.h"

#include <charconv>
#include <cmath>
#include <limits>

#include "platform/kernel/ascii.h"

namespace tollaven {
namespace {

size_t SkipSpaces(std::string_view text, size_t pos) {
    while (pos < text.size() && IsAsciiSpace(text[pos]))
        ++pos;
    return pos;
}

// The length of a floating-point number in the C locale's form starting at `pos`, without sign.
size_t ScanFloatBody(std::string_view text, size_t pos) {
    size_t start = pos;
    size_t digits = 0;
    while (pos < text.size() && IsAsciiDigit(text[pos])) {
        ++pos;
        ++digits;
    }
    if (pos < text.size() && text[pos] == '.') {
        ++pos;
        while (pos < text.size() && IsAsciiDigit(text[pos])) {
            ++pos;
            ++digits;
        }
    }
    // At least one digit is needed on either side of the point: "5." and ".5" are numbers, "."
    // alone is not.
    if (digits == 0)
        return 0;
    if (pos < text.size() && (text[pos] == 'e' || text[pos] == 'E')) {
        size_t exponent = pos + 1;
        if (exponent < text.size() && (text[exponent] == '+' || text[exponent] == '-'))
            ++exponent;
        // The exponent counts only when a digit follows it, so "2e+" takes one character and
        // leaves "e+" unread.
        if (exponent < text.size() && IsAsciiDigit(text[exponent])) {
            while (exponent < text.size() && IsAsciiDigit(text[exponent]))
                ++exponent;
            pos = exponent;
        }
    }
    return pos - start;
}

// The power of ten of the first significant digit of a number in the form ScanFloatBody took,
// saturating; used only to tell an overflow from an underflow.
int64_t DecimalExponentOf(std::string_view body) {
    size_t e = body.find_first_of("eE");
    std::string_view mantissa = body.substr(0, e);
    int64_t exponent = 0;
    if (e != std::string_view::npos)
        ReadDecimalPrefix(body.substr(e + 1), exponent);
    size_t point = mantissa.find('.');
    std::string_view integer = mantissa.substr(0, point);
    size_t firstSignificant = integer.find_first_not_of('0');
    int64_t position = 0;
    if (firstSignificant != std::string_view::npos) {
        // "1234.5" gives 3: four integer digits from the first nonzero one, less one.
        position = static_cast<int64_t>(integer.size() - firstSignificant) - 1;
    } else if (point != std::string_view::npos) {
        std::string_view fraction = mantissa.substr(point + 1);
        size_t first = fraction.find_first_not_of('0');
        // "0.005" gives -3: two zeros after the point make -2, less one.
        position =
            -static_cast<int64_t>(first == std::string_view::npos ? fraction.size() : first) - 1;
    }
    // Bounding the exponent before the sum keeps position + exponent from overflowing int64_t.
    if (exponent > INT64_MAX / 2)
        return INT64_MAX / 2;
    if (exponent < INT64_MIN / 2)
        return INT64_MIN / 2;
    return position + exponent;
}

} // namespace

std::string FormatInt64Text(int64_t value) {
    // The longest value, INT64_MIN, takes 20 characters. to_chars writes no terminating zero, so
    // the end comes from result.ptr.
    char buffer[24];
    auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}

std::string FormatUInt64Text(uint64_t value) {
    char buffer[24];
    auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}

std::string FormatFixedText(double value, int decimals) {
    if (decimals < 0)
        decimals = 0;
    // This bound is what makes the buffer below large enough: 1 + 309 + 1 + 30 is 341 characters.
    if (decimals > 30)
        decimals = 30;
    if (std::isnan(value))
        return std::signbit(value) ? "-nan" : "nan";
    if (std::isinf(value))
        return value < 0 ? "-inf" : "inf";
    // 309 integer digits at most, a sign, a point and the decimals.
    char buffer[400];
    auto result =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals);
    return std::string(buffer, result.ptr);
}

std::string FormatDoubleText(double value) {
    char buffer[64];
    auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}

NumberPrefix ReadDecimalPrefix(std::string_view text, int64_t& value) {
    value = 0;
    size_t pos = SkipSpaces(text, 0);
    bool negative = false;
    if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) {
        negative = text[pos] == '-';
        ++pos;
    }
    size_t digitsStart = pos;
    uint64_t magnitude = 0;
    // The negative side reaches one further, as INT64_MIN has the magnitude 2^63.
    const uint64_t limit = negative ? uint64_t{1} << 63 : uint64_t{INT64_MAX};
    bool overflow = false;
    while (pos < text.size() && IsAsciiDigit(text[pos])) {
        unsigned digit = static_cast<unsigned>(text[pos] - '0');
        if (!overflow) {
            // Tests magnitude * 10 + digit > limit without computing a product that could wrap.
            // With the positive limit 9223372036854775807 and magnitude 922337203685477580, a
            // digit 7 still fits, while 8 lowers the quotient to 922337203685477579 and overflows.
            if (magnitude > (limit - digit) / 10)
                overflow = true;
            else
                magnitude = magnitude * 10 + digit;
        }
        // Digits after an overflow are still consumed, so the caller goes on behind the whole
        // number.
        ++pos;
    }
    // Without digits nothing counts as consumed, not even the spaces and sign already passed.
    if (pos == digitsStart)
        return {};
    if (overflow)
        value = negative ? INT64_MIN : INT64_MAX;
    else if (negative)
        value = magnitude == (uint64_t{1} << 63) ? INT64_MIN : -static_cast<int64_t>(magnitude);
    else
        value = static_cast<int64_t>(magnitude);
    return {pos, overflow};
}

NumberPrefix ReadDoublePrefix(std::string_view text, double& value) {
    value = 0.0;
    size_t pos = SkipSpaces(text, 0);
    bool negative = false;
    if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) {
        negative = text[pos] == '-';
        ++pos;
    }
    std::string_view rest = text.substr(pos);
    if (StartsWithNoCase(rest, "inf")) {
        value = negative ? -std::numeric_limits<double>::infinity()
                         : std::numeric_limits<double>::infinity();
        // The longer word is taken only when complete: "infinite" consumes three letters.
        size_t length = StartsWithNoCase(rest, "infinity") ? 8 : 3;
        return {pos + length, false};
    }
    if (StartsWithNoCase(rest, "nan")) {
        value = negative ? -std::numeric_limits<double>::quiet_NaN()
                         : std::numeric_limits<double>::quiet_NaN();
        return {pos + 3, false};
    }
    size_t length = ScanFloatBody(text, pos);
    if (length == 0)
        return {};
    double magnitude = 0.0;
    // The sign stays outside the range because from_chars does not accept a '+'.
    auto result = std::from_chars(text.data() + pos, text.data() + pos + length, magnitude,
                                  std::chars_format::general);
    bool overflow = false;
    if (result.ec == std::errc::result_out_of_range) {
        // from_chars leaves the value alone on a range error: decide by the exponent's sign.
        overflow = true;
        // "1e400" has exponent 400 and becomes infinity; "1e-400" has -400 and becomes 0.
        magnitude = DecimalExponentOf(text.substr(pos, length)) < 0
                        ? 0.0
                        : std::numeric_limits<double>::infinity();
    }
    // Negating afterwards also keeps the sign of zero: "-0" gives -0.0.
    value = negative ? -magnitude : magnitude;
    return {pos + length, overflow};
}

} // namespace tollaven
