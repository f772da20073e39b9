/*
 * Answers an FTP password challenge with six dictionary words, or hands the password through when
 * no such answer is wanted. AnswerOtpChallenge picks the digest, reads the sequence count and then
 * the seed from one lower-cased text, and calls ComputeOtpMd4 or ComputeOtpMd5. Both run a shared
 * template that hashes seed and pass phrase into eight bytes, rehashes those count times and gives
 * them to EncodeSixWords. No state is kept between calls.
 */
#include "net/ftp/ftp_otp.h"

#include <algorithm>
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
    // The digest ends in its own array before folded is written, so ComputeOtp may pass the same
    // eight bytes as input and output.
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
    // The first hash above is not counted: a count of 0 gives one digest, and 487 gives 488.
    for (int round = 0; round < count; ++round)
        HashAndFold<TDigest>(value.data(), value.size(), value);
    EncodeSixWords(value, out);
}

constexpr const char* kLoginTypeNames[] = {"anonymous", "normal",   "double",
                                           "skey auto", "skey md4", "skey md5"};

// The sequence count as a formatted "%i" reads it (decimal, "0x" hexadecimal, leading-0 octal,
// an optional sign), stopping at the first other character; false without a digit, for a
// negative count or beyond kMaxOtpSequence.
bool ReadSequence(std::string_view text, size_t& at, int& sequence) {
    while (at < text.size() && IsAsciiSpace(text[at]))
        ++at;
    bool negative = false;
    if (at < text.size() && (text[at] == '+' || text[at] == '-'))
        negative = text[at++] == '-';
    int base = 10;
    // The prefix counts only with a hexadecimal digit behind it: "0x1F" reads as 31, while "0xg"
    // reads as octal 0 and stops at the x.
    if (at + 1 < text.size() && text[at] == '0' && (text[at + 1] == 'x' || text[at + 1] == 'X') &&
        at + 2 < text.size() && IsAsciiHexDigit(text[at + 2])) {
        base = 16;
        at += 2;
    } else if (at < text.size() && text[at] == '0') {
        base = 8;
    }
    int64_t value = 0;
    size_t start = at;
    for (; at < text.size(); ++at) {
        const char c = ToAsciiLower(text[at]);
        int digit = IsAsciiDigit(c) ? c - '0' : (c >= 'a' && c <= 'f') ? c - 'a' + 10 : 99;
        if (digit >= base)
            break;
        // Capping at one above the limit keeps a long run of digits from overflowing, and still
        // leaves the value too large for the test below.
        value = std::min<int64_t>(value * base + digit, int64_t{kMaxOtpSequence} + 1);
    }
    if (at == start || negative || value > kMaxOtpSequence)
        return false;
    sequence = static_cast<int>(value);
    return true;
}

// The seed as "%s" reads it: the next run of bytes that are not white space.
std::string_view ReadSeed(std::string_view text, size_t at) {
    while (at < text.size() && IsAsciiSpace(text[at]))
        ++at;
    size_t end = at;
    while (end < text.size() && !IsAsciiSpace(text[end]))
        ++end;
    return text.substr(at, end - at);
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
    // For start 55 and length 11 the window is bytes 6 to 8; 55 % 8 is 7, so a shift by 24 - 18 =
    // 6 drops the bits behind the field, and the mask 0x7FF drops the seven in front.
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
    // Keeps the sum modulo 4 in the top two bits, right behind bit 63: a sum of 5 gives 0x140, cut
    // to 0x40, so the bits are 01.
    work[8] = static_cast<uint8_t>(sum << 6);
    out.clear();
    // Six times 11 bits cover the 64 of the value and the two of the checksum, and an 11-bit index
    // cannot leave the 2048 entries.
    for (int bit = 0; bit < 66; bit += 11) {
        if (!out.empty())
            out.push_back(' ');
        out.append(std::string_view(kWords[ExtractBits(work, bit, 11)]).substr(0, 4));
    }
}

const char* GetLoginTypeName(int32_t type) {
    return kLoginTypeNames[std::clamp(type, 0, 5)];
}

int AnswerOtpChallenge(std::string_view password, std::string& answer, std::string_view challenge,
                       int32_t& loginType) {
    // A blank in front lets a challenge word at the very start be found like any other.
    const std::string text = " " + ToAsciiLower(challenge);
    constexpr std::string_view kMd4 = " otp-md4 ";
    constexpr std::string_view kMd5 = " otp-md5 ";
    constexpr std::string_view kSkey = " s/key ";
    if (loginType == kLoginOtpAuto) {
        if (text.find(kMd4) != std::string::npos)
            loginType = kLoginOtpMd4;
        else if (text.find(kMd5) != std::string::npos)
            loginType = kLoginOtpMd5;
        else if (text.find(kSkey) != std::string::npos)
            loginType = kLoginOtpMd4;
    }
    // Still kLoginOtpAuto here means that no challenge word was found. With an OTP type set by the
    // caller, a missing word ends in 0 below instead, and answer is left unchanged.
    if (loginType != kLoginOtpMd4 && loginType != kLoginOtpMd5) {
        answer.assign(password);
        return 1;
    }
    size_t key = text.find(loginType == kLoginOtpMd4 ? kMd4 : kMd5);
    size_t keyLength = kMd4.size();
    if (key == std::string::npos) {
        key = text.find(kSkey);
        keyLength = kSkey.size();
    }
    if (key == std::string::npos)
        return 0;
    // For "otp-md5 487 dog2" the word is found at 0, at becomes 9, the count reads as 487 and the
    // seed as dog2.
    size_t at = key + keyLength;
    int sequence = 0;
    if (!ReadSequence(text, at, sequence))
        return 0;
    const std::string_view seed = ReadSeed(text, at);
    if (seed.empty())
        return 0;
    if (loginType == kLoginOtpMd4)
        ComputeOtpMd4(sequence, password, seed, answer);
    else
        ComputeOtpMd5(sequence, password, seed, answer);
    return 1;
}

} // namespace tollaven
