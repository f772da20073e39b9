/*
 * Checks the NTLM messages and the NTLMv2 computation against the worked example of MS-NLMP. The
 * example challenge is parsed into a CNtlmChallenge, which feeds ComputeNtlmV2Response together
 * with the key from ComputeNtowfV2; the result is then compared with the payload of
 * BuildNtlmAuthenticate. The refusal and timestamp tests change copies of the same challenge at
 * fixed offsets, which hold only while the example keeps its layout.
 */
#include <gtest/gtest.h>

#include <functional>

#include "platform/security/ntlm_message.h"
#include "tests/support/hex_bytes.h"

namespace tollaven {
namespace {

using testing::FromHex;
using testing::ToHex;

// MS-NLMP §4.2.4: user "User", domain "Domain", password "Password", client challenge aa..aa,
// time 0, and the CHALLENGE_MESSAGE of §4.2.4.3.
const CAuthIdentity kExampleIdentity{"User", "Domain", "Password"};
const uint8_t kExampleClientChallenge[8] = {0xaa, 0xaa, 0xaa, 0xaa, 0xaa, 0xaa, 0xaa, 0xaa};
// Integers are little-endian. The target name's descriptor starts at byte 12, the flags at 20, the
// server challenge at 24 and the target information's descriptor at 40. The name takes 12 bytes at
// 0x38 = 56 and the target information 36 bytes at 0x44 = 68, so the message ends at 104.
const std::vector<uint8_t> kExampleChallenge = FromHex(
    "4e544c4d53535000 02000000 0c000c00 38000000 33828ae2 0123456789abcdef 0000000000000000"
    "24002400 44000000 060070170000000f 53006500720076006500720002000c0044006f006d00610069006e00"
    "01000c005300650072007600650072000000 0000");
const char* const kExampleTargetInfo =
    "02000c0044006f006d00610069006e0001000c005300650072007600650072000000 0000";
// The AUTHENTICATE_MESSAGE of §4.2.4.3 from its Domain field on: Domain, User, Workstation
// "COMPUTER", then the LMv2 and NTLMv2 responses.
const char* const kExampleDomainUser = "44006f006d00610069006e00 5500730065007200";
const char* const kExampleLmResponse = "86c35097ac9cec102554764a57cccc19 aaaaaaaaaaaaaaaa";
const char* const kExampleNtProof = "68cd0ab851e51c96aabc927bebef6a1c";

// Reads a little-endian value, so 0c 00 gives 12. at() throws past the end, which fails the test
// instead of reading stray memory.
uint16_t Read16(const std::vector<uint8_t>& bytes, size_t at) {
    return static_cast<uint16_t>(bytes.at(at) | bytes.at(at + 1) << 8);
}

TEST(NtlmMessageTest, NegotiateIsTheFortyByteFormWithVersion) {
    std::vector<uint8_t> message = BuildNtlmNegotiate();
    ASSERT_EQ(message.size(), 40u);
    EXPECT_EQ(ToHex(message).substr(0, 24), "4e544c4d5353500001000000");
    // The upper half is widened before the shift; as a promoted int, a half with its top bit set
    // would not fit after moving up 16 bits.
    uint32_t flags = Read16(message, 12) | uint32_t{Read16(message, 14)} << 16;
    EXPECT_EQ(flags, kNtlmClientFlags);
    EXPECT_TRUE(flags & kNtlmNegotiateVersion);
    // No signing, sealing or key exchange is asked for.
    EXPECT_EQ(flags & 0x40000030u, 0u);
}

TEST(NtlmMessageTest, ReadsTheExampleChallenge) {
    CNtlmChallenge challenge;
    ASSERT_TRUE(ParseNtlmChallenge(kExampleChallenge, challenge));
    EXPECT_EQ(challenge.flags, 0xe28a8233u);
    EXPECT_EQ(ToHex(challenge.serverChallenge), "0123456789abcdef");
    EXPECT_EQ(ToHex(challenge.targetInfo), ToHex(FromHex(kExampleTargetInfo)));
    EXPECT_FALSE(challenge.timestamp);
}

TEST(NtlmMessageTest, ReproducesTheNtlmV2Example) {
    CMd5Digest key = ComputeNtowfV2(kExampleIdentity);
    EXPECT_EQ(ToHex(key), "0c868a403bfd7a93a3001ef22ef02e3f");

    CNtlmChallenge challenge;
    ASSERT_TRUE(ParseNtlmChallenge(kExampleChallenge, challenge));
    CNtlmV2Response response = ComputeNtlmV2Response(key, challenge, kExampleClientChallenge, 0);
    EXPECT_EQ(ToHex(response.lmResponse), ToHex(FromHex(kExampleLmResponse)));
    EXPECT_EQ(ToHex(response.sessionBaseKey), "8de40ccadbc14a82f15cb0ad0de95ca3");
    // The blob is 8 bytes of version and reserved zeros, 8 of time, 8 of client challenge, 4
    // zeros, 36 of target information and 4 zeros. That makes 68, and the 16-byte proof in front
    // brings the NT response to 84.
    std::string blob = "0101000000000000 0000000000000000 aaaaaaaaaaaaaaaa 00000000" +
                       std::string(kExampleTargetInfo) + "00000000";
    EXPECT_EQ(ToHex(response.ntResponse), ToHex(FromHex(kExampleNtProof + blob)));

    std::vector<uint8_t> message;
    ASSERT_TRUE(
        BuildNtlmAuthenticate(challenge, kExampleIdentity, kExampleClientChallenge, 0, message));
    // Our message leaves out the workstation and the encrypted session key; everything else
    // is the example's, byte for byte, in the same order.
    std::vector<uint8_t> payload = FromHex(kExampleDomainUser);
    payload.insert(payload.end(), response.lmResponse.begin(), response.lmResponse.end());
    payload.insert(payload.end(), response.ntResponse.begin(), response.ntResponse.end());
    ASSERT_EQ(message.size(), 72 + payload.size());
    EXPECT_EQ(ToHex(message).substr(0, 24), "4e544c4d5353500003000000");
    EXPECT_EQ(ToHex(std::span(message).subspan(72)), ToHex(payload));
    // A descriptor holds a length, the same length again as the maximum, and an offset. After the
    // 72-byte header come the domain at 72, the user at 84, the LM response at 92 and the NT
    // response at 116, ending at 200. The two empty fields still carry an offset.
    struct SField {
        size_t header;
        size_t length;
        size_t offset;
    } fields[] = {{12, 24, 92}, {20, 84, 116}, {28, 12, 72},
                  {36, 8, 84},  {44, 0, 92},   {52, 0, 200}};
    for (const SField& field : fields) {
        EXPECT_EQ(Read16(message, field.header), field.length) << field.header;
        EXPECT_EQ(Read16(message, field.header + 2), field.length) << field.header;
        EXPECT_EQ(Read16(message, field.header + 4), field.offset) << field.header;
    }
    uint32_t flags = Read16(message, 60) | uint32_t{Read16(message, 62)} << 16;
    // A flag survives only if both the server's challenge and kNtlmClientFlags have it.
    EXPECT_EQ(flags, 0xe28a8233u & kNtlmClientFlags);
}

std::vector<uint8_t> Mutated(const std::function<void(std::vector<uint8_t>&)>& change) {
    std::vector<uint8_t> message = kExampleChallenge;
    change(message);
    return message;
}

TEST(NtlmMessageTest, RefusesChallengesThatDoNotHold) {
    struct SCase {
        const char* what;
        // The numbers follow from the layout: the target information's descriptor ends at 48, so
        // 47 cuts it; a name at 0x60 would end at 108, past 104; a length of 0x25 ends at 105;
        // 0x20 stops just before the four-byte terminator. Bytes 0x44 and 0x46 are the first
        // pair's id and length, and 0x66 is the terminator's length.
        std::vector<uint8_t> message;
    } cases[] = {
        {"cut before the target information field", Mutated([](auto& m) { m.resize(47); })},
        {"cut inside the AV pairs", Mutated([](auto& m) { m.resize(100); })},
        {"another signature", Mutated([](auto& m) { m[4] = 'X'; })},
        {"another message type", Mutated([](auto& m) { m[8] = 3; })},
        {"target name past the end", Mutated([](auto& m) { m[16] = 0x60; })},
        {"target info one byte too long", Mutated([](auto& m) { m[40] = 0x25; })},
        {"target info offset wraps",
         Mutated([](auto& m) { m[44] = m[45] = m[46] = m[47] = 0xFF; })},
        {"no target information", Mutated([](auto& m) { m[40] = 0; })},
        {"AV pairs without MsvAvEOL", Mutated([](auto& m) { m[40] = 0x20; })},
        {"AV pair longer than the field", Mutated([](auto& m) { m[0x46] = 0x40; })},
        {"MsvAvEOL with a value", Mutated([](auto& m) { m[0x66] = 2; })},
        {"timestamp of the wrong size", Mutated([](auto& m) { m[0x44] = 7; })},
    };
    for (const SCase& c : cases) {
        CNtlmChallenge challenge;
        EXPECT_FALSE(ParseNtlmChallenge(c.message, challenge)) << c.what;
        // A refusal must leave no half-read target information behind, even when the fault lies in
        // a late AV pair.
        EXPECT_TRUE(challenge.targetInfo.empty()) << c.what;
    }
}

TEST(NtlmMessageTest, ServerTimeReplacesOursAndTheLmResponse) {
    // A target information of one timestamp pair and MsvAvEOL.
    std::vector<uint8_t> message = kExampleChallenge;
    // Cutting at 68 keeps the header and the target name, so the stored offset 0x44 now points at
    // the pairs appended below: 4 + 8 + 4 = 16 bytes.
    message.resize(0x44);
    message[40] = message[42] = 16;
    std::vector<uint8_t> info = FromHex("07000800 0102030405060708 00000000");
    message.insert(message.end(), info.begin(), info.end());
    CNtlmChallenge challenge;
    ASSERT_TRUE(ParseNtlmChallenge(message, challenge));
    ASSERT_TRUE(challenge.timestamp);
    EXPECT_EQ(*challenge.timestamp, 0x0807060504030201u);
    CNtlmV2Response response = ComputeNtlmV2Response(ComputeNtowfV2(kExampleIdentity), challenge,
                                                     kExampleClientChallenge, *challenge.timestamp);
    // With a server timestamp the LM response is 24 zero bytes. In the NT response the time
    // follows the 16-byte proof and 8 bytes of blob header, hence offset 24 below.
    EXPECT_EQ(response.lmResponse, std::vector<uint8_t>(24, 0));
    EXPECT_EQ(ToHex(std::span(response.ntResponse).subspan(24, 8)), "0102030405060708");
}

TEST(NtlmMessageTest, UserNameIsUpperCasedForTheKeyButNotTheDomain) {
    // NTOWFv2 folds the user (Unicode rules) and keeps the domain as given.
    EXPECT_EQ(ComputeNtowfV2({"user", "Domain", "Password"}), ComputeNtowfV2(kExampleIdentity));
    // Latin, Greek (with a final sigma) and Cyrillic letters fold to the capitals a server
    // folds them to, whatever the locale; letters without case stay.
    struct SFold {
        // Both names are UTF-8 bytes and must give equal keys. C3 BF (U+00FF), for one, folds to
        // C5 B8 (U+0178), which lies outside Latin-1.
        const char* user;
        const char* upper;
    } folds[] = {
        {"\xC3\xA9mile", "\xC3\x89MILE"},
        {"\xC3\xBF", "\xC5\xB8"},
        {"\xCF\x83\xCE\xBF\xCF\x86\xCE\xAF\xCE\xB1\xCF\x82",
         "\xCE\xA3\xCE\x9F\xCE\xA6\xCE\x8A\xCE\x91\xCE\xA3"},
        {"\xD0\xB4\xD0\xBC\xD0\xB8\xD1\x82\xD1\x80\xD0\xB8\xD0\xB9",
         "\xD0\x94\xD0\x9C\xD0\x98\xD0\xA2\xD0\xA0\xD0\x98\xD0\x99"},
        {"\xD1\x91\xD0\xB6", "\xD0\x81\xD0\x96"},
        {"\xC4\x81\xC5\x82", "\xC4\x80\xC5\x81"},
        {"\xE5\xB1\xB1\xE7\x94\xB0", "\xE5\xB1\xB1\xE7\x94\xB0"},
    };
    for (const SFold& fold : folds) {
        EXPECT_EQ(ToHex(ComputeNtowfV2({fold.user, "D", "p"})),
                  ToHex(ComputeNtowfV2({fold.upper, "D", "p"})))
            << fold.user;
    }
    EXPECT_NE(ComputeNtowfV2({"User", "DOMAIN", "Password"}), ComputeNtowfV2(kExampleIdentity));
}

} // namespace
} // namespace tollaven
