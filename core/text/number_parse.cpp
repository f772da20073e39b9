/*
 * Reads text as integers and doubles through one shared path, so the overloads cannot disagree.
 * The pointer forms first turn their arguments into a view, and all integer forms end in one of
 * two Impl functions, for 32 and 64 bits. Those look for the hexadecimal mark before trying
 * decimal, and differ from each other in how they treat a number that is too large. Nothing is
 * kept between calls.
 */
#include "core/text/number_parse.h"

#include <limits>
#include <optional>

#include "platform/kernel/ascii.h"
#include "platform/kernel/number_text.h"

namespace tollaven {
namespace {

std::string_view ViewOf(const char* text, int length) {
    // Null has to be ruled out first: the one-argument view constructor below searches for the
    // terminating zero and must not get a null pointer.
    if (text == nullptr)
        return {};
    if (length < 0)
        return std::string_view(text);
    return std::string_view(text, static_cast<size_t>(length));
}

// The mark counts only at the very start. " 0x10" and "-0x10" go to the decimal reader, which
// stops at the 'x' and gives 0.
bool HasHexMark(std::string_view text) {
    return text.size() >= 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
}

// Digits after the "0x" mark, value * 16 + digit wrapping in the unsigned type, which keeps the
// low bits of an over-long number.
template <typename Unsigned>
Unsigned ReadHexAfterMark(std::string_view text) {
    Unsigned value = 0;
    for (size_t pos = 2; pos < text.size(); ++pos) {
        int digit = HexDigitValue(text[pos]);
        if (digit < 0)
            break;
        // With 32 bits, "0x1FFFFFFFF" holds 0x1FFFFFFF after eight digits; the ninth pushes the
        // leading 1 out and leaves 0xFFFFFFFF.
        value = static_cast<Unsigned>(value * 16u + static_cast<Unsigned>(digit));
    }
    return value;
}

// Keeps "no digits" apart from a real 0, so that a caller's fallback never replaces a written "0".
std::optional<int64_t> ReadDecimal(std::string_view text) {
    int64_t value = 0;
    if (ReadDecimalPrefix(text, value).consumed == 0)
        return std::nullopt;
    return value;
}

// Limits before narrowing, as a plain cast would turn 3000000000 into a negative number; here it
// becomes 2147483647.
int ClampToInt(int64_t value) {
    if (value > std::numeric_limits<int>::max())
        return std::numeric_limits<int>::max();
    if (value < std::numeric_limits<int>::min())
        return std::numeric_limits<int>::min();
    return static_cast<int>(value);
}

int ParseIntOrImpl(std::string_view text, int fallback) {
    if (HasHexMark(text))
        return static_cast<int>(ReadHexAfterMark<uint32_t>(text));
    std::optional<int64_t> value = ReadDecimal(text);
    return value ? ClampToInt(*value) : fallback;
}

int64_t ParseInt64OrImpl(std::string_view text, int64_t fallback) {
    if (HasHexMark(text))
        return static_cast<int64_t>(ReadHexAfterMark<uint64_t>(text));
    return ReadDecimal(text).value_or(fallback);
}

} // namespace

int ParseInt(const char* text, int length) {
    return ParseIntOrImpl(ViewOf(text, length), 0);
}

int64_t ParseInt64(const char* text, int length) {
    return ParseInt64OrImpl(ViewOf(text, length), 0);
}

int ParseIntOr(const char* text, int length, int fallback) {
    return ParseIntOrImpl(ViewOf(text, length), fallback);
}

int64_t ParseInt64Or(const char* text, int length, int64_t fallback) {
    return ParseInt64OrImpl(ViewOf(text, length), fallback);
}

double ParseDouble(const char* text) {
    return ParseDouble(ViewOf(text, -1));
}

int ParseInt(std::string_view text) {
    return ParseIntOrImpl(text, 0);
}

int64_t ParseInt64(std::string_view text) {
    return ParseInt64OrImpl(text, 0);
}

int ParseIntOr(std::string_view text, int fallback) {
    return ParseIntOrImpl(text, fallback);
}

int64_t ParseInt64Or(std::string_view text, int64_t fallback) {
    return ParseInt64OrImpl(text, fallback);
}

double ParseDouble(std::string_view text) {
    double value = 0.0;
    ReadDoublePrefix(text, value);
    return value;
}

} // namespace tollaven
