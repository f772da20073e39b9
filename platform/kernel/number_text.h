#pragma once
// Numbers to text and back without the C library's locale: a comma-decimal locale set by the
// desktop must never change how a stored "0.5" is read or written.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace tollaven {

std::string FormatInt64Text(int64_t value);
std::string FormatUInt64Text(uint64_t value);
// As printf's "%.<decimals>f" in the C locale (decimals 0 to 30).
std::string FormatFixedText(double value, int decimals);
// The shortest text that reads back to exactly the same double.
std::string FormatDoubleText(double value);

// What a "standard" leading-number read found: how many characters it took (0 when the text
// holds no number there) and whether the value had to be clamped.
struct NumberPrefix {
    size_t consumed = 0;
    bool overflow = false;
};

// Reads as strtoll does in the C locale: leading white space, an optional sign, decimal digits,
// stopping at the first other character. An out-of-range value saturates to the type's limits.
NumberPrefix ReadDecimalPrefix(std::string_view text, int64_t& value);
// Reads as strtod does in the C locale (white space, sign, digits, '.', exponent, "inf", "nan";
// no hexadecimal floats). An out-of-range value saturates to +-infinity or to 0.
NumberPrefix ReadDoublePrefix(std::string_view text, double& value);

} // namespace tollaven
