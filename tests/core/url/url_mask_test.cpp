#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/url/url_mask.h"

namespace tollaven {
namespace {

// Every address the mask gives, and then one call more that must give none.
std::vector<std::string> Expand(CUrlMask& mask) {
    std::vector<std::string> urls;
    std::string url;
    while (mask.GetNextUrl(url) == 1) {
        urls.push_back(url);
        if (urls.size() > CUrlMask::kMaxUrls)
            break;
    }
    EXPECT_EQ(mask.GetNextUrl(url), 0);
    EXPECT_EQ(url, "");
    return urls;
}

TEST(UrlMask, MasksGiveTheirAddresses) {
    struct Case {
        const char* mask;
        int32_t parsed;
        std::vector<std::string> urls;
    } cases[] = {
        {"http://h/a<1-3>.gif", 1, {"http://h/a1.gif", "http://h/a2.gif", "http://h/a3.gif"}},
        {"<3-1>", 1, {"3", "2", "1"}},
        {"<08-10>", 1, {"08", "09", "10"}},
        {"<a|b|1-2>", 1, {"a", "b", "1", "2"}},
        {"<1-2>/<x|y>", 1, {"1/x", "2/x", "1/y", "2/y"}},
        {"<5-5>", 1, {"5"}},
        {"<0-0>", 1, {"0"}},
        // Empty alternatives stand for nothing at that place.
        {"a<|b>c", 1, {"ac", "abc"}},
        {"a<>c", 1, {"ac"}},
        {"http://h/plain", -1, {"http://h/plain"}},
        {"", -1, {}},
        // A part is a range only when it is wholly digits, '-' and digits.
        {"<1-2x>", 1, {"1-2x"}},
        {"< 1-2>", 1, {" 1-2"}},
        {"<1-2-3>", 1, {"1-2-3"}},
        {"<-3>", 1, {"-3"}},
        // An unclosed '<' or a malformed group turns the rest into a literal.
        {"a<1-2>b<c", 0, {"a1b<c", "a2b<c"}},
        {"x<-1-3>y", 0, {"x<-1-3>y"}},
        {"x<+1-3>y", 0, {"x<+1-3>y"}},
        {"x<1--3>y", 0, {"x<1--3>y"}},
        {"<0-2000000001>", 0, {"<0-2000000001>"}},
        {"<a|99999999999-1>", 0, {"<a|99999999999-1>"}},
        // Too many addresses: refused whole, before any is made.
        {"<0-2000000000>", 0, {"<0-2000000000>"}},
        {"<0-999>/<0-100>", 0, {"<0-999>/<0-100>"}},
    };
    for (const auto& c : cases) {
        CUrlMask mask;
        EXPECT_EQ(mask.Parse(c.mask), c.parsed) << c.mask;
        const std::vector<std::string> urls = Expand(mask);
        EXPECT_EQ(urls.size(), mask.GetUrlCount()) << c.mask;
        EXPECT_EQ(urls, c.urls) << c.mask;
    }
}

TEST(UrlMask, WidthAndCountAtTheLimits) {
    CUrlMask mask;
    ASSERT_EQ(mask.Parse("<1-120>"), 1);
    std::vector<std::string> urls = Expand(mask);
    ASSERT_EQ(urls.size(), 120u);
    EXPECT_EQ(urls.front(), "1");
    EXPECT_EQ(urls[8], "9");
    EXPECT_EQ(urls.back(), "120");

    ASSERT_EQ(mask.Parse("<1999999999-2000000000>"), 1);
    EXPECT_EQ(Expand(mask), (std::vector<std::string>{"1999999999", "2000000000"}));

    // Exactly the most addresses a mask may give is allowed; one group more is not.
    ASSERT_EQ(mask.Parse("<0-999>/<1-100>"), 1);
    EXPECT_EQ(mask.GetUrlCount(), CUrlMask::kMaxUrls);
    ASSERT_EQ(mask.Parse("<0-999>/<1-100>/<a|b>"), 0);
    EXPECT_EQ(mask.GetUrlCount(), 1u);

    // A new parse starts afresh.
    ASSERT_EQ(mask.Parse("<x|y>"), 1);
    EXPECT_EQ(Expand(mask), (std::vector<std::string>{"x", "y"}));
}

} // namespace
} // namespace tollaven
