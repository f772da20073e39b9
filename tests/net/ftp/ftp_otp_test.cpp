/*
 * Checks the one-time-password answers for FTP logins, from whole answers down to the bit reader
 * and up again to the server's challenge text. The hash functions and the word encoder are
 * compared with published RFC 2289 values. The challenge cases reuse the pass phrase, seed and
 * count 99 of that table, so parsing a challenge must end in the same words as calling the hash
 * functions directly. The tests share no changing state and can run in any order.
 */
#include <gtest/gtest.h>

#include <array>

#include "net/ftp/ftp_otp.h"
#include "tests/support/hex_bytes.h"

namespace tollaven {
namespace {

using testing::FromHex;

// One input with its expected six words under both hashes, so a fault in only one algorithm shows
// as a single mismatch.
struct SOtpCase {
    const char* passPhrase;
    const char* seed;
    // Rounds after the initial hash of seed and pass phrase: 0 still hashes once, 99 hashes a
    // hundred times in all.
    int count;
    const char* md4;
    const char* md5;
};

// RFC 2289 Appendix C. The seed "TeSt" gives these answers only because the seed is
// lower-cased before hashing.
const SOtpCase kAppendixC[] = {
    {"This is a test.", "TeSt", 0, "ROME MUG FRED SCAN LIVE LACE", "INCH SEA ANNE LONG AHEM TOUR"},
    {"This is a test.", "TeSt", 1, "CARD SAD MINI RYE COL KIN", "EASE OIL FUM CURE AWRY AVIS"},
    {"This is a test.", "TeSt", 99, "NOTE OUT IBIS SINK NAVE MODE", "BAIL TUFT BITS GANG CHEF THY"},
    {"AbCdEfGhIjK", "alpha1", 0, "AWAY SEN ROOK SALT LICE MAP", "FULL PEW DOWN ONCE MORT ARC"},
    {"AbCdEfGhIjK", "alpha1", 1, "CHEW GRIM WU HANG BUCK SAID", "FACT HOOF AT FIST SITE KENT"},
    {"AbCdEfGhIjK", "alpha1", 99, "ROIL FREE COG HUNK WAIT COCA", "BODE HOP JAKE STOW JUT RAP"},
    {"OTP's are good", "correct", 0, "FOOL STEM DONE TOOL BECK NILE",
     "ULAN NEW ARMY FUSE SUIT EYED"},
    {"OTP's are good", "correct", 1, "GIST AMOS MOOT AIDS FOOD SEEM",
     "SKIM CULT LOB SLAM POE HOWL"},
    {"OTP's are good", "correct", 99, "TAG SLOW NOV MIN WOOL KENO", "LONG IVY JULY AJAR BOND LEE"},
};

TEST(FtpOtpTest, Rfc2289AppendixC) {
    for (const SOtpCase& c : kAppendixC) {
        std::string md4, md5;
        ComputeOtpMd4(c.count, c.passPhrase, c.seed, md4);
        ComputeOtpMd5(c.count, c.passPhrase, c.seed, md5);
        EXPECT_EQ(md4, c.md4) << c.passPhrase << " " << c.count;
        EXPECT_EQ(md5, c.md5) << c.passPhrase << " " << c.count;
        // Six words of at most four letters and five blanks between them: 24 + 5 = 29.
        EXPECT_LE(md5.size(), 29u);
    }
}

// Only equality is checked here; the table test pins the value for count 0, since "TeSt"
// lower-cased is this seed.
TEST(FtpOtpTest, NegativeCountMeansNoFurtherRounds) {
    std::string zero, negative;
    ComputeOtpMd5(0, "This is a test.", "test", zero);
    ComputeOtpMd5(-5, "This is a test.", "test", negative);
    EXPECT_EQ(negative, zero);
}

// The 64 bits and a two-bit checksum make 66 bits, six groups of 11. For all ones, the 32 bit
// pairs add up to 96, whose low two bits are 0, so the last group is nine ones and 00: 2044
// instead of 2047, hence YEAR after five times YOKE.
TEST(FtpOtpTest, SixWordsOfTheAppendixCValues) {
    // The hex column of Appendix C against its word column; the last word changes with the
    // checksum alone, so a wrong checksum shows there.
    struct SCase {
        const char* hex;
        const char* words;
    } cases[] = {
        {"9E876134D90499DD", "INCH SEA ANNE LONG AHEM TOUR"},
        {"D1854218EBBB0B51", "ROME MUG FRED SCAN LIVE LACE"},
        {"5AA37A81F212146C", "BODE HOP JAKE STOW JUT RAP"},
        {"0000000000000000", "A A A A A A"},
        {"FFFFFFFFFFFFFFFF", "YOKE YOKE YOKE YOKE YOKE YEAR"},
    };
    for (const SCase& c : cases) {
        std::vector<uint8_t> value = FromHex(c.hex);
        std::string words;
        // The fixed-extent span needs exactly 8 bytes, so a hex value in the table must have 16
        // digits.
        EncodeSixWords(std::span<const uint8_t, 8>(value.data(), 8), words);
        EXPECT_EQ(words, c.words) << c.hex;
    }
}

TEST(FtpOtpTest, ExtractBitsCountsFromTheTopBit) {
    // In bits: 10100101 00111100 11110000. Nine bits from position 7 are the last 1 of the first
    // byte and the whole second byte, 1 00111100 = 0x13C.
    const uint8_t bytes[] = {0xA5, 0x3C, 0xF0};
    EXPECT_EQ(ExtractBits(bytes, 0, 2), 2u);
    EXPECT_EQ(ExtractBits(bytes, 0, 11), 0x529u);
    EXPECT_EQ(ExtractBits(bytes, 7, 9), 0x13Cu);
    EXPECT_EQ(ExtractBits(bytes, 12, 8), 0xCFu);
    // Past the end reads as zero bits.
    EXPECT_EQ(ExtractBits(bytes, 20, 8), 0u);
}

// The challenge is found in any letter case, S/KEY is answered with MD4, and a challenge that
// cannot be read is no reason to send the pass phrase in clear.
TEST(AnswerOtpChallenge, AnswersWhatTheChallengeAsks) {
    // The count may be written in hexadecimal or octal: 0x63 and 0143 (64 + 32 + 3) are both 99.
    const struct {
        const char* challenge;
        // Also 1 when no challenge is recognised, as with "otp-md5x"; the answer is then the pass
        // phrase itself.
        int result;
        // Set to the named algorithm even when the rest of the challenge is refused.
        int32_t type;
        const char* answer;
    } cases[] = {
        {"331 Response to otp-md5 99 TeSt ext required", 1, kLoginOtpMd5,
         "BAIL TUFT BITS GANG CHEF THY"},
        {"331 Response to OTP-MD5 99 TeSt ext required", 1, kLoginOtpMd5,
         "BAIL TUFT BITS GANG CHEF THY"},
        {"331 otp-md4 99 TeSt", 1, kLoginOtpMd4, "NOTE OUT IBIS SINK NAVE MODE"},
        {"331 S/Key 99 TeSt", 1, kLoginOtpMd4, "NOTE OUT IBIS SINK NAVE MODE"},
        {"otp-md5 0x63 TeSt", 1, kLoginOtpMd5, "BAIL TUFT BITS GANG CHEF THY"},
        {"otp-md5 0143 TeSt", 1, kLoginOtpMd5, "BAIL TUFT BITS GANG CHEF THY"},
        {"331 Password required for alice.", 1, kLoginOtpAuto, "This is a test."},
        {"331 otp-md5x 99 TeSt", 1, kLoginOtpAuto, "This is a test."},
        {"331 otp-md5 TeSt 99", 0, kLoginOtpMd5, ""},
        {"331 otp-md5 99", 0, kLoginOtpMd5, ""},
        {"331 otp-md5 -1 TeSt", 0, kLoginOtpMd5, ""},
        {"331 otp-md5 100001 TeSt", 0, kLoginOtpMd5, ""},
        {"331 otp-md5 99999999999999999999 TeSt", 0, kLoginOtpMd5, ""},
    };
    for (const auto& c : cases) {
        // Reset for each row, so that a type found in one challenge cannot carry over to the next.
        int32_t type = kLoginOtpAuto;
        std::string answer;
        EXPECT_EQ(AnswerOtpChallenge("This is a test.", answer, c.challenge, type), c.result)
            << c.challenge;
        EXPECT_EQ(type, c.type) << c.challenge;
        EXPECT_EQ(answer, c.answer) << c.challenge;
    }
}

// Numbers such as -3 must also give a readable name, not null.
TEST(GetLoginTypeName, NamesAndEnds) {
    EXPECT_STREQ(GetLoginTypeName(kLoginOtpMd4), "skey md4");
    EXPECT_STREQ(GetLoginTypeName(-3), "anonymous");
    EXPECT_STREQ(GetLoginTypeName(9), "skey md5");
}

} // namespace
} // namespace tollaven
