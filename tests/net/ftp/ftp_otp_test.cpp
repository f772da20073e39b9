#include <gtest/gtest.h>

#include <array>

#include "net/ftp/ftp_otp.h"
#include "tests/support/hex_bytes.h"

namespace tollaven {
namespace {

using testing::FromHex;

struct SOtpCase {
    const char* passPhrase;
    const char* seed;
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
        EXPECT_LE(md5.size(), 29u);
    }
}

TEST(FtpOtpTest, NegativeCountMeansNoFurtherRounds) {
    std::string zero, negative;
    ComputeOtpMd5(0, "This is a test.", "test", zero);
    ComputeOtpMd5(-5, "This is a test.", "test", negative);
    EXPECT_EQ(negative, zero);
}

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
        EncodeSixWords(std::span<const uint8_t, 8>(value.data(), 8), words);
        EXPECT_EQ(words, c.words) << c.hex;
    }
}

TEST(FtpOtpTest, ExtractBitsCountsFromTheTopBit) {
    const uint8_t bytes[] = {0xA5, 0x3C, 0xF0};
    EXPECT_EQ(ExtractBits(bytes, 0, 2), 2u);
    EXPECT_EQ(ExtractBits(bytes, 0, 11), 0x529u);
    EXPECT_EQ(ExtractBits(bytes, 7, 9), 0x13Cu);
    EXPECT_EQ(ExtractBits(bytes, 12, 8), 0xCFu);
    // Past the end reads as zero bits.
    EXPECT_EQ(ExtractBits(bytes, 20, 8), 0u);
}

} // namespace
} // namespace tollaven
