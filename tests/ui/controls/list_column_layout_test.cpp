// The column layout of the owner-data list: stored orders always become a permutation, column 0
// never hides, and "Default" brings the table back.

#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <vector>

#include "ui/controls/list_column_layout.h"

namespace tollaven {
namespace {

// The widths differ from column to column, so a value that lands in the wrong column shows up in a
// test. With a count of 4 the widths are 50 to 53 and columns 0 and 2 are shown.
CListColumnLayout MakeLayout(int count) {
    std::vector<CListColumn> table(count);
    for (int i = 0; i < count; ++i) {
        table[i].m_id = 10 + i;
        table[i].m_defaultWidth = 50 + i;
        table[i].m_width = 50 + i;
        table[i].m_defaultVisible = i % 2 == 0;
        table[i].m_visible = i % 2 == 0;
    }
    CListColumnLayout layout;
    layout.Assign(table);
    return layout;
}

// The vector has exactly one entry per column, so GetOrder leaves no zero tail that would spoil a
// comparison.
std::vector<int32_t> Orders(const CListColumnLayout& layout) {
    std::vector<int32_t> orders(layout.Count());
    layout.GetOrder(orders);
    return orders;
}

TEST(ListColumnLayout, SetOrderAlwaysLeavesAPermutation) {
    struct SCase {
        const char* what;
        std::vector<int32_t> given;
        std::vector<int32_t> expected;
        int copied;
    };
    // First claims go before collisions. In {7, 8, 0, 1} both 7 and 8 clamp to 3; column 0 gets
    // it, columns 2 and 3 get 0 and 1, and only then does column 1 take the lowest position left,
    // 2. Columns past the end of a short list claim their present position the same way: after
    // {1}, column 1 finds 1 taken and moves to 0.
    const SCase cases[] = {
        {"a permutation stays", {3, 1, 0, 2}, {3, 1, 0, 2}, 4},
        {"out of range is clamped", {9, -4, 1, 2}, {3, 0, 1, 2}, 4},
        {"a later duplicate takes the lowest free position", {2, 2, 2, 2}, {2, 0, 1, 3}, 4},
        {"clamped values can collide", {7, 8, 0, 1}, {3, 2, 0, 1}, 4},
        {"a short list keeps the rest where free", {3, 2}, {3, 2, 0, 1}, 2},
        {"a short list moves the rest off taken positions", {1}, {1, 0, 2, 3}, 1},
        {"a long list is cut to the columns", {1, 0, 3, 2, 9, 9}, {1, 0, 3, 2}, 4},
        {"an empty list changes nothing", {}, {0, 1, 2, 3}, 0},
    };
    for (const SCase& c : cases) {
        // Each case needs a fresh layout, because a short list's result depends on the order held
        // before the call.
        CListColumnLayout layout = MakeLayout(4);
        EXPECT_EQ(layout.SetOrder(c.given), c.copied) << c.what;
        EXPECT_EQ(Orders(layout), c.expected) << c.what;
    }
}

TEST(ListColumnLayout, GetFillsTheTailWithZeroAndSetsCopyAtMostTheColumns) {
    CListColumnLayout layout = MakeLayout(3);
    std::vector<int32_t> widths(5, -1);
    EXPECT_EQ(layout.GetWidths(widths), 3);
    EXPECT_EQ(widths, (std::vector<int32_t>{50, 51, 52, 0, 0}));
    std::vector<int32_t> shortList(2, -1);
    EXPECT_EQ(layout.GetVisibility(shortList), 2);
    EXPECT_EQ(shortList, (std::vector<int32_t>{1, 0}));

    // Widths keep their low 16 bits, as the header takes them.
    const std::vector<int32_t> newWidths = {0x10064, 70, 80, 90};
    // 0x10064 keeps 0x64, which is 100, and the fourth width has no column to go to, so the count
    // is 3.
    EXPECT_EQ(layout.SetWidths(newWidths), 3);
    layout.GetWidths(widths);
    EXPECT_EQ(widths, (std::vector<int32_t>{100, 70, 80, 0, 0}));

    CListColumnLayout empty;
    // With no columns the whole vector is tail, so the old widths are all overwritten with zeros.
    EXPECT_EQ(empty.GetOrder(widths), 0);
    EXPECT_EQ(widths, (std::vector<int32_t>(5, 0)));
    EXPECT_EQ(empty.SetOrder(newWidths), 0);
}

TEST(ListColumnLayout, ColumnZeroIsAlwaysVisible) {
    std::vector<CListColumn> table(3);
    table[0].m_visible = false;
    table[0].m_defaultVisible = false;
    CListColumnLayout layout;
    layout.Assign(table);
    EXPECT_TRUE(layout.Column(0).m_visible) << "the table hid it";

    // Neither hiding (0) nor toggling (-1) may touch column 0, and the false result reports that
    // nothing changed.
    EXPECT_FALSE(layout.ShowColumn(0, 0));
    EXPECT_FALSE(layout.ShowColumn(0, -1));
    EXPECT_TRUE(layout.Column(0).m_visible) << "hidden by a call";

    const std::vector<int32_t> none = {0, 0, 0};
    layout.SetVisibility(none);
    EXPECT_TRUE(layout.Column(0).m_visible) << "hidden by stored settings";
    EXPECT_FALSE(layout.Column(1).m_visible);

    // The default set in the table above is hidden, so Reset has to apply the column 0 rule too
    // and not just copy the defaults.
    layout.Reset();
    EXPECT_TRUE(layout.Column(0).m_visible) << "hidden by default";
}

// The second argument is 1 to show, 0 to hide and -1 to toggle. The result tells whether the
// visibility changed, so hiding a hidden column gives false.
TEST(ListColumnLayout, ShowColumnTogglesHidesAndShowsOnlyWhatChanges) {
    struct SCase {
        int index;
        int how;
        bool changed;
        bool visibleAfter;
    };
    // Column 1 starts hidden, column 2 shown.
    const SCase cases[] = {
        {1, 1, true, true},  {1, 1, false, true},  {1, -1, true, false},
        {2, 0, true, false}, {2, 0, false, false}, {2, -1, true, true},
    };
    // One layout runs through all the cases, so their order matters: each starts from the
    // visibility the one before left.
    CListColumnLayout layout = MakeLayout(3);
    for (const SCase& c : cases) {
        EXPECT_EQ(layout.ShowColumn(c.index, c.how), c.changed) << c.index << " " << c.how;
        EXPECT_EQ(layout.Column(c.index).m_visible, c.visibleAfter) << c.index << " " << c.how;
    }
    EXPECT_FALSE(layout.ShowColumn(3, 1));
    EXPECT_FALSE(layout.ShowColumn(-1, -1));
}

TEST(ListColumnLayout, VisiblePositionCountsTheShownColumnsBefore) {
    const CListColumnLayout layout = MakeLayout(5); // 0, 2 and 4 shown
    // Index 5, one past the last column, is valid and gives the number of shown columns, 3. Index
    // 3 has columns 0 and 2 shown before it, hence 2.
    const int expected[] = {0, 1, 1, 2, 2, 3};
    for (int i = 0; i <= 5; ++i) {
        EXPECT_EQ(layout.VisiblePosition(i), expected[i]) << i;
    }
}

TEST(ListColumnLayout, ResetBringsBackWidthsOrderAndVisibility) {
    CListColumnLayout layout = MakeLayout(4);
    // Every width and order here differs from its default, and so does the visibility of columns 1
    // to 3, so a value Reset missed would be seen.
    const std::vector<int32_t> widths = {1, 2, 3, 4}, visible = {1, 1, 0, 1}, order = {3, 2, 1, 0};
    layout.SetWidths(widths);
    layout.SetVisibility(visible);
    layout.SetOrder(order);

    layout.Reset();
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(layout.Column(i).m_width, 50 + i);
        EXPECT_EQ(layout.Column(i).m_order, i);
        EXPECT_EQ(layout.Column(i).m_visible, i % 2 == 0);
    }
}

// Assign numbers the columns by their place in the table and ignores m_order, so column 0 gets 0
// although its entry says 2.
TEST(ListColumnLayout, TheTableStartsInTableOrder) {
    std::vector<CListColumn> table(3);
    table[0].m_order = 2; // a table that leaves the orders at their default is common
    CListColumnLayout layout;
    layout.Assign(table);
    EXPECT_EQ(Orders(layout), (std::vector<int32_t>{0, 1, 2}));
}

} // namespace
} // namespace tollaven
