#pragma once
// The one way text becomes a number: property maps, settings, header values, FTP replies and the
// tag tree all read through these, so every reader agrees on blanks, signs, "0x" and overflow.
// None of them depends on the locale.

#include <cstdint>
#include <string_view>

namespace tollaven {

// Reads a decimal number (leading white space, an optional sign, digits, stopping at the first
// other character) or, when the text starts with "0x" or "0X", hexadecimal digits up to the first
// other character. `length` below 0 means up to the terminating zero; a null text gives 0.
// Decimal values beyond the int range saturate; hexadecimal keeps the low 32 bits, so
// "0xFFFFFFFF" gives -1.
int ParseInt(const char* text, int length);
// As ParseInt with 64 bits: decimal saturates to the int64 range, hexadecimal keeps the low 64
// bits ("0xFFFFFFFFFFFFFFFF" gives -1).
int64_t ParseInt64(const char* text, int length);

// As above, but `fallback` when the text holds no number: no digit after the optional white
// space and sign (an empty or null text, "-", "abc"). "0x" alone is a number (0).
int ParseIntOr(const char* text, int length, int fallback);
int64_t ParseInt64Or(const char* text, int length, int64_t fallback);

// A double as the C locale writes it ("1.5", " -2e3", "inf", "nan"); null, empty or no number
// gives 0.0. Out-of-range values saturate to +-infinity or 0.
double ParseDouble(const char* text);

// The same over a view, which need not be zero-terminated.
int ParseInt(std::string_view text);
int64_t ParseInt64(std::string_view text);
int ParseIntOr(std::string_view text, int fallback);
int64_t ParseInt64Or(std::string_view text, int64_t fallback);
double ParseDouble(std::string_view text);

} // namespace tollaven
