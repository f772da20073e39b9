/*
 * Checks the DER wrapping of NTLM tokens in SPNEGO, in both directions. The builders are compared
 * with exact bytes, and one built answer is also fed back through the parser. The parser is then
 * given hand-written server answers, first well-formed ones and then broken ones.
 */
#include <gtest/gtest.h>

#include "platform/security/spnego_token.h"
#include "tests/support/hex_bytes.h"

namespace tollaven {
namespace {

using testing::FromHex;
using testing::ToHex;

TEST(SpnegoTokenTest, InitialTokenOffersNtlmAlone) {
    std::vector<uint8_t> token = BuildNegTokenInit(FromHex("0102"));
    // [APPLICATION 0] { SPNEGO OID, [0] NegTokenInit { [0] { NTLMSSP OID }, [2] OCTET STRING } }
    EXPECT_EQ(ToHex(token),
              "602206062b0601050502a0183016a00e300c060a2b06010401823702020aa20404020102");
}

TEST(SpnegoTokenTest, LongTokensTakeTheLongLengthForm) {
    std::vector<uint8_t> ntlm(300, 0x55);
    std::vector<uint8_t> token = BuildNegTokenResp(ntlm);
    // 300 is 0x012c, so its length takes the form 82 and two bytes. Each enclosing header adds 4
    // bytes, which gives 300, 304, 308 and 312 from the inside out and 16 header bytes in all.
    EXPECT_EQ(ToHex(std::span(token).subspan(0, 16)), "a182013830820134a28201300482012c");
    CNegTokenResp response;
    ASSERT_TRUE(ParseNegTokenResp(token, response));
    EXPECT_EQ(response.responseToken, ntlm);
    EXPECT_FALSE(response.state);
}

TEST(SpnegoTokenTest, ReadsEveryFieldOfAServerAnswer) {
    CNegTokenResp response;
    ASSERT_TRUE(ParseNegTokenResp(
        FromHex("a1 1f 30 1d a0030a0101 a10c060a2b06010401823702020a a203040101 a303040102"),
        response));
    EXPECT_EQ(response.state, ESpnegoState::kAcceptIncomplete);
    EXPECT_TRUE(response.hasSupportedMech && response.supportedMechIsNtlm);
    EXPECT_EQ(ToHex(response.responseToken), "01");
    EXPECT_TRUE(response.hasMechListMic);

    // The same response object is used again, so values from the first answer must not linger. An
    // OID other than NTLM's is no parse error; it only leaves supportedMechIsNtlm false.
    ASSERT_TRUE(ParseNegTokenResp(FromHex("a10d300ba0030a0102a10406022a03"), response));
    EXPECT_EQ(response.state, ESpnegoState::kReject);
    EXPECT_FALSE(response.supportedMechIsNtlm);
}

TEST(SpnegoTokenTest, RefusesWhatIsNotOneWellFormedAnswer) {
    struct SCase {
        const char* what;
        // Several cases are small changes to a1 07 30 05 a0 03 0a 01 01, an answer with only a
        // state. Where a field is added, as in "a field twice", the lengths rise to 0c and 0a to
        // match, so that the repeat itself is what gets refused.
        const char* hex;
    } cases[] = {
        {"empty", ""},
        {"a NegTokenInit", "a0053003a20100"},
        {"indefinite length", "a180300aa0030a0101a203040100"},
        {"length past the end", "a1073005a0030a01"},
        {"non-minimal long length", "a1810730 05a0030a0101"},
        {"five length bytes", "a18500000000073005a0030a0101"},
        {"bytes after the answer", "a1073005a0030a010100"},
        {"bytes after the sequence", "a10930 05a0030a0101 0000"},
        {"fields out of order", "a10c300aa203040101a0030a0101"},
        {"a field twice", "a10c300aa0030a0101a0030a0101"},
        {"an unknown field", "a1073005a4030a0101"},
        {"state of two bytes", "a1083006a0040a020001"},
        {"state out of range", "a1073005a0030a0104"},
        {"state not enumerated", "a1073005a003020101"},
        {"token not an octet string", "a1073005a203020101"},
        {"extra element inside a field", "a10a3008a0060a01010a0101"},
    };
    for (const SCase& c : cases) {
        CNegTokenResp response;
        EXPECT_FALSE(ParseNegTokenResp(FromHex(c.hex), response)) << c.what;
    }
}

} // namespace
} // namespace tollaven
