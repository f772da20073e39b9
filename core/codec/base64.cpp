/*
 * Converts between bytes and Base64 text. Encoding cuts each three bytes into four 6-bit indexes
 * into the alphabet; decoding looks characters up in a reverse table computed from that alphabet
 * at compile time and gathers their bits until a byte is full.
 */
#include "core/codec/base64.h"

#include <array>

namespace tollaven {
namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

constexpr std::array<int8_t, 256> MakeValues() {
    std::array<int8_t, 256> values{};
    // Zero is the value of 'A', so characters outside the alphabet need -1.
    values.fill(-1);
    for (int i = 0; i < 64; ++i)
        values[static_cast<uint8_t>(kAlphabet[i])] = static_cast<int8_t>(i);
    return values;
}
constexpr std::array<int8_t, 256> kValues = MakeValues();

} // namespace

std::string Base64Encode(std::span<const uint8_t> bytes) {
    std::string text;
    text.reserve((bytes.size() + 2) / 3 * 4);
    size_t at = 0;
    for (; bytes.size() - at >= 3; at += 3) {
        uint32_t group = uint32_t{bytes[at]} << 16 | uint32_t{bytes[at + 1]} << 8 | bytes[at + 2];
        for (int shift = 18; shift >= 0; shift -= 6)
            text.push_back(kAlphabet[(group >> shift) & 63]);
    }
    size_t rest = bytes.size() - at;
    if (rest != 0) {
        // One left-over byte gives two characters and "==", two give three and "=".
        uint32_t group = uint32_t{bytes[at]} << 16 | (rest == 2 ? uint32_t{bytes[at + 1]} << 8 : 0);
        text.push_back(kAlphabet[group >> 18]);
        text.push_back(kAlphabet[(group >> 12) & 63]);
        text.push_back(rest == 2 ? kAlphabet[(group >> 6) & 63] : '=');
        text.push_back('=');
    }
    return text;
}

std::string Base64Encode(std::string_view text) {
    return Base64Encode(
        std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
}

bool Base64Decode(std::string_view text, std::vector<uint8_t>& bytes) {
    bytes.clear();
    size_t length = text.size();
    if (length % 4 == 0 && length != 0) {
        // At most two padding characters, and only at the very end.
        for (int i = 0; i < 2 && text[length - 1] == '='; ++i)
            --length;
    }
    // A single left-over character carries 6 bits, too few for a byte.
    if (length % 4 == 1)
        return false;
    bytes.reserve(length / 4 * 3 + 2);
    uint32_t group = 0;
    int bits = 0;
    for (size_t i = 0; i < length; ++i) {
        int value = kValues[static_cast<uint8_t>(text[i])];
        if (value < 0) {
            bytes.clear();
            return false;
        }
        // Old bits may shift out at the top, as only the newest ones are still needed. "TWE="
        // gives 1238 after two characters, and 1238 >> 4 is 77, 'M'; the third yields 'a'.
        group = group << 6 | static_cast<uint32_t>(value);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            bytes.push_back(static_cast<uint8_t>(group >> bits));
        }
    }
    return true;
}

} // namespace tollaven
