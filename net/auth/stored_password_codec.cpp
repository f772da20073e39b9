/*
 * Scrambles a password for storage and restores it. Encoding substitutes the bytes, pads them,
 * mixes them with the key, escapes them as text and substitutes once more; decoding undoes these
 * steps in reverse with kRestore. The tables are built and checked at compile time. Both
 * directions must keep the same key, pass count and order, or stored passwords become unreadable.
 */
#include "net/auth/stored_password_codec.h"

#include <array>
#include <cstdint>

#include "platform/kernel/ascii.h"

namespace tollaven {
namespace {

// Chosen once: files written under other values cannot be read back, so these never change.
// Four lines with two tabs.
constexpr char kPasswordKey[] = "yCAck|[!@)<[1agKXt#MB.c%T*!T^yGD-cb_+]AJ\n"
                                "m8HM>gi=/u0d1dxekQS<\tx}%&](4IhJvy}RPV^pq\n"
                                "qJaaKwzz!yWLsV|mg*Eb%&${}HqF!^GNNv<6%Dr\n"
                                "^g|u`s;! y.vyCE3ARJ\tv^L({#x0Bv/v:4.~sn3";
static_assert(sizeof(kPasswordKey) - 1 == 161);

// A permutation of seventeen letters and digits: kSubstituteFrom[i] becomes kSubstituteTo[i].
// Letters and digits only, so a scrambled password stays within letters, digits and '\\'.
constexpr char kSubstituteFrom[] = "8iEhdjKNum9AWUS51";
constexpr char kSubstituteTo[] = "5jA91hmWKiSNUdE8u";
static_assert(sizeof(kSubstituteFrom) == 18 && sizeof(kSubstituteTo) == 18);

constexpr size_t kMinimumScrambledLength = 27;
constexpr int kKeyPasses = 5;

using Table = std::array<uint8_t, 256>;

constexpr Table MakeTable(const char* from, const char* to) {
    Table table{};
    // Starting from the identity leaves bytes outside the two lists unchanged.
    for (size_t i = 0; i < table.size(); ++i)
        table[i] = static_cast<uint8_t>(i);
    for (size_t i = 0; from[i] != '\0'; ++i)
        table[static_cast<uint8_t>(from[i])] = static_cast<uint8_t>(to[i]);
    return table;
}

constexpr Table kSubstitute = MakeTable(kSubstituteFrom, kSubstituteTo);
constexpr Table kRestore = MakeTable(kSubstituteTo, kSubstituteFrom);

// True when backward undoes forward for each of the 256 byte values; a repeated character in
// either list would fail the check below and stop the build.
constexpr bool IsPermutation(const Table& forward, const Table& backward) {
    for (size_t i = 0; i < forward.size(); ++i) {
        if (backward[forward[i]] != i)
            return false;
    }
    return true;
}
static_assert(IsPermutation(kSubstitute, kRestore));

void Substitute(std::string& bytes, const Table& table) {
    for (char& c : bytes)
        c = static_cast<char>(table[static_cast<uint8_t>(c)]);
}

// Its own inverse: XOR with the same key bytes at the same places.
void MixWithKey(std::string& bytes) {
    if (bytes.empty())
        return;
    // i runs on across the passes, so which key bytes meet a place depends on the length: 5 passes
    // of 161 make 805 steps, and over 28 bytes the first 21 places get 29 XORs and the others 28.
    size_t i = 0;
    for (int pass = 0; pass < kKeyPasses; ++pass) {
        for (size_t k = 0; k + 1 < sizeof(kPasswordKey); ++k, ++i)
            bytes[i % bytes.size()] = static_cast<char>(bytes[i % bytes.size()] ^ kPasswordKey[k]);
    }
}

} // namespace

std::string EncodeStoredPassword(std::string_view password) {
    std::string bytes(password);
    Substitute(bytes, kSubstitute);
    // Three characters grow to 27 bytes here and to 28 with the terminator below; 40 become 41.
    if (bytes.size() < kMinimumScrambledLength)
        bytes.resize(kMinimumScrambledLength, '\0');
    bytes.push_back('\0');
    MixWithKey(bytes);
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string text;
    text.reserve(bytes.size() * 3);
    for (char c : bytes) {
        // A backslash byte is escaped too, as \5C, so decoding cannot take it for the start of
        // another escape.
        if (IsAsciiAlnum(c)) {
            text.push_back(c);
        } else {
            const auto byte = static_cast<uint8_t>(c);
            text.push_back('\\');
            text.push_back(kHex[byte >> 4]);
            text.push_back(kHex[byte & 0x0F]);
        }
    }
    // This pass changes hex digits too, so decoding must restore the whole text before it looks
    // for escapes.
    Substitute(text, kSubstitute);
    return text;
}

std::string DecodeStoredPassword(std::string_view text) {
    std::string restored(text);
    Substitute(restored, kRestore);
    std::string bytes;
    bytes.reserve(restored.size());
    for (size_t i = 0; i < restored.size(); ++i) {
        if (restored[i] == '\\' && i + 2 < restored.size() && HexDigitValue(restored[i + 1]) >= 0 &&
            HexDigitValue(restored[i + 2]) >= 0) {
            bytes.push_back(static_cast<char>(HexDigitValue(restored[i + 1]) * 16 +
                                              HexDigitValue(restored[i + 2])));
            i += 2;
        } else {
            bytes.push_back(restored[i]);
        }
    }
    MixWithKey(bytes);
    Substitute(bytes, kRestore);
    // Drops the terminator and the padding; a password that held a zero byte is cut there as well.
    const size_t end = bytes.find('\0');
    if (end != std::string::npos)
        bytes.resize(end);
    return bytes;
}

} // namespace tollaven
