/*
 * Checks the MD5, MD4 and HMAC-MD5 code against the published RFC vectors. Digests go through
 * DigestInPieces, which drives a context with Update calls of a chosen size, one Final and a hex
 * conversion, so one expected string serves several ways of splitting the input. The padding test
 * also uses a context directly, because it needs one object that lives through several Final
 * calls.
 */
#include <gtest/gtest.h>

#include <array>
#include <string>

#include "platform/security/hmac_md5.h"
#include "platform/security/md4.h"
#include "platform/security/md5.h"
#include "tests/support/hex_bytes.h"

namespace tollaven {
namespace {

using testing::AsBytes;
using testing::FromHex;
using testing::ToHex;

struct SDigestCase {
    std::string input;
    const char* md5;
    const char* md4;
};

// Must stay above kRfcSuites: these globals are initialised in order of definition, and the table
// copies this string.
const std::string kEighty = [] {
    std::string text;
    for (int i = 0; i < 8; ++i)
        text += "1234567890";
    return text;
}();

// The suites of RFC 1321 §A.5 and RFC 1320 §A.5 share their inputs.
const SDigestCase kRfcSuites[] = {
    {"", "d41d8cd98f00b204e9800998ecf8427e", "31d6cfe0d16ae931b73c59d7e0c089c0"},
    {"a", "0cc175b9c0f1b6a831c399e269772661", "bde52cb31de33e46245e05fbdbd6fb24"},
    {"abc", "900150983cd24fb0d6963f7d28e17f72", "a448017aaf21d8525fc10ae87aa6729d"},
    {"message digest", "f96b697d7cb7938d525a2f31aaf161d0", "d9130a8164549fe818874806e1c7014b"},
    {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b",
     "d79e1c308aa5bbcdeea8ed63df412da9"},
    {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789",
     "d174ab98d277d9f5a5611c2c9f419d9f", "043f8582f241db351ce627e153e7f0e4"},
    {kEighty, "57edf4a22be3c955ac49da2e2107b67a", "e33b4ddc9c38f2199c3e7b164fcc0536"},
};

template <typename TDigest>
std::string DigestInPieces(const std::string& input, size_t piece) {
    TDigest digest;
    // An empty input makes no Update call, so Final alone must give the digest of nothing. A piece
    // of 0 would never advance through a non-empty input; 80 bytes in pieces of 63 go in as 63 and
    // then 17.
    for (size_t at = 0; at < input.size(); at += piece)
        digest.Update(input.data() + at, std::min(piece, input.size() - at));
    std::array<uint8_t, 16> out;
    digest.Final(out);
    return ToHex(out);
}

TEST(DigestTest, RfcSuitesInOneGoAndInPieces) {
    // A piece of size + 1 takes the input in one Update and is still 1 for the empty string.
    for (const SDigestCase& c : kRfcSuites) {
        // Pieces of 1, 7 and 63 bytes cross every block boundary in a different place.
        for (size_t piece : {c.input.size() + 1, size_t{1}, size_t{7}, size_t{63}}) {
            EXPECT_EQ(DigestInPieces<CMd5>(c.input, piece), c.md5) << c.input << " / " << piece;
            EXPECT_EQ(DigestInPieces<CMd4>(c.input, piece), c.md4) << c.input << " / " << piece;
        }
    }
}

TEST(DigestTest, PaddingAtEveryLengthAroundTheBlockEnd) {
    // Lengths 55, 56 and 64 put the length field in the same block, the next one, or after a
    // full block; a context reused after Final must start over.
    CMd5 md5;
    std::array<uint8_t, 16> first, again;
    // Padding needs one marker byte and eight length bytes: 55 + 9 fills one block of 64 and 119 +
    // 9 fills two, while 56 and 120 spill into a further block.
    for (size_t length : {55, 56, 63, 64, 65, 119, 120}) {
        std::string input(length, 'x');
        md5.Update(input.data(), input.size());
        md5.Final(first);
        md5.Update(input.data(), input.size());
        md5.Final(again);
        EXPECT_EQ(ToHex(first), ToHex(again)) << length;
        // A fresh context fed five bytes at a time shows that md5 carried nothing over from the
        // lengths before.
        EXPECT_EQ(ToHex(first), DigestInPieces<CMd5>(input, 5)) << length;
    }
}

TEST(DigestTest, HmacMd5Rfc2202Vectors) {
    struct SCase {
        std::vector<uint8_t> key;
        std::vector<uint8_t> data;
        const char* mac;
    } cases[] = {
        {std::vector<uint8_t>(16, 0x0b), FromHex("4869205468657265"),
         "9294727a3638bb1c13f48ef8158bfc9d"},
        {FromHex("4a656665"),
         {AsBytes("what do ya want for nothing?").begin(),
          AsBytes("what do ya want for nothing?").end()},
         "750c783e6ab0b503eaa86e310a5db738"},
        {std::vector<uint8_t>(16, 0xaa), std::vector<uint8_t>(50, 0xdd),
         "56be34521d144c88dbb8c733f0e8b3f6"},
        // A key longer than a block is hashed first.
        {std::vector<uint8_t>(80, 0xaa),
         {AsBytes("Test Using Larger Than Block-Size Key - Hash Key First").begin(),
          AsBytes("Test Using Larger Than Block-Size Key - Hash Key First").end()},
         "6b1ab7fe4bd7bf8f0b62e6ce61b9d0cd"},
    };
    for (const SCase& c : cases)
        EXPECT_EQ(ToHex(ComputeHmacMd5(c.key, c.data)), c.mac);
}

} // namespace
} // namespace tollaven
