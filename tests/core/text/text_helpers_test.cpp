#include <gtest/gtest.h>

#include <string>

#include "core/text/string_copy.h"
#include "core/text/text_split.h"

namespace tollaven {
namespace {

TEST(TextHelpers, FirstWord) {
    EXPECT_EQ(FindFirstWord("  Negotiate abc=="), "Negotiate");
    EXPECT_EQ(GetFirstWord("NTLM"), "NTLM");
    EXPECT_EQ(GetFirstWord("\t \r\n"), "");
    EXPECT_EQ(GetFirstWord(""), "");
}

TEST(TextHelpers, CopiesAndWideText) {
    EXPECT_EQ(DuplicateString(nullptr), nullptr);
    auto copy = DuplicateString("abc");
    EXPECT_STREQ(copy.get(), "abc");

    EXPECT_EQ(AnsiToWide("User"), u"User");
    EXPECT_EQ(AnsiToWide("\xC3\xA9t\xC3\xA9"), u"\u00E9t\u00E9");
    EXPECT_EQ(AnsiToWide("\xF0\x9F\x98\x80"), u"\U0001F600");
    // Ill-formed bytes become U+FFFD one by one: a stray continuation, a cut sequence, an
    // overlong '/', an encoded surrogate.
    EXPECT_EQ(AnsiToWide("a\x80"
                         "b"),
              u"a\uFFFDb");
    EXPECT_EQ(AnsiToWide("\xE2\x82"), u"\uFFFD\uFFFD");
    EXPECT_EQ(AnsiToWide("\xC0\xAF"), u"\uFFFD\uFFFD");
    EXPECT_EQ(AnsiToWide("\xED\xA0\x80"), u"\uFFFD\uFFFD\uFFFD");
    EXPECT_EQ(AnsiToWide(""), u"");
}

} // namespace
} // namespace tollaven
