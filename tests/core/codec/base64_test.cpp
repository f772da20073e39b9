/*
 * Pins down the Base64 codec with known pairs in both directions, a round trip over all byte
 * values, and the line between texts the decoder takes and texts it refuses. The helper checks the
 * success flag as it decodes; refused texts go straight to the decoder, because there the output
 * buffer matters too.
 */
#include <gtest/gtest.h>

#include <string>

#include "core/codec/base64.h"

namespace tollaven {
namespace {

std::string Decoded(std::string_view text) {
    std::vector<uint8_t> bytes;
    EXPECT_TRUE(Base64Decode(text, bytes)) << text;
    return std::string(bytes.begin(), bytes.end());
}

TEST(Base64Test, Rfc4648Vectors) {
    struct SCase {
        const char* bytes;
        const char* text;
    } cases[] = {{"", ""},
                 {"f", "Zg=="},
                 {"fo", "Zm8="},
                 {"foo", "Zm9v"},
                 {"foob", "Zm9vYg=="},
                 {"fooba", "Zm9vYmE="},
                 {"foobar", "Zm9vYmFy"}};
    for (const SCase& c : cases) {
        EXPECT_EQ(Base64Encode(std::string_view(c.bytes)), c.text);
        EXPECT_EQ(Decoded(c.text), c.bytes);
    }
}

TEST(Base64Test, EveryByteValueSurvivesTheRoundTrip) {
    std::vector<uint8_t> all;
    for (int i = 0; i < 256; ++i)
        all.push_back(static_cast<uint8_t>(255 - i));
    std::string text = Base64Encode(all);
    // 256 bytes encode to 344 characters, past the 76 at which MIME encoders break lines, so a
    // wrapping encoder would fail here.
    EXPECT_EQ(text.find_first_of("\r\n"), std::string::npos);
    std::vector<uint8_t> back;
    ASSERT_TRUE(Base64Decode(text, back));
    EXPECT_EQ(back, all);
}

TEST(Base64Test, UnpaddedEndIsAccepted) {
    EXPECT_EQ(Decoded("Zg"), "f");
    EXPECT_EQ(Decoded("Zm9vYmE"), "fooba");
}

TEST(Base64Test, RefusesWhatNoEncoderWrites) {
    for (const char* text : {"Zm9v YmFy", "Zm9v\r\n", "Zm9-", "Zm9_", "Z===", "Zg=a",
                             "=Zg=", "Zm9vY", "Zg==Zg==", "Zm\x80v", "Zg=", "===="}) {
        // Starts non-empty to prove that a refusal clears earlier contents.
        std::vector<uint8_t> bytes = {1};
        EXPECT_FALSE(Base64Decode(text, bytes)) << text;
        EXPECT_TRUE(bytes.empty()) << text;
    }
}

} // namespace
} // namespace tollaven
