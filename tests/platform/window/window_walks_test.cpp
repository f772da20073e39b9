// Walks over a small tree, the first child window, and the first and last Tab stops.

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTreeView>
#include <QVBoxLayout>
#include <string>
#include <vector>

#include "platform/window/window_walks.h"

namespace tollaven {
namespace {

// A          B        C
// +- A1      +- B1
// |  +- A1a
// +- A2
class TreeWalks : public ::testing::Test {
protected:
    // The items pass to the model through appendRow, and nothing is expanded, so the walks below
    // run over a collapsed tree.
    TreeWalks() {
        auto* a = new QStandardItem("A");
        auto* a1 = new QStandardItem("A1");
        a1->appendRow(new QStandardItem("A1a"));
        a->appendRow(a1);
        a->appendRow(new QStandardItem("A2"));
        auto* b = new QStandardItem("B");
        b->appendRow(new QStandardItem("B1"));
        model.appendRow(a);
        model.appendRow(b);
        model.appendRow(new QStandardItem("C"));
        tree.setModel(&model);
    }

    // Searches from the first top-level row down through all levels and stops at one hit; an
    // unknown name gives an invalid index, which Name prints as "(end)".
    QModelIndex Find(const QString& name) const {
        return model
            .match(model.index(0, 0), Qt::DisplayRole, name, 1,
                   Qt::MatchExactly | Qt::MatchRecursive)
            .value(0);
    }
    std::string Name(const QModelIndex& index) const {
        return index.isValid() ? index.data().toString().toStdString() : "(end)";
    }

    // Declared before the view, so the view is destroyed first and never outlives its model.
    QStandardItemModel model;
    QTreeView tree;
};

TEST_F(TreeWalks, DepthFirstVisitsEveryItemOnce) {
    std::vector<std::string> order;
    QModelIndex at = GetNextTreeItemDepthFirst(tree, {});
    // The tree has seven items; the bound of 20 ends the loop if a walk ever circles, and the
    // comparison then fails instead of the test hanging.
    for (int guard = 0; at.isValid() && guard < 20; ++guard) {
        order.push_back(Name(at));
        at = GetNextTreeItemDepthFirst(tree, at);
    }
    EXPECT_EQ(order, (std::vector<std::string>{"A", "A1", "A1a", "A2", "B", "B1", "C"}));
}

TEST_F(TreeWalks, AfterSubtreeSkipsTheChildren) {
    // A1a has no next sibling, so the walk climbs to A1 and takes its sibling A2; from C there is
    // nothing left to climb to, so the walk ends.
    const std::pair<const char*, const char*> cases[] = {{"A", "B"},  {"A1", "A2"}, {"A1a", "A2"},
                                                         {"A2", "B"}, {"B1", "C"},  {"C", "(end)"}};
    for (const auto& [from, next] : cases) {
        EXPECT_EQ(Name(GetNextTreeItemAfterSubtree(tree, Find(from))), next) << from;
    }
    // An invalid index means "before the first item", as in the depth-first walk.
    EXPECT_EQ(Name(GetNextTreeItemAfterSubtree(tree, {})), "A");
}

TEST_F(TreeWalks, EnsurePathVisibleOpensEveryAncestor) {
    // The extra rows make the list far taller than the 120-pixel view, so scrolling to the bottom
    // moves A out of sight before the call.
    for (int i = 0; i < 60; ++i) {
        model.appendRow(new QStandardItem(QString("filler %1").arg(i)));
    }
    tree.resize(200, 120);
    tree.show();
    tree.scrollToBottom();
    const QModelIndex deep = Find("A1a");
    ASSERT_FALSE(tree.isExpanded(deep.parent()));
    EXPECT_TRUE(EnsureTreePathVisible(tree, deep));
    EXPECT_TRUE(tree.isExpanded(Find("A")));
    EXPECT_TRUE(tree.isExpanded(Find("A1")));
    EXPECT_TRUE(tree.viewport()->rect().intersects(tree.visualRect(deep)));
    // Showing the deep item must not push its top ancestor out: A, A1 and A1a are adjacent rows
    // and both ends have to be in view.
    EXPECT_TRUE(tree.viewport()->rect().intersects(tree.visualRect(Find("A"))));
}

TEST(WindowWalks, FirstChildWindowIsAControlNeverAnOwnedWindow) {
    QWidget window;
    auto* layout = new QVBoxLayout(&window); // a child object that is no window
    EXPECT_EQ(GetFirstChildWindow(&window), nullptr);
    auto* owned = new QDialog(&window);
    EXPECT_EQ(GetFirstChildWindow(&window), nullptr);
    // Added after the dialog, so the dialog comes earlier among the children and must be passed
    // over to reach the label.
    auto* label = new QLabel("Folder:");
    layout->addWidget(label);
    layout->addWidget(new QLineEdit);
    EXPECT_EQ(GetFirstChildWindow(&window), label);
    EXPECT_EQ(GetFirstChildWindow(nullptr), nullptr);
    delete owned;
}

TEST(WindowWalks, FocusGoesToTheFirstOrLastTabStopUnlessItCannotTakeIt) {
    QDialog dialog;
    auto* layout = new QVBoxLayout(&dialog);
    layout->addWidget(new QLabel("Name:")); // takes no focus by Tab
    auto* first = new QLineEdit;
    auto* middle = new QPushButton("Browse");
    auto* last = new QCheckBox("Remember");
    layout->addWidget(first);
    layout->addWidget(middle);
    layout->addWidget(last);
    dialog.show();
    // Starts between the two ends, so each call below has to move the focus.
    middle->setFocus();

    EXPECT_TRUE(FocusDialogTabItem(&dialog, false));
    EXPECT_EQ(dialog.focusWidget(), first);
    EXPECT_TRUE(FocusDialogTabItem(&dialog, true));
    EXPECT_EQ(dialog.focusWidget(), last);

    // Focus leaves the last box before it is disabled, since Qt moves focus away from a focused
    // widget that gets disabled.
    middle->setFocus();
    last->setEnabled(false);
    EXPECT_FALSE(FocusDialogTabItem(&dialog, true));
    // With either end unavailable the call fails rather than trying the next stop inward, and the
    // focus stays on the middle button.
    first->hide();
    EXPECT_FALSE(FocusDialogTabItem(&dialog, false));
    EXPECT_EQ(dialog.focusWidget(), middle);
}

} // namespace
} // namespace tollaven
