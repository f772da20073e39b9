// Runs the number parsers over hostile text with lengths taken from the input, and checks that
// the 32- and 64-bit readers and the fallback variants agree with each other.
#include "core/text/number_parse.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <string>
#include <string_view>

#include "fuzz/fuzz_support.h"

using tollaven::fuzzing::Require;

namespace {

int ClampToInt(int64_t value) {
    if (value > std::numeric_limits<int>::max())
        return std::numeric_limits<int>::max();
    if (value < std::numeric_limits<int>::min())
        return std::numeric_limits<int>::min();
    return static_cast<int>(value);
}

bool IsHex(std::string_view text) {
    return text.size() >= 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
}

void CheckIntegers(const char* text, int length, std::string_view view) {
    int value = tollaven::ParseInt(text, length);
    int64_t value64 = tollaven::ParseInt64(text, length);
    // Hexadecimal wraps: the 32-bit reader keeps the low half of the 64-bit one. Decimal
    // saturates: the 32-bit reader is the 64-bit one clamped.
    if (IsHex(view))
        Require(value == static_cast<int>(static_cast<uint32_t>(value64)));
    else
        Require(value == ClampToInt(value64));
    Require(tollaven::ParseInt(view) == value);
    Require(tollaven::ParseInt64(view) == value64);

    int a = tollaven::ParseIntOr(text, length, 1);
    int b = tollaven::ParseIntOr(text, length, 2);
    Require(a == b ? a == value : (a == 1 && b == 2 && value == 0));
    int64_t a64 = tollaven::ParseInt64Or(text, length, 1);
    int64_t b64 = tollaven::ParseInt64Or(text, length, 2);
    Require(a64 == b64 ? a64 == value64 : (a64 == 1 && b64 == 2 && value64 == 0));
    Require((a == b) == (a64 == b64));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0)
        return 0;
    // The first byte picks the length: negative means up to the terminating zero.
    int8_t lengthByte = static_cast<int8_t>(data[0]);
    std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
    const char* zeroTerminated = text.c_str();
    size_t untilZero = std::string_view(zeroTerminated).size();

    if (lengthByte < 0) {
        CheckIntegers(zeroTerminated, -1, std::string_view(zeroTerminated));
    } else {
        size_t length = static_cast<size_t>(lengthByte) % (text.size() + 1);
        // Straight from the input, which has no terminating zero, so a read past the length shows.
        CheckIntegers(reinterpret_cast<const char*>(data + 1), static_cast<int>(length),
                      std::string_view(reinterpret_cast<const char*>(data + 1), length));
    }
    Require(tollaven::ParseInt(zeroTerminated, -1) ==
            tollaven::ParseInt(zeroTerminated, static_cast<int>(untilZero)));

    double value = tollaven::ParseDouble(zeroTerminated);
    double viewValue = tollaven::ParseDouble(std::string_view(text));
    Require(value == viewValue || (std::isnan(value) && std::isnan(viewValue)));
    return 0;
}
