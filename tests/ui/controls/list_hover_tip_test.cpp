// The owner-data list's hover tip: it shows for the item under a still mouse, about a second
// after the last move, and hides at the next move; a move to where the mouse already is
// changes nothing; with tips off none shows and turning them off hides the one showing.

#include <gtest/gtest.h>

#include <QApplication>
#include <QCursor>
#include <QItemSelectionModel>
#include <QMouseEvent>
#include <QTest>
#include <QTreeView>
#include <vector>

#include "tests/qt_support/ui_driver.h"
#include "tests/ui/controls/list_test_support.h"
#include "ui/controls/tip_wnd.h"

namespace tollaven {
namespace {

using testing::CRecordingTip;
using testing::CTestList;
using testing::WaitUntil;

class ListHoverTip : public ::testing::Test {
protected:
    void SetUp() override {
        m_tip = CRecordingTip::Install();
        m_list.resize(400, 300);
        m_list.Create(1, CTestList::Table());
        m_list.SetItemCountEx(20);
        m_list.SetTipsEnabled(true);
        m_list.show();
        m_list.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&m_list));
        m_list.ReportView()->setFocus();
    }
    void TearDown() override { SetTipWindowFactory(DefaultTipWindowFactory()); }

    // The centre of the row's first cell, in the viewport.
    QPoint RowPoint(int row) const {
        QTreeView* view = m_list.ReportView();
        return view->visualRect(view->model()->index(row, 0)).center();
    }
    // The mouse moves there for real: the cursor and a move event.
    void MoveTo(QPoint point) {
        QWidget* viewport = m_list.ReportView()->viewport();
        QCursor::setPos(viewport->mapToGlobal(point));
        QTest::mouseMove(viewport, point);
    }

    std::shared_ptr<CRecordingTip::SState> m_tip;
    CTestList m_list;
};

TEST_F(ListHoverTip, ShowsForTheItemUnderAStillMouseAndHidesAtTheNextMove) {
    MoveTo(RowPoint(3));
    EXPECT_FALSE(m_tip->visible) << "shown at once";
    ASSERT_TRUE(WaitUntil([this] { return m_tip->visible; }));
    EXPECT_EQ(m_tip->text, "tip 3");
    EXPECT_EQ(m_tip->at, QCursor::pos() + QPoint(16, 16));
    EXPECT_EQ(m_list.GetTipItem(), 3);

    const int shown = m_tip->shown;
    // Qt repeats a move for a widget that changed under a still mouse.
    QWidget* viewport = m_list.ReportView()->viewport();
    QMouseEvent still(QEvent::MouseMove, RowPoint(3), viewport->mapToGlobal(RowPoint(3)),
                      Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(viewport, &still);
    EXPECT_TRUE(m_tip->visible) << "a move to the same point hid the tip";

    MoveTo(RowPoint(5));
    EXPECT_FALSE(m_tip->visible) << "still shown after a move";
    EXPECT_EQ(m_list.GetTipItem(), -1);
    ASSERT_TRUE(WaitUntil([this] { return m_tip->visible; }));
    EXPECT_EQ(m_tip->text, "tip 5");
    EXPECT_EQ(m_tip->shown, shown + 1);
}

TEST_F(ListHoverTip, KeysHideTheTipAndAnItemWithoutTextShowsNone) {
    m_list.m_noTip = {4};
    QCursor::setPos(m_list.ReportView()->viewport()->mapToGlobal(RowPoint(2)));
    m_list.UpdateTip(0);
    ASSERT_TRUE(m_tip->visible);
    QTest::keyClick(m_list.ReportView(), Qt::Key_Down);
    EXPECT_FALSE(m_tip->visible);

    QCursor::setPos(m_list.ReportView()->viewport()->mapToGlobal(RowPoint(4)));
    m_list.UpdateTip(0);
    EXPECT_FALSE(m_tip->visible);
}

TEST_F(ListHoverTip, WithTipsOffNoneShowsAndTurningThemOffHidesTheTip) {
    QCursor::setPos(m_list.ReportView()->viewport()->mapToGlobal(RowPoint(2)));
    m_list.UpdateTip(0);
    ASSERT_TRUE(m_tip->visible);
    m_list.SetTipsEnabled(false);
    EXPECT_FALSE(m_tip->visible);
    m_list.UpdateTip(0);
    EXPECT_FALSE(m_tip->visible);
    EXPECT_EQ(m_list.GetTipItem(), -1);
}

TEST_F(ListHoverTip, FromTheKeyboardTheTipSitsAtTheItemsBottomRightCorner) {
    // The derived lists call ShowTip with x -1 for the focused item.
    m_list.ShowTip(-1, 0, 6);
    QTreeView* view = m_list.ReportView();
    const QRect bounds = view->visualRect(view->model()->index(6, 0));
    EXPECT_TRUE(m_tip->visible);
    EXPECT_EQ(m_tip->at, view->viewport()->mapToGlobal(bounds.bottomRight()));
}

TEST_F(ListHoverTip, NoTipWhileTheListHasNoFocus) {
    QCursor::setPos(m_list.ReportView()->viewport()->mapToGlobal(RowPoint(2)));
    m_list.setFocus();
    m_list.ReportView()->clearFocus();
    m_list.UpdateTip(0);
    EXPECT_FALSE(m_tip->visible) << "without the focus";
}

} // namespace
} // namespace tollaven

namespace tollaven {
namespace {

// Unless a test records them, the lists' tips are tip windows of their own, in the tip's plain
// text, gone with the list's hold on them.
TEST(ListTipWindow, TheDefaultTipIsATipWindowOfTheOwner) {
    QWidget owner;
    std::unique_ptr<ITipWindow> tip = MakeTipWindow(owner);
    ASSERT_NE(tip, nullptr);
    tip->ShowTip(QStringLiteral("a <b>bold</b> &name"), QPoint(40, 30));
    auto* window = owner.findChild<CTipWnd*>();
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(tip->IsTipVisible());
    EXPECT_EQ(window->GetText(), QStringLiteral("a <b>bold</b> &name"));
    EXPECT_EQ(window->pos(), QPoint(40, 30));
    tip->HideTip();
    EXPECT_FALSE(tip->IsTipVisible());
    tip.reset();
    EXPECT_EQ(owner.findChild<CTipWnd*>(), nullptr);
}

} // namespace
} // namespace tollaven

namespace tollaven {
namespace {

// Records where the presses it watches were made, in screen co-ordinates.
class CPressRecorder : public QObject {
public:
    std::vector<QPoint> m_presses;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::MouseButtonPress) {
            m_presses.push_back(static_cast<QMouseEvent*>(event)->globalPosition().toPoint());
        }
        return false;
    }
};

// The list's own tip window, as the program has it: a click on it lands on the row it covers.
TEST(ListTipWindow, AClickOnTheTipHidesItAndSelectsTheRowUnderItAtTheSamePoint) {
    testing::CTestList list;
    list.setGeometry(100, 100, 400, 300);
    list.Create(1, testing::CTestList::Table());
    list.SetItemCountEx(20);
    list.SetTipsEnabled(true);
    list.show();
    list.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&list));
    QTreeView* view = list.ReportView();
    QWidget* viewport = view->viewport();
    view->setFocus();
    view->setCurrentIndex(view->model()->index(2, 0));
    CPressRecorder presses;
    viewport->installEventFilter(&presses);

    QCursor::setPos(viewport->mapToGlobal(view->visualRect(view->model()->index(2, 0)).center()));
    list.UpdateTip(0);
    // Not a QObject of its own kind (no meta-object), so it is found among the list's widgets.
    CTipWnd* tip = nullptr;
    for (QWidget* child : list.findChildren<QWidget*>()) {
        tip = tip != nullptr ? tip : dynamic_cast<CTipWnd*>(child);
    }
    ASSERT_NE(tip, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(tip));
    // The tip is the top-level window at its own screen point, so a click there reaches it
    // and not the list.
    const QPoint onTip = tip->mapToGlobal(QPoint(5, 5));
    ASSERT_EQ(QApplication::widgetAt(onTip), tip);
    const int rowUnder = view->indexAt(viewport->mapFromGlobal(onTip)).row();
    ASSERT_GT(rowUnder, 2) << "the tip does not cover a row below the one it is for";

    QTest::mouseClick(tip, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    ProcessEvents();
    EXPECT_FALSE(tip->isVisible());
    EXPECT_FALSE(list.IsTipShown());
    EXPECT_EQ(presses.m_presses, std::vector<QPoint>{onTip});
    EXPECT_EQ(list.GetFocusedItem(), rowUnder);
    const QModelIndexList selected = view->selectionModel()->selectedRows();
    ASSERT_EQ(selected.size(), 1);
    EXPECT_EQ(selected.front().row(), rowUnder);
    viewport->removeEventFilter(&presses);
}

} // namespace
} // namespace tollaven
