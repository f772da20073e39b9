#pragma once
// One-time passwords of RFC 2289 (and S/KEY, RFC 1760): the answer an FTP server expects to an
// "otp-md5", "otp-md4" or "s/key" challenge, computed from the user's secret pass phrase.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace tollaven {

// The six-word answer for the challenge's sequence count and seed, with MD5 or MD4. The seed
// is lower-cased first, as RFC 2289 §6 has it; the pass phrase is taken as given.
void ComputeOtpMd5(int count, std::string_view passPhrase, std::string_view seed, std::string& out);
void ComputeOtpMd4(int count, std::string_view passPhrase, std::string_view seed, std::string& out);

// The 64-bit value as six dictionary words joined by blanks, the last of them carrying the
// two-bit checksum (RFC 2289 Appendix A).
void EncodeSixWords(std::span<const uint8_t, 8> value, std::string& out);

// `length` (at most 16) bits from bit `start`, counted from the most significant bit of the
// first byte. Reads the three bytes from the one holding the start bit; bytes past the span
// read as zero.
uint32_t ExtractBits(std::span<const uint8_t> bytes, int start, int length);

// The kind of login a password challenge asks for; the names show in the log.
enum ELoginType : int32_t {
    kLoginAnonymous = 0,
    kLoginNormal = 1,
    kLoginDouble = 2,
    kLoginOtpAuto = 3,
    kLoginOtpMd4 = 4,
    kLoginOtpMd5 = 5,
};
// "anonymous", "normal", "double", "skey auto", "skey md4", "skey md5"; a value below 0 names
// the first, one above 5 the last.
const char* GetLoginTypeName(int32_t type);

// The largest sequence count answered: each step is one digest, and a server must not make a
// login spin for minutes. Real challenges count down from a few hundred.
constexpr int kMaxOtpSequence = 100000;

// The PASS text for the reply to USER. With `loginType` kLoginOtpAuto the challenge words
// " otp-md4 ", " otp-md5 " and " s/key " are looked for in any letter case, so a challenge in
// capitals never gets the pass phrase in clear; S/KEY is answered with MD4, the digest RFC 1760
// defines it over. Without a challenge word the password goes as it is (1). A challenge whose
// sequence count (decimal, "0x" hexadecimal or leading-0 octal, 0..kMaxOtpSequence) and seed
// cannot be read gives 0, with the type reached in `loginType`; else 1 with the six-word
// answer.
int AnswerOtpChallenge(std::string_view password, std::string& answer, std::string_view challenge,
                       int32_t& loginType);

} // namespace tollaven
