#include <gtest/gtest.h>

#include <vector>

#include "core/settings/window_layout_text.h"

namespace tollaven {
namespace {

TEST(WindowLayoutTextTest, PlacementIsFittedToTheScreen) {
    const struct {
        const char* text;
        int32_t width;
        int32_t height;
        CPlacementRect expected;
        int32_t state;
    } cases[] = {
        {"", 1024, 768, {0, 0, 819, 614}, 0},
        {"900:700:300:200:1", 1024, 768, {724, 568, 1024, 768}, 1},
        {"10:20:300:200:0", 1024, 768, {10, 20, 310, 220}, 0},
        {"-50:-5:300:200:-1", 1024, 768, {0, 0, 300, 200}, -1},
        {"10:20:5000:9000:0", 1024, 768, {0, 0, 1024, 768}, 0},
        {"10:20", 1024, 768, {10, 20, 829, 634}, 0},         // the rest missing
        {"10:x:300:200:1", 1024, 768, {10, 0, 829, 614}, 0}, // stops at the first mismatch
        {" 10: 20 : 300", 1024, 768, {10, 20, 829, 634}, 0},
        {"99999999999999999999:1:1:1:99999999999", 1024, 768, {1023, 1, 1024, 2}, 2147483647},
        {"-99999999999999999999:1:-99999999999999:1:1", 1024, 768, {0, 1, 819, 2}, 1},
        {"10:20:300:200:1", 0, -5, {0, 0, 0, 0}, 1},
    };
    for (const auto& test : cases) {
        int32_t state = 12345;
        const CPlacementRect rect = ParseWindowPlacement(test.text, test.width, test.height, state);
        EXPECT_EQ(rect, test.expected) << test.text << " got " << rect.left << "," << rect.top
                                       << "," << rect.right << "," << rect.bottom;
        EXPECT_EQ(state, test.state) << test.text;
    }
}

TEST(WindowLayoutTextTest, PlacementText) {
    EXPECT_EQ(FormatWindowPlacement({10, 20, 310, 220}, 1024, 768, 1), "10:20:300:200:1");
    EXPECT_EQ(FormatWindowPlacement({10, 20, 5, 220}, 1024, 0, -1), "10:0:0:0:-1");
    EXPECT_EQ(FormatWindowPlacement({-2147483647 - 1, 0, 2147483647, 10}, 1024, 768, 0),
              "-2147483648:0:2147483647:10:0");
    // A written placement reads back as the same window.
    int32_t state = 0;
    EXPECT_EQ(ParseWindowPlacement(FormatWindowPlacement({10, 20, 310, 220}, 1024, 768, 1), 1024,
                                   768, state),
              (CPlacementRect{10, 20, 310, 220}));
    EXPECT_EQ(state, 1);
}

TEST(WindowLayoutTextTest, ShowCommandFollowsTheStoredState) {
    const struct {
        int32_t command;
        int32_t state;
        int32_t expected;
    } cases[] = {
        {kShowNormal, 1, kShowMaximized},     {kShowShow, 2, kShowMaximized},
        {kShowNormal, 0, kShowNormal},        {kShowNormal, -1, kShowMinimized},
        {kShowShow, -3, kShowMinimized},      {kShowKeepHidden, 1, kShowHide},
        {kShowMaximized, -1, kShowMaximized}, {kShowHide, 1, kShowHide},
    };
    for (const auto& test : cases)
        EXPECT_EQ(GetPlacementShowCommand(test.command, test.state), test.expected)
            << test.command << " " << test.state;
}

TEST(WindowLayoutTextTest, IntListsReadWithinBounds) {
    const struct {
        const char* text;
        size_t count;
        bool read;
        std::vector<int32_t> expected; // starting from -1 everywhere
    } cases[] = {
        {"10:20:30:", 3, true, {10, 20, 30}},
        {"10:20:30", 3, true, {10, 20, 30}},
        {"10:20", 3, true, {10, 20, -1}},
        {"10:20:", 3, true, {10, 20, -1}},
        {"10:2000:", 2, true, {10, 1000}},
        {"10:x:", 2, false, {10, -1}},
        {"1:2:3:4:", 2, true, {1, 2}},
        {"1:2:3", 2, true, {1, 2}},
        {"  5::7  ", 3, true, {5, 0, 7}},
        {"99999999999999999999999999:3:", 2, true, {1000, 3}},
        {"-5:", 2, false, {-1, -1}},
        {"5 :6", 2, false, {-1, -1}},
        {"", 2, false, {-1, -1}},
        {"   ", 2, false, {-1, -1}},
        {"7", 1, true, {7}},
    };
    for (const auto& test : cases) {
        CPropertyMap map;
        map.SetText(1, test.text);
        std::vector<int32_t> values(test.count, -1);
        EXPECT_EQ(ReadIntListSetting(map, 1, values), test.read) << test.text;
        EXPECT_EQ(values, test.expected) << test.text;
    }
}

TEST(WindowLayoutTextTest, IntListsWriteWithFinalColons) {
    CPropertyMap map;
    const int32_t widths[] = {50, 100};
    WriteIntListSetting(map, 7, widths);
    std::string text;
    map.GetText(7, text);
    EXPECT_EQ(text, "50:100:");
    WriteIntListSetting(map, 7, {});
    EXPECT_FALSE(map.Has(7));
}

} // namespace
} // namespace tollaven
