#pragma once
// Byte strings written as hex in tests, the way the RFCs and MS-NLMP print them: blanks are
// ignored, so a vector can be copied with its spacing.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tollaven::testing {

inline std::vector<uint8_t> FromHex(std::string_view hex) {
    auto value = [](char c) { return c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10; };
    std::vector<uint8_t> bytes;
    int high = -1;
    for (char c : hex) {
        if (c == ' ' || c == '\n')
            continue;
        if (high < 0) {
            high = value(c);
        } else {
            bytes.push_back(static_cast<uint8_t>(high << 4 | value(c)));
            high = -1;
        }
    }
    return bytes;
}

inline std::string ToHex(std::span<const uint8_t> bytes) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string hex;
    for (uint8_t byte : bytes) {
        hex.push_back(kDigits[byte >> 4]);
        hex.push_back(kDigits[byte & 15]);
    }
    return hex;
}

inline std::span<const uint8_t> AsBytes(std::string_view text) {
    return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}

} // namespace tollaven::testing
