/*
 * Checks the Blowfish cipher against published vectors, then the rules its buffer calls follow.
 * Vector texts pass from hex to bytes to swapped halves before they reach the cipher, and one
 * shared check runs each block through encryption and back. The remaining tests cover what the
 * published blocks cannot: buffers that are not a multiple of eight bytes, the returned count of
 * missing bytes, the longest key that counts, and a refused key.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "core/codec/blowfish.h"

namespace tollaven {
namespace {

std::vector<uint8_t> FromHex(const char* text) {
    // Takes two digits at a time, so "4EF9" gives 0x4E and 0xF9. An odd last digit is dropped, and
    // std::stoi throws on a pair such as "zz".
    std::vector<uint8_t> bytes;
    for (size_t i = 0; text[i] != '\0' && text[i + 1] != '\0'; i += 2)
        bytes.push_back(static_cast<uint8_t>(std::stoi(std::string(text + i, 2), nullptr, 16)));
    return bytes;
}

// The published vectors give blocks as big-endian halves; this cipher reads its halves
// little-endian, so the same block appears with the bytes of each half reversed.
std::vector<uint8_t> SwapHalves(std::vector<uint8_t> block) {
    // The block must hold at least eight bytes, since the indexes are fixed. 4E F9 97 45 61 98 DD
    // 78 becomes 45 97 F9 4E 78 DD 98 61; swapping twice restores the block.
    std::swap(block[0], block[3]);
    std::swap(block[1], block[2]);
    std::swap(block[4], block[7]);
    std::swap(block[5], block[6]);
    return block;
}

// Eric Young's test vectors: key, plain text, cipher text.
constexpr const char* kVectors[][3] = {
    {"0000000000000000", "0000000000000000", "4EF997456198DD78"},
    {"FFFFFFFFFFFFFFFF", "FFFFFFFFFFFFFFFF", "51866FD5B85ECB8A"},
    {"3000000000000000", "1000000000000001", "7D856F9A613063F2"},
    {"1111111111111111", "1111111111111111", "2466DD878B963C9D"},
    {"0123456789ABCDEF", "1111111111111111", "61F9C3802281B096"},
    {"1111111111111111", "0123456789ABCDEF", "7D0CC630AFDA1EC7"},
    {"FEDCBA9876543210", "0123456789ABCDEF", "0ACEAB0FC6A0A28D"},
    {"7CA110454A1A6E57", "01A1D6D039776742", "59C68245EB05282B"},
    {"0131D9619DC1376E", "5CD54CA83DEF57DA", "B1B8CC0B250F09A0"},
    {"07A1133E4A0B2686", "0248D43806F67172", "1730E5778BEA1DA4"},
    {"3849674C2602319E", "51454B582DDF440A", "A25E7856CF2651EB"},
    {"04B915BA43FEB5B6", "42FD443059577FA2", "353882B109CE8F1A"},
    {"0113B970FD34F2CE", "059B5E0851CF143A", "48F4D0884C379918"},
    {"0170F175468FB5E6", "0756D8E0774761D2", "432193B78951FC98"},
    {"43297FAD38E373FE", "762514B829BF486A", "13F04154D69D1AE5"},
    {"07A7137045DA2A16", "3BDD119049372802", "2EEDDA93FFD39C79"},
    {"04689104C2FD3B2F", "26955F6835AF609A", "D887E0393C2DA6E3"},
    {"37D06BB516CB7546", "164D5E404F275232", "5F99D04F5B163969"},
    {"1F08260D1AC2465E", "6B056E18759F5CCA", "4A057A3B24D3977B"},
    {"584023641ABA6176", "004BD6EF09176062", "452031C1E4FADA8E"},
    {"025816164629B007", "480D39006EE762F2", "7555AE39F59B87BD"},
    {"49793EBC79B3258F", "437540C8698F3CFA", "53C55F9CB49FC019"},
    {"4FB05E1515AB73A7", "072D43A077075292", "7A8E7BFA937E89A3"},
    {"49E95D6D4CA229BF", "02FE55778117F12A", "CF9C5D7A4986ADB5"},
    {"018310DC409B26D6", "1D9D5C5018F728C2", "D1ABB290658BC778"},
    {"1C587F1C13924FEF", "305532286D6F295A", "55CB3774D13EF201"},
    {"0101010101010101", "0123456789ABCDEF", "FA34EC4847B268B2"},
    {"1F1F1F1F0E0E0E0E", "0123456789ABCDEF", "A790795108EA3CAE"},
    {"E0FEE0FEF1FEF1FE", "0123456789ABCDEF", "C39E072D9FAC631D"},
    {"0000000000000000", "FFFFFFFFFFFFFFFF", "014933E0CDAFF6E4"},
    {"FFFFFFFFFFFFFFFF", "0000000000000000", "F21E9A77B71C49BC"},
    {"0123456789ABCDEF", "0000000000000000", "245946885754369A"},
    {"FEDCBA9876543210", "FFFFFFFFFFFFFFFF", "6B5C5A9C5D9E0A5A"},
};

// The same author's key-length vectors: the first N bytes of one key, one plain text.
constexpr const char* kLongKey = "F0E1D2C3B4A5968778695A4B3C2D1E0F0011223344556677";
constexpr const char* kLongKeyPlain = "FEDCBA9876543210";
// Entry N-1 belongs to the key made of the first N bytes of kLongKey. The test loop is bounded by
// the key's 24 bytes, not by this table, so a longer key needs as many more entries here or the
// loop reads past the end.
constexpr const char* kLongKeyCiphers[] = {
    "F9AD597C49DB005E", "E91D21C1D961A6D6", "E9C2B70A1BC65CF3", "BE1E639408640F05",
    "B39E44481BDB1E6E", "9457AA83B1928C0D", "8BB77032F960629D", "E87A244E2CC85E82",
    "15750E7A4F4EC577", "122BA70B3AB64AE0", "3A833C9AFFC537F6", "9409DA87A90F6BF2",
    "884F80625060B8B4", "1F85031C19E11968", "79D9373A714CA34F", "93142887EE3BE15C",
    "03429E838CE2D14B", "A4299E27469FF67B", "AFD5AED1C1BC96A8", "10851C0E3858DA9F",
    "E6F51ED79B9DB21F", "64A6E14AFD36B46F", "80C7D7D45A5479AD", "05044B62FA52D080",
};

// Works in place on one block: the decryption starts from what the encryption left, so a failure
// in the first check usually brings down the second as well. The label names the failing key in
// the output.
void ExpectVector(const std::vector<uint8_t>& key, const char* plain, const char* cipher,
                  const std::string& label) {
    CBlowfish blowfish(key.data(), key.size());
    std::vector<uint8_t> block = SwapHalves(FromHex(plain));
    blowfish.EncryptBlock(block.data());
    EXPECT_EQ(block, SwapHalves(FromHex(cipher))) << label;
    blowfish.DecryptBlock(block.data());
    EXPECT_EQ(block, SwapHalves(FromHex(plain))) << label;
}

TEST(BlowfishTest, MatchesThePublishedVectors) {
    for (const auto& vector : kVectors)
        ExpectVector(FromHex(vector[0]), vector[1], vector[2], vector[0]);
    const std::vector<uint8_t> longKey = FromHex(kLongKey);
    // Starts at 1 because an empty key is refused, and runs up to the whole 24-byte key.
    for (size_t length = 1; length <= longKey.size(); ++length) {
        const std::vector<uint8_t> key(longKey.begin(), longKey.begin() + length);
        ExpectVector(key, kLongKeyPlain, kLongKeyCiphers[length - 1],
                     "key length " + std::to_string(length));
    }
}

TEST(BlowfishTest, SwapsTheBytesOfEachHalf) {
    // The first vector as the stored-password file sees it.
    const uint8_t zeroKey[8] = {};
    CBlowfish blowfish(zeroKey, sizeof(zeroKey));
    uint8_t block[8] = {};
    // The result is the number of bytes missing from the last block, not the number enciphered, so
    // one full block gives 0.
    EXPECT_EQ(blowfish.Encrypt(block, 8), 0);
    const uint8_t expected[8] = {0x45, 0x97, 0xF9, 0x4E, 0x78, 0xDD, 0x98, 0x61};
    EXPECT_EQ(std::memcmp(block, expected, 8), 0);
}

TEST(BlowfishTest, BuffersOfAnyLengthComeBack) {
    // The fixed seed gives the same bytes on each run, so a failure can be repeated.
    std::mt19937 random(7);
    const std::string key = "a key the program carries";
    CBlowfish blowfish(key.data(), key.size());
    // Lengths 0 to 40 cover each possible remainder with zero to four whole blocks, and five whole
    // blocks at the end.
    for (int32_t length = 0; length <= 40; ++length) {
        std::vector<uint8_t> buffer(static_cast<size_t>(length));
        for (uint8_t& byte : buffer)
            byte = static_cast<uint8_t>(random());
        const std::vector<uint8_t> original = buffer;
        // For length 13 the remainder is 5, so 8 - 5 = 3 bytes are missing; for 16 the remainder
        // is 0 and so is the result.
        const int32_t missing = length % 8 == 0 ? 0 : 8 - length % 8;
        EXPECT_EQ(blowfish.Encrypt(buffer.data(), length), missing) << length;
        // The tail is left as it was; whole blocks changed.
        EXPECT_TRUE(
            std::equal(buffer.end() - length % 8, buffer.end(), original.end() - length % 8))
            << length;
        // Below eight bytes there is no whole block to encipher, so the buffer would equal the
        // original.
        if (length >= 8) {
            EXPECT_NE(buffer, original) << length;
        }
        EXPECT_EQ(blowfish.Decrypt(buffer.data(), length), missing) << length;
        EXPECT_EQ(buffer, original) << length;
    }
}

TEST(BlowfishTest, ThirteenBytesEncipherEightAndMissThree) {
    const char key[] = "k";
    CBlowfish blowfish(key, 1);
    uint8_t buffer[13];
    std::memset(buffer, 'x', sizeof(buffer));
    // Bytes 0 to 7 form the one whole block; the other five stay plain text, so a caller that
    // needs them enciphered must pad the buffer first.
    EXPECT_EQ(blowfish.Encrypt(buffer, 13), 3);
    EXPECT_NE(std::memcmp(buffer, "xxxxxxxx", 8), 0);
    EXPECT_EQ(std::memcmp(buffer + 8, "xxxxx", 5), 0);
    EXPECT_EQ(blowfish.Encrypt(buffer, 0), 0);
    // A negative length counts as nothing to do, not as the -1 that a missing key gives.
    EXPECT_EQ(blowfish.Encrypt(buffer, -4), 0);
}

TEST(BlowfishTest, KeysAreCutAtSeventyTwoBytes) {
    std::vector<uint8_t> key(100);
    for (size_t i = 0; i < key.size(); ++i)
        key[i] = static_cast<uint8_t>(i * 13 + 1);
    // Blowfish mixes the key into 18 subkeys of four bytes, 72 in all, so bytes 72 to 99 have no
    // effect. A 71-byte key wraps round one byte early: its first byte, 1, stands where the longer
    // keys have 71 * 13 + 1 = 924, cut to 156. That difference shows that byte 71 still counts.
    CBlowfish full(key.data(), 100);
    CBlowfish cut(key.data(), 72);
    CBlowfish shorter(key.data(), 71);
    uint8_t a[16] = {1, 2, 3};
    uint8_t b[16] = {1, 2, 3};
    uint8_t c[16] = {1, 2, 3};
    full.Encrypt(a, 16);
    cut.Encrypt(b, 16);
    shorter.Encrypt(c, 16);
    EXPECT_EQ(std::memcmp(a, b, 16), 0);
    EXPECT_NE(std::memcmp(a, c, 16), 0);
}

TEST(BlowfishTest, EmptyKeyIsRefused) {
    CBlowfish blowfish;
    EXPECT_FALSE(blowfish.SetKey("", 0));
    EXPECT_FALSE(blowfish.HasKey());
    uint8_t block[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    // Without a key the result is -1, which cannot be mistaken for a count of missing bytes, and
    // the block is left as it was.
    EXPECT_EQ(blowfish.Encrypt(block, 8), -1);
    EXPECT_EQ(block[0], 1);
    // A refused key keeps the schedule that was there.
    ASSERT_TRUE(blowfish.SetKey("key", 3));
    uint8_t first[8] = {};
    blowfish.Encrypt(first, 8);
    // A null key is refused even though the length claims five bytes.
    EXPECT_FALSE(blowfish.SetKey(nullptr, 5));
    uint8_t second[8] = {};
    blowfish.Encrypt(second, 8);
    EXPECT_EQ(std::memcmp(first, second, 8), 0);
}

} // namespace
} // namespace tollaven
