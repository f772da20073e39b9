// The splitter's layout tree without widgets: cell sizes, the layout of a node, hit tests,
// dragging a bar, what is painted, and the layout text.
#include <gtest/gtest.h>

#include <clocale>
#include <string>
#include <vector>

#include "ui/controls/pane_layout.h"

namespace tollaven {
namespace {

// A leaf that remembers where it was laid out.
class CProbeItem : public CLayoutItem {
public:
    // Keeps the last rectangle and counts the calls, so a test can tell a leaf that was left alone
    // from one laid out again in the same place.
    void Layout(const SLayoutRect& rect) override {
        m_rect = rect;
        ++m_layouts;
    }
    SLayoutRect m_rect;
    int m_layouts = 0;
};

// Painted bars and captions, as "bar x,y,w,h" and "caption framed text".
class CRecordingPainter : public ILayoutPainter {
public:
    void PaintBar(const SLayoutRect& r, bool) override {
        m_painted.push_back("bar " + std::to_string(r.left) + "," + std::to_string(r.top) + "," +
                            std::to_string(r.Width()) + "," + std::to_string(r.Height()));
    }
    void PaintCaption(const SLayoutRect&, const std::string& text, bool framed) override {
        m_painted.push_back(std::string("caption ") + (framed ? "framed " : "plain ") + text);
    }
    std::vector<std::string> m_painted;
};

// A node of cells of the given sizes (AddCell's meaning), with probe leaves.
CSplitNode MakeNode(bool vertical, const std::vector<double>& sizes) {
    // The axis is the direction in which the cells follow each other: a vertical node stacks them
    // from top to bottom, a horizontal one sets them side by side from left to right.
    CSplitNode node(vertical);
    for (double size : sizes) {
        node.AddCell(std::make_unique<CProbeItem>(), size);
    }
    return node;
}

// Reads each cell's length along the node's own axis, height when vertical and width when not, so
// one list of expected numbers serves both directions.
std::vector<int> Lengths(const CSplitNode& node) {
    std::vector<int> lengths;
    for (int i = 0; i < node.GetCellCount(); ++i) {
        const SLayoutRect& r = node.GetCell(i).rect;
        lengths.push_back(node.IsVertical() ? r.Height() : r.Width());
    }
    return lengths;
}

// The sign of the size picks the kind of cell. Above zero it is a share, limited to 100, so 150 is
// kept as 100. Zero or less makes a fixed cell of that many pixels with the sign dropped, so -20
// becomes 20 and 0 a fixed cell of no length. A null item adds no cell, which is why the count
// stays at 4.
TEST(PaneLayout, AddCellMakesSharesAndFixedCells) {
    CSplitNode node = MakeNode(false, {150, 0, -20, 30});
    node.AddCell(nullptr, 50); // adds nothing
    ASSERT_EQ(node.GetCellCount(), 4);
    EXPECT_TRUE(node.GetCell(0).relative);
    EXPECT_EQ(node.GetCell(0).size, 100);
    EXPECT_FALSE(node.GetCell(1).relative);
    EXPECT_EQ(node.GetCell(1).size, 0);
    EXPECT_FALSE(node.GetCell(2).relative);
    EXPECT_EQ(node.GetCell(2).size, 20);
    EXPECT_TRUE(node.GetCell(3).visible);
}

// One row of the layout table: sizes as AddCell takes them, the node's length along its axis, the
// indexes of cells to hide, and the lengths expected in cell order, with 0 for a hidden cell.
struct SLayoutCase {
    const char* name;
    std::vector<double> sizes;
    int extent;
    std::vector<int> hidden;
    std::vector<int> lengths;
};

TEST(PaneLayout, LaysCellsOutAlongTheAxis) {
    // Fixed cells are taken off the extent first and the rest is divided by share: 804 - 4 leaves
    // 800, and 50 of 80 parts is 500. Divisions round down and the last share takes what is left:
    // 101 - 10 is 91, giving 45 and 46 although a fixed cell comes after. When the fixed cells
    // need more than there is, they keep their 80 each and the share drops to 0.
    const SLayoutCase cases[] = {
        {"shares of the free space", {50, 30}, 800, {}, {500, 300}},
        {"fixed cells first", {50, -4, 30}, 804, {}, {500, 4, 300}},
        {"remainder to the last share", {1, 1, 1}, 100, {}, {33, 33, 34}},
        {"remainder past a fixed cell", {1, 1, -10}, 101, {}, {45, 46, 10}},
        {"fixed cells over the extent", {50, -80, -80}, 100, {}, {0, 80, 80}},
        {"a hidden cell takes nothing", {50, 50, 50}, 100, {1}, {50, 0, 50}},
        {"a fixed cell of 0", {0, 50}, 60, {}, {0, 60}},
    };
    for (const SLayoutCase& c : cases) {
        for (bool vertical : {false, true}) {
            CSplitNode node = MakeNode(vertical, c.sizes);
            for (int index : c.hidden) {
                node.SetCellVisible(index, false);
            }
            // Both directions start at 10 along the axis and span 5 to 25 across it, so the
            // position and cross checks below use the same numbers either way. The start differs
            // from 0 to show that cells are placed relative to the node.
            node.SetRect(vertical ? SLayoutRect{5, 10, 25, 10 + c.extent}
                                  : SLayoutRect{10, 5, 10 + c.extent, 25});
            EXPECT_EQ(Lengths(node), c.lengths) << c.name;
            // Cells follow each other from the node's start and span its cross extent.
            int position = 10;
            // A hidden cell is checked too: it has no length but still sits at the running
            // position, so the third cell of that case starts at 60, right where the first one
            // ends.
            for (int i = 0; i < node.GetCellCount(); ++i) {
                const SLayoutRect& r = node.GetCell(i).rect;
                EXPECT_EQ(vertical ? r.top : r.left, position) << c.name;
                EXPECT_EQ(vertical ? r.Width() : r.Height(), 20) << c.name;
                position += c.lengths[static_cast<size_t>(i)];
            }
            // No gap at the end (fixed cells alone may run past it).
            if (position <= 10 + c.extent) {
                // Skipped for the case of two fixed cells of 80 in 100 pixels, where the cells end
                // at 170 and the node at 110.
                EXPECT_EQ(position, 10 + c.extent) << c.name;
            }
        }
    }
}

TEST(PaneLayout, LeavesAreLaidOutInTheirCells) {
    CSplitNode node(true);
    auto probe = std::make_unique<CProbeItem>();
    // The raw pointer is taken before the move, since the node owns the leaf afterwards. It stays
    // valid as long as the node keeps the cell.
    CProbeItem* leaf = probe.get();
    node.AddCell(std::make_unique<CProbeItem>(), -20);
    node.AddCell(std::move(probe), 100);
    node.SetRect({0, 0, 300, 200});
    EXPECT_EQ(leaf->m_rect, (SLayoutRect{0, 20, 300, 200}));
    // Under 2 pixels nothing moves: the leaf keeps its place.
    node.SetRect({0, 0, 300, 1});
    EXPECT_EQ(leaf->m_rect, (SLayoutRect{0, 20, 300, 200}));
    // One layout in total: adding cells lays nothing out, the first SetRect does it once, and the
    // one of height 1 does not reach the leaf.
    EXPECT_EQ(leaf->m_layouts, 1);
}

TEST(PaneLayout, SharesOfZeroSplitEvenly) {
    CSplitNode node = MakeNode(false, {10, 10, 10, 10});
    for (int i = 0; i < 4; ++i) {
        // Here 0 leaves the cell a share, unlike a 0 given to AddCell. With a total of zero there
        // is no proportion to divide by, so the 400 pixels are split into four equal parts of 100.
        node.SetCellSize(i, 0);
    }
    node.SetRect({0, 0, 400, 10});
    EXPECT_EQ(Lengths(node), (std::vector<int>{100, 100, 100, 100}));
}

// Left pane, bar of 4, right pane; 104 pixels wide.
CSplitNode MakeTwoPanes() {
    CSplitNode node(false);
    node.AddCell(std::make_unique<CProbeItem>(), 50);
    node.AddCell(MakeBarItem(), -4);
    node.AddCell(std::make_unique<CProbeItem>(), 50);
    // The bar takes 4 of the 104 pixels and each pane 50, so the bar covers x from 50 up to 54.
    // The hit and drag points in the tests below rely on these numbers.
    node.SetRect({0, 0, 104, 50});
    return node;
}

TEST(PaneLayout, HitTestFindsBarsOnly) {
    CSplitNode node = MakeTwoPanes();
    // Starts at a value that is neither a hit nor a miss, so the checks show that HitTest writes
    // the index in both outcomes: the bar's cell on a hit, and -1 over a pane or outside the node.
    int index = 7;
    EXPECT_EQ(node.HitTest(51, 10, nullptr, index), &node);
    EXPECT_EQ(index, 1);
    EXPECT_EQ(node.HitTest(20, 10, nullptr, index), nullptr);
    EXPECT_EQ(index, -1);
    EXPECT_EQ(node.HitTest(200, 10, nullptr, index), nullptr);
    EXPECT_EQ(index, -1);
}

TEST(PaneLayout, DragMovesTheBoundaryAndKeepsThePairTotal) {
    // The drag starts at 52, inside the bar, and what counts is the distance from there: 30 to the
    // right turns 50 and 50 into 80 and 20. The two panes keep their total of 100, so longer moves
    // stop with one pane at 0.
    struct SDragCase {
        int moveBy;
        std::vector<int> lengths;
    } const cases[] = {
        {30, {80, 4, 20}},
        {-20, {30, 4, 70}},
        {100, {100, 4, 0}}, // past the neighbour's far edge
        {-500, {0, 4, 100}},
    };
    for (const SDragCase& c : cases) {
        CSplitNode node = MakeTwoPanes();
        ASSERT_TRUE(node.StartDrag(1, 52, 10));
        // The y changes from 10 to 33 along with the x, and the lengths still follow the x alone,
        // because this node lies horizontally.
        EXPECT_TRUE(node.MoveDrag(52 + c.moveBy, 33));
        EXPECT_EQ(Lengths(node), c.lengths) << c.moveBy;
        node.EndDrag();
        // After EndDrag a move is refused, so a stray one cannot shift the boundary.
        EXPECT_FALSE(node.MoveDrag(0, 0));
    }
}

TEST(PaneLayout, DragNeedsSharesOnBothSides) {
    CSplitNode node = MakeTwoPanes();
    EXPECT_FALSE(node.StartDrag(0, 10, 10)); // first cell
    EXPECT_FALSE(node.StartDrag(2, 10, 10)); // last cell
    EXPECT_FALSE(node.IsDragging());

    // The bar has a share on its right but just a fixed cell of 10 on its left. A drag trades
    // length between two shares, so it cannot start here.
    CSplitNode fixedOnly(false);
    fixedOnly.AddCell(std::make_unique<CProbeItem>(), -10);
    fixedOnly.AddCell(MakeBarItem(), -4);
    fixedOnly.AddCell(std::make_unique<CProbeItem>(), 50);
    fixedOnly.SetRect({0, 0, 100, 10});
    EXPECT_FALSE(fixedOnly.StartDrag(1, 12, 5));

    CSplitNode tiny = MakeTwoPanes();
    // Both neighbours are shares, but a node 1 pixel wide has no length to trade, so the drag is
    // refused as well.
    tiny.SetRect({0, 0, 1, 50});
    EXPECT_FALSE(tiny.StartDrag(1, 0, 0));
}

// The bar's direct neighbour below is a fixed caption, so the drag has to look past it for the
// next share. The three fixed cells take 44 of 244 and leave 100 for each pane, which puts the bar
// at y 120 to 124. Moving it by 40 gives 140 and 60, while the caption keeps its 20 and travels
// with the bar.
TEST(PaneLayout, BarBetweenCaptionsFindsTheSharesBeyond) {
    // Caption, pane, bar, caption, pane, top to bottom.
    CSplitNode node(true);
    node.AddCell(MakeCaptionItem("Transfer Folders"), -20);
    node.AddCell(std::make_unique<CProbeItem>(), 50);
    node.AddCell(MakeBarItem(), -4);
    node.AddCell(MakeCaptionItem("Transfer Queue"), -20);
    node.AddCell(std::make_unique<CProbeItem>(), 50);
    node.SetRect({0, 0, 100, 244});
    EXPECT_EQ(Lengths(node), (std::vector<int>{20, 100, 4, 20, 100}));
    int index = -1;
    ASSERT_EQ(node.HitTest(50, 121, nullptr, index), &node);
    ASSERT_TRUE(node.StartDrag(index, 50, 121));
    node.MoveDrag(50, 161);
    EXPECT_EQ(Lengths(node), (std::vector<int>{20, 140, 4, 20, 60}));
}

TEST(PaneLayout, NestedNodesHitTestAndDrag) {
    CSplitNode root(false);
    // The nested node is 100 wide and 104 high, so its bar lies at y 50 to 54, and the root's bar
    // at x 100 to 104.
    auto inner = MakeVSplit2({std::make_unique<CProbeItem>(), 50}, {MakeBarItem(), -4});
    inner->AddCell(std::make_unique<CProbeItem>(), 50);
    CSplitNode* nested = inner.get();
    root.AddCell(std::move(inner), 50);
    root.AddCell(MakeBarItem(), -4);
    root.AddCell(std::make_unique<CProbeItem>(), 50);
    root.SetRect({0, 0, 204, 104});
    EXPECT_EQ(root.GetChildNode(0), nested);
    // The bar is a leaf, and GetChildNode gives null for a cell that does not hold a node.
    EXPECT_EQ(root.GetChildNode(1), nullptr);
    int index = -1;
    // The returned node is the one that owns the bar, and the index counts that node's cells. Both
    // are 1 here for different bars, so a drag must be started on the returned node, not on the
    // root.
    EXPECT_EQ(root.HitTest(40, 51, nullptr, index), nested);
    EXPECT_EQ(index, 1);
    EXPECT_EQ(root.HitTest(101, 51, nullptr, index), &root);
    ASSERT_TRUE(nested->StartDrag(1, 40, 51));
    nested->MoveDrag(40, 61);
    EXPECT_EQ(Lengths(*nested), (std::vector<int>{60, 4, 40}));
}

TEST(PaneLayout, PaintsBarsAndCaptions) {
    CSplitNode root(false);
    root.AddCell(MakeVSplit2({MakeCaptionItem("Transfer Folders"), -18}, {MakeBarItem(), -4}), 50);
    root.AddCell(MakeBarItem(), -1); // too thin to paint
    root.AddCell(MakeCaptionItem("beside"), 50);
    root.SetRect({0, 0, 101, 40});
    CRecordingPainter painter;
    root.Paint(painter, root.GetRect(), false);
    // Painting follows cell order and goes into a nested node before the next cell of its parent.
    // The nested bar starts below the caption of 18 and is as wide as its cell, 50 of the 100
    // pixels left beside the thin bar.
    EXPECT_EQ(painter.m_painted,
              (std::vector<std::string>{"caption framed Transfer Folders", "bar 0,18,50,4",
                                        "caption plain beside"}));
}

struct STextCase {
    const char* text;
    std::vector<double> shares; // after loading into a node of 30 and 70
};

TEST(PaneLayout, LayoutTextRoundTrip) {
    CSplitNode node = MakeNode(false, {20, -4, 80});
    std::string text;
    node.SaveLayout(text);
    // The text holds the shares with two decimals and nothing for the fixed bar, so a bar's
    // thickness does not depend on a stored layout.
    EXPECT_EQ(text, "(20.00,80.00)");
    CSplitNode other = MakeNode(false, {50, -4, 50});
    std::string_view view = text;
    other.LoadLayout(view);
    // LoadLayout takes the view by reference and moves it past what it has read.
    EXPECT_TRUE(view.empty());
    EXPECT_EQ(other.GetCell(0).size, 20);
    EXPECT_EQ(other.GetCell(2).size, 80);
}

TEST(PaneLayout, NestedGroupsRoundTrip) {
    CSplitNode root(false);
    root.AddCell(std::make_unique<CProbeItem>(), 25);
    root.AddCell(MakeVSplit2({std::make_unique<CProbeItem>(), 12.5}, {MakeBarItem(), -4}), 75);
    root.AddCell(MakeCaptionItem("fixed"), -10);
    std::string text;
    root.SaveLayout(text);
    // A nested node's group follows its own share directly. A comma comes after a share that has
    // another cell behind it, even a fixed one that writes nothing, hence the endings "12.50,)"
    // and "),)".
    EXPECT_EQ(text, "(25.00,75.00(12.50,),)");

    CSplitNode again(false);
    again.AddCell(std::make_unique<CProbeItem>(), 50);
    again.AddCell(MakeVSplit2({std::make_unique<CProbeItem>(), 50}, {MakeBarItem(), -4}), 50);
    again.AddCell(MakeCaptionItem("fixed"), -10);
    // Spaces are skipped, and the nested group may lack the comma that saving writes.
    std::string_view view = " ( 25.00 , 75.00 ( 12.50 ) , ) ";
    again.LoadLayout(view);
    EXPECT_EQ(again.GetCell(0).size, 25);
    EXPECT_EQ(again.GetCell(1).size, 75);
    EXPECT_EQ(again.GetChildNode(1)->GetCell(0).size, 12.5);
    EXPECT_EQ(again.GetCell(2).size, 10); // fixed cells are not in the text
}

TEST(PaneLayout, LoadTakesAnyText) {
    // Reading stops at the first thing that does not fit, and the shares not reached keep their 30
    // or 70. "(1e5,2)" gives 1 and stops at the e, since exponents are not read. "(,40)" and
    // "(.5,5)" change nothing, because a number must begin with a digit. Values over 100 are
    // limited to 100 and reading goes on, so the very long number is followed by 5. The opening
    // bracket may be missing.
    const STextCase cases[] = {
        {"", {30, 70}},        {"(", {30, 70}},
        {"(20.0", {20, 70}},   {"(20.", {20, 70}},
        {"(20.00,", {20, 70}}, {"garbage", {30, 70}},
        {"(,40)", {30, 70}},   {"(150,-3)", {100, 70}},
        {"(1e5,2)", {1, 70}},  {"(99999999999999999999999999999999999999999999,5)", {100, 5}},
        {"(.5,5)", {30, 70}},  {"(12.345,87.655)", {12.345, 87.655}},
        {"62,50", {62, 50}},
    };
    for (const STextCase& c : cases) {
        CSplitNode node = MakeNode(false, {30, 70});
        std::string_view view = c.text;
        node.LoadLayout(view);
        EXPECT_DOUBLE_EQ(node.GetCell(0).size, c.shares[0]) << c.text;
        EXPECT_DOUBLE_EQ(node.GetCell(1).size, c.shares[1]) << c.text;
    }
}

// A text that ends inside a number is read to its end and no further: the view given is a part
// of a longer buffer whose next byte is a digit.
TEST(PaneLayout, LoadStopsAtTheEndOfTheText) {
    const std::string buffer = "(20.00,80.0099";
    CSplitNode node = MakeNode(false, {30, 70});
    // The view ends after "80.00". Reading on into the buffer would give 80.0099, which the check
    // would catch.
    std::string_view view(buffer.data(), buffer.size() - 2);
    node.LoadLayout(view);
    EXPECT_DOUBLE_EQ(node.GetCell(1).size, 80);
}

TEST(PaneLayout, WritesDecimalPointsWhateverTheLocale) {
    const char* set = nullptr;
    for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8"}) {
        // setlocale returns null and changes nothing when the locale is not installed, so the loop
        // stops at the first one that is in effect.
        if ((set = std::setlocale(LC_ALL, name)) != nullptr) {
            break;
        }
    }
    if (set == nullptr) {
        GTEST_SKIP() << "no locale with a decimal comma is installed";
    }
    CSplitNode node = MakeNode(false, {50, 30});
    // The layout turns the shares into percentages of their total: 50 of 80 becomes 62.5 and 30
    // becomes 37.5. With a decimal comma the text would have four numbers instead of two.
    node.SetRect({0, 0, 800, 10});
    std::string text;
    node.SaveLayout(text);
    CSplitNode again = MakeNode(false, {1, 1});
    std::string_view view = text;
    again.LoadLayout(view);
    // The locale belongs to the whole process, so it is set back before the checks and the tests
    // that follow.
    std::setlocale(LC_ALL, "C");
    EXPECT_EQ(text, "(62.50,37.50)");
    EXPECT_EQ(again.GetCell(0).size, 62.5);
}

} // namespace
} // namespace tollaven
