// The owner-data tree: children are listed only when their parent opens, yet an item shows its
// expand button before; the background is the tree's own green until the owner sets another;
// cells go to the draw hook first; focus changes reach the notify window.

#include <gtest/gtest.h>

#include <QPainter>
#include <map>

#include "tests/qt_support/ui_driver.h"
#include "tests/ui/controls/list_test_support.h"
#include "ui/controls/virtual_tree_ctrl.h"

namespace tollaven {
namespace {

using testing::ExpectFocusNotices;

// Items 1, 2 and 3 at the top; an item k below 100 other than 3 has children k*10+1 ..
// k*10+m_width.
class CTestTree : public CVirtualTreeCtrl {
public:
    using CVirtualTreeCtrl::CVirtualTreeCtrl;

    int m_width = 3;
    std::map<TreeItemKey, int> m_listed;
    TreeItemKey m_paintRed = 0;

protected:
    static bool HasChildren(TreeItemKey item) {
        return item == kTreeRoot || (item < 100 && item != 3);
    }

    void OnGetDispInfo(STreeItemRequest& request) override {
        if (request.ask & STreeItemRequest::kText) {
            request.text = "item " + std::to_string(request.item);
        }
        if (request.ask & STreeItemRequest::kChildren) {
            request.hasChildren = HasChildren(request.item);
        }
    }
    std::vector<TreeItemKey> GetChildItems(TreeItemKey parent) override {
        ++m_listed[parent];
        std::vector<TreeItemKey> children;
        for (int i = 1; HasChildren(parent) && i <= (parent == kTreeRoot ? 3 : m_width); ++i) {
            children.push_back(parent * 10 + i);
        }
        return children;
    }
    bool OnCustomDrawItem(QPainter& painter, const SItemPaint& item) override {
        if (ItemOf(item.index) != m_paintRed) {
            return false;
        }
        painter.fillRect(item.rect, Qt::red);
        return true;
    }
};

// Pixels unlike the background in the branch area left of the item (where the expand button is).
int BranchInk(CTestTree& tree, TreeItemKey item) {
    const QRect rect = tree.visualRect(tree.IndexOf(item));
    const QImage image = tree.viewport()->grab().toImage();
    const QColor background = tree.palette().color(QPalette::Base);
    int ink = 0;
    for (int x = 0; x < rect.left(); ++x) {
        for (int y = rect.top(); y <= rect.bottom(); ++y) {
            ink += image.pixelColor(x, y) != background ? 1 : 0;
        }
    }
    return ink;
}

TEST(VirtualTreeCtrl, ChildrenAreListedWhenTheirParentOpensButTheButtonShowsBefore) {
    CTestTree tree;
    tree.resize(300, 300);
    tree.Create(1);
    tree.show();
    EXPECT_EQ(tree.model()->rowCount(), 3);
    EXPECT_EQ(tree.m_listed, (std::map<TreeItemKey, int>{{kTreeRoot, 1}}));

    const QModelIndex first = tree.IndexOf(1);
    EXPECT_TRUE(tree.model()->hasChildren(first));
    EXPECT_EQ(tree.model()->rowCount(first), 0) << "listed before it opened";
    EXPECT_FALSE(tree.model()->hasChildren(tree.IndexOf(3)));
    EXPECT_GT(BranchInk(tree, 1), 0) << "no expand button";
    EXPECT_EQ(BranchInk(tree, 3), 0) << "an expand button on a leaf";

    tree.expand(first);
    EXPECT_EQ(tree.model()->rowCount(first), 3);
    EXPECT_EQ(tree.m_listed[1], 1);
    EXPECT_EQ(tree.m_listed.count(2), 0u) << "a closed sibling was listed";
    EXPECT_EQ(tree.model()->data(tree.IndexOf(12)).toString(), "item 12");
    EXPECT_EQ(tree.ItemOf(tree.IndexOf(12)), 12u);
    EXPECT_EQ(tree.ItemOf(QModelIndex()), kTreeRoot);

    tree.collapse(first);
    tree.expand(first);
    EXPECT_EQ(tree.m_listed[1], 1) << "listed again on every opening";
}

TEST(VirtualTreeCtrl, RelistingAskForTheChildrenAgainOnlyWhereTheyWereListed) {
    CTestTree tree;
    tree.Create(1);
    tree.show();
    tree.expand(tree.IndexOf(1));
    ASSERT_EQ(tree.m_listed[1], 1);
    tree.m_width = 5;
    EXPECT_TRUE(tree.RelistChildren(1));
    EXPECT_EQ(tree.model()->rowCount(tree.IndexOf(1)), 5);
    EXPECT_TRUE(tree.RelistChildren(2));
    EXPECT_EQ(tree.m_listed.count(2), 0u) << "a level never opened was listed";
    EXPECT_FALSE(tree.RelistChildren(77)) << "an item not shown";

    tree.ResetItems();
    EXPECT_EQ(tree.model()->rowCount(), 3);
    EXPECT_FALSE(tree.IndexOf(11).isValid());
    EXPECT_EQ(tree.m_listed[kTreeRoot], 2);
}

TEST(VirtualTreeCtrl, TheBackgroundIsTheTreesGreenUntilTheOwnerSetsAnother) {
    CTestTree tree;
    tree.resize(300, 300);
    tree.Create(1);
    tree.show();
    const QPoint empty(150, 280);
    EXPECT_EQ(PixelOf(tree.viewport(), empty), QColor(100, 200, 0));
    tree.SetBackground({{-1, 0x0000C864}, {-1, 0x00FFFFFF}}, 255);
    EXPECT_EQ(PixelOf(tree.viewport(), empty), QColor(255, 255, 255));
    tree.SetBackground({{kSysColorWindow, 0}, {-1, 0}}, -1);
    EXPECT_EQ(PixelOf(tree.viewport(), empty), QColorFromColorRef(GetSysColor(kSysColorWindow)));
}

TEST(VirtualTreeCtrl, TheDrawHookPaintsTheItemsItTakes) {
    CTestTree tree;
    tree.resize(300, 300);
    tree.Create(1);
    tree.m_paintRed = 2;
    tree.show();
    EXPECT_EQ(PixelOf(tree.viewport(), tree.visualRect(tree.IndexOf(2)).center()), QColor(Qt::red));
    EXPECT_NE(PixelOf(tree.viewport(), tree.visualRect(tree.IndexOf(1)).center()), QColor(Qt::red));
}

TEST(VirtualTreeCtrl, FocusChangesArePostedToTheNotifyWindow) {
    QWidget window;
    auto* tree = new CTestTree(&window);
    tree->Create(1);
    ExpectFocusNotices(window, *tree, tree->GetHandle(),
                       [tree](WindowHandle notify) { tree->SetNotifyWindow(notify); });
}

} // namespace
} // namespace tollaven
