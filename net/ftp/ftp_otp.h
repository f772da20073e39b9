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

} // namespace tollaven
