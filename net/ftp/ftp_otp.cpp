#include "net/ftp/ftp_otp.h"

#include <array>
#include <string>

#include "platform/kernel/ascii.h"
#include "platform/security/md4.h"
#include "platform/security/md5.h"

namespace tollaven {
namespace {

constexpr const char* kWords[2048] = {
#include "net/ftp/ftp_otp_words.inc"
};

// Hash, then fold the 16-byte digest to 8 bytes: byte i XOR byte i + 8.
template <typename TDigest>
void HashAndFold(const void* data, size_t length, std::array<uint8_t, 8>& folded) {
    TDigest digest;
    digest.Update(data, length);
    std::array<uint8_t, 16> out;
    digest.Final(out);
    for (size_t i = 0; i < folded.size(); ++i)
        folded[i] = out[i] ^ out[i + 8];
}

template <typename TDigest>
void ComputeOtp(int count, std::string_view passPhrase, std::string_view seed, std::string& out) {
    std::string key = ToAsciiLower(seed);
    key.append(passPhrase);
    std::array<uint8_t, 8> value;
    HashAndFold<TDigest>(key.data(), key.size(), value);
    std::fill(key.begin(), key.end(), '\0');
    for (int round = 0; round < count; ++round)
        HashAndFold<TDigest>(value.data(), value.size(), value);
    EncodeSixWords(value, out);
}

} // namespace

void ComputeOtpMd5(int count, std::string_view passPhrase, std::string_view seed,
                   std::string& out) {
    ComputeOtp<CMd5>(count, passPhrase, seed, out);
}

void ComputeOtpMd4(int count, std::string_view passPhrase, std::string_view seed,
                   std::string& out) {
    ComputeOtp<CMd4>(count, passPhrase, seed, out);
}

uint32_t ExtractBits(std::span<const uint8_t> bytes, int start, int length) {
    size_t first = static_cast<size_t>(start / 8);
    uint32_t window = 0;
    for (size_t i = first; i < first + 3; ++i)
        window = window << 8 | (i < bytes.size() ? bytes[i] : 0);
    window >>= 24 - (length + start % 8);
    return window & (0xFFFFu >> (16 - length));
}

void EncodeSixWords(std::span<const uint8_t, 8> value, std::string& out) {
    // The value, the checksum byte, and a spare zero byte: the checksum's last read (bit 62)
    // takes three bytes from the eighth on.
    std::array<uint8_t, 10> work{};
    std::copy(value.begin(), value.end(), work.begin());
    uint32_t sum = 0;
    for (int bit = 0; bit < 64; bit += 2)
        sum += ExtractBits(work, bit, 2);
    work[8] = static_cast<uint8_t>(sum << 6);
    out.clear();
    for (int bit = 0; bit < 66; bit += 11) {
        if (!out.empty())
            out.push_back(' ');
        out.append(std::string_view(kWords[ExtractBits(work, bit, 11)]).substr(0, 4));
    }
}

} // namespace tollaven
