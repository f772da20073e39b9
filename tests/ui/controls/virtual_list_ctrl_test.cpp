// The owner-data list on Qt's offscreen platform: what it asks of its owner grows with the rows
// on screen only, the header menu and divider reach the layout and the derived list, focus
// changes reach the notify window, and the draw hooks and keys work in every view.

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QHeaderView>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QPainter>
#include <QScrollBar>
#include <QTest>
#include <QTimer>
#include <QTreeView>
#include <QVBoxLayout>
#include <functional>
#include <vector>

#include "tests/qt_support/ui_driver.h"
#include "tests/ui/controls/list_test_support.h"
#include "ui/controls/column_menu.h"
#include "ui/controls/virtual_list_ctrl.h"

namespace tollaven {
namespace {

using testing::CTestList;
using testing::ExpectFocusNotices;

// Made as the panes make it, with rows, and shown at 400 x 300.
void ShowList(CTestList& list, int rows, int view = kListViewReport) {
    // The size is set before the list is created and shown, so the first paint already covers the
    // final number of rows.
    list.resize(400, 300);
    list.Create(1, CTestList::Table(), view);
    list.SetItemCountEx(rows);
    list.show();
}

// Text and picture requests of a shown report list: for showing it with its first paint, then
// for one scroll step (one row) and its paint.
struct SCalls {
    // Counts from the list's construction on, so requests made while creating and showing it are
    // included.
    int firstPaint = 0;
    int scrollStep = 0;
};

SCalls CallsOfAList(int rows) {
    CTestList list;
    ShowList(list, rows);
    // Grabbing the viewport paints it at once, without waiting for the event loop, so the requests
    // are already counted on the next line.
    list.ReportView()->viewport()->grab();
    SCalls calls{list.m_calls, 0};
    // Starts the count afresh, so that the second number holds the scroll step and its paint
    // alone.
    list.m_calls = 0;
    QScrollBar* bar = list.ReportView()->verticalScrollBar();
    bar->setValue(bar->value() + 1);
    list.ReportView()->viewport()->grab();
    calls.scrollStep = list.m_calls;
    return calls;
}

TEST(VirtualListCtrl, PaintsAskForTheRowsOnScreenWhateverTheCount) {
    // Both counts are far more than fits on screen, so the two lists show equally many rows and
    // must ask equally often.
    const SCalls few = CallsOfAList(1000);
    const SCalls many = CallsOfAList(1000000);
    // Without this check a list that did not scroll or paint would pass the comparison below with
    // two zeros.
    EXPECT_GT(many.scrollStep, 0);
    EXPECT_EQ(many.scrollStep, few.scrollStep);
    EXPECT_EQ(many.firstPaint, few.firstPaint);
    // About 15 rows on screen, 3 columns, a text and a picture each: a generous bound that a
    // view asking rows off screen (to fit columns, say) would pass at once.
    const int bound = 4 * 20 * 3 * 2;
    EXPECT_LE(many.scrollStep, bound);
    EXPECT_LE(many.firstPaint, bound);
}

TEST(VirtualListCtrl, SetItemCountKeepsTheSelectionOnlyWhenTheRowsStay) {
    struct SCase {
        const char* what;
        // With kItemCountKeepRows the caller promises that the rows that remain are the same ones,
        // so the view keeps its selection and focus. Without it the rows count as new, and even an
        // unchanged count of 100 drops them.
        uint32_t flags;
        int count;
        bool selectionKept;
    };
    const SCase cases[] = {
        {"rows added at the end", kItemCountKeepRows, 200, true},
        {"rows taken from the end", kItemCountKeepRows, 50, true},
        {"everything new", 0, 100, false},
    };
    for (const SCase& c : cases) {
        CTestList list;
        list.Create(1, CTestList::Table());
        list.SetItemCountEx(100);
        // Row 3 exists under each of the new counts, so losing the focus can only come from the
        // flags and not from the row's removal.
        list.ReportView()->setCurrentIndex(list.ReportView()->model()->index(3, 0));
        list.SetItemCountEx(c.count, c.flags);
        EXPECT_EQ(list.GetItemCount(), c.count) << c.what;
        EXPECT_EQ(list.GetFocusedItem(), c.selectionKept ? 3 : -1) << c.what;
    }
}

// Opens the header menu as a right click does, lets `choose` look at it and pick an entry.
void RunHeaderMenu(CTestList& list, const std::function<QAction*(QMenu&)>& choose) {
    bool seen = false;
    // The menu runs its own event loop, and the call that opens it returns after it has closed.
    // The timer is therefore started beforehand and fires inside that loop, where the menu is the
    // active popup.
    QTimer::singleShot(0, [&] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        ASSERT_NE(menu, nullptr);
        seen = true;
        QAction* chosen = choose(*menu);
        if (chosen == nullptr) {
            // Without a choice the menu has to be closed here, or its loop would keep the test
            // waiting.
            menu->close();
            return;
        }
        // Return triggers the active entry, so the choice goes through the menu's own handling as
        // it would for a user.
        menu->setActiveAction(chosen);
        QTest::keyClick(menu, Qt::Key_Return);
    });
    // A right click reaches the header through its viewport.
    QWidget* viewport = list.Header()->viewport();
    const QPoint point(5, viewport->height() / 2);
    QContextMenuEvent event(QContextMenuEvent::Mouse, point, viewport->mapToGlobal(point));
    QApplication::sendEvent(viewport, &event);
    // The flag is already final here, because the menu's loop has ended by the time sendEvent
    // returns.
    EXPECT_TRUE(seen) << "no menu opened";
}

QAction* ActionWithId(QMenu& menu, int id) {
    for (QAction* action : menu.actions()) {
        // A separator carries no id, and its empty data would read as 0, so it is skipped. When no
        // entry matches, the null result makes RunHeaderMenu close the menu.
        if (!action->isSeparator() && action->data().toInt() == id) {
            return action;
        }
    }
    return nullptr;
}

TEST(VirtualListCtrl, HeaderMenuListsTheColumnsAndTogglesOrResetsThem) {
    CTestList list;
    ShowList(list, 0);
    RunHeaderMenu(list, [](QMenu& menu) {
        const QList<QAction*> actions = menu.actions();
        EXPECT_EQ(actions.size(), 5); // three columns, a separator, Default
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(actions[i]->text(), CTestList::Table()[i].m_title.c_str());
            // An entry's id is the first id plus the column's index, which is how a chosen entry
            // leads back to its column.
            EXPECT_EQ(actions[i]->data().toInt(), kColumnMenuFirst + i);
            EXPECT_TRUE(actions[i]->isChecked());
            // The first column cannot be switched off, so at least one column stays visible.
            EXPECT_EQ(actions[i]->isEnabled(), i != 0) << "only the first column is greyed";
        }
        EXPECT_TRUE(actions[3]->isSeparator());
        EXPECT_EQ(actions[4]->text(), "Default");
        EXPECT_EQ(actions[4]->data().toInt(), kColumnMenuDefault);
        return ActionWithId(menu, kColumnMenuFirst + 2);
    });
    // The choice has to reach both the header on screen and the column layout that gets saved, and
    // they must agree.
    EXPECT_TRUE(list.Header()->isSectionHidden(2));
    EXPECT_FALSE(list.Columns().Column(2).m_visible);

    RunHeaderMenu(list, [](QMenu& menu) {
        // The menu is built from the current state at each opening, so the hidden column now shows
        // without its check mark.
        EXPECT_FALSE(ActionWithId(menu, kColumnMenuFirst + 2)->isChecked());
        return ActionWithId(menu, kColumnMenuDefault);
    });
    EXPECT_FALSE(list.Header()->isSectionHidden(2));
    EXPECT_TRUE(list.Columns().Column(2).m_visible);
}

TEST(VirtualListCtrl, DefaultBringsBackTheWidthsAndOrderTheUserChanged) {
    CTestList list;
    ShowList(list, 0);
    // Moves the last column to the front, so the visual order is 2, 0, 1 until the command resets
    // it. The command is run directly, without the menu.
    list.Header()->moveSection(2, 0);
    list.Header()->resizeSection(1, 13);
    list.RunColumnCommand(kColumnMenuDefault);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(list.Header()->visualIndex(i), i);
        EXPECT_EQ(list.Header()->sectionSize(i), CTestList::Table()[i].m_defaultWidth);
    }
}

TEST(VirtualListCtrl, DividerDoubleClickAsksTheDerivedListFirst) {
    for (const bool handled : {true, false}) {
        CTestList list;
        list.m_autoSizeAnswer = handled;
        ShowList(list, 20);
        QHeaderView* header = list.Header();
        // The header keeps sections at or above its minimum size, so the minimum is lowered first
        // or the column would not become 5 wide.
        header->setMinimumSectionSize(5);
        header->resizeSection(1, 5);
        // The last pixel inside column 1, within reach of the divider on its right, so the double
        // click counts for column 1 and not for column 2.
        const int divider = header->sectionViewportPosition(1) + header->sectionSize(1) - 1;
        QTest::mouseDClick(header->viewport(), Qt::LeftButton, Qt::NoModifier,
                           QPoint(divider, header->height() / 2));
        EXPECT_EQ(list.m_autoSized, std::vector<int>{1}) << handled;
        // Unhandled, the column fits its texts ("row 0 col 1" and longer).
        EXPECT_EQ(header->sectionSize(1) > 5, !handled) << handled;
    }
}

TEST(VirtualListCtrl, FocusChangesArePostedToTheNotifyWindow) {
    QWidget window;
    // The window is the list's Qt parent and deletes it, so the test does not.
    auto* list = new CTestList(&window);
    list->Create(1, CTestList::Table());
    ExpectFocusNotices(window, *list, list->GetHandle(),
                       [list](WindowHandle notify) { list->SetNotifyWindow(notify); });
}

TEST(VirtualListCtrl, TheColumnOrderTheUserDraggedSurvivesAViewChange) {
    CTestList list;
    list.Create(1, CTestList::Table());
    list.Header()->moveSection(0, 2); // the user drags the first column to the end
    list.SetView(kListViewIcon);
    list.SetView(kListViewReport);
    std::vector<int32_t> order(3);
    EXPECT_EQ(list.GetColumnOrder(order), 3);
    // The entries are the position of each column, not the column at each position. With column 0
    // dragged to the end, the screen shows 1, 2, 0, and the result says that column 0 is at 2,
    // column 1 at 0 and column 2 at 1.
    EXPECT_EQ(order, (std::vector<int32_t>{2, 0, 1}));
}

TEST(VirtualListCtrl, EveryViewShowsTheOneModelAndSelection) {
    struct SCase {
        int view;
        bool report;
        QListView::ViewMode mode;
        QListView::Flow flow;
    };
    const SCase cases[] = {
        {kListViewReport, true, {}, {}},
        {kListViewIcon, false, QListView::IconMode, QListView::LeftToRight},
        {kListViewSmallIcon, false, QListView::ListMode, QListView::LeftToRight},
        {kListViewList, false, QListView::ListMode, QListView::TopToBottom},
    };
    CTestList list;
    list.Create(1, CTestList::Table());
    list.SetItemCountEx(10);
    // Selected once, through the report view, and then looked for through each view in turn, which
    // works only if they share one selection model.
    list.ReportView()->selectionModel()->select(list.ReportView()->model()->index(4, 0),
                                                QItemSelectionModel::Select);
    for (const SCase& c : cases) {
        list.SetView(c.view);
        EXPECT_EQ(list.GetView(), c.view);
        EXPECT_EQ(list.ActiveView() == list.ReportView(), c.report) << c.view;
        EXPECT_TRUE(list.ActiveView()->selectionModel()->isSelected(
            list.ActiveView()->model()->index(4, 0)))
            << c.view;
        if (!c.report) {
            EXPECT_EQ(list.IconView()->viewMode(), c.mode) << c.view;
            EXPECT_EQ(list.IconView()->flow(), c.flow) << c.view;
        }
    }
}

TEST(VirtualListCtrl, TheDrawHookPaintsCellsItTakesAndLeavesTheRestToQt) {
    CTestList list;
    list.m_paintRedInColumn = 1;
    ShowList(list, 5);
    QTreeView* view = list.ReportView();
    const QRect taken = view->visualRect(view->model()->index(0, 1));
    const QRect left = view->visualRect(view->model()->index(0, 2));
    EXPECT_EQ(PixelOf(view->viewport(), taken.center()), QColor(Qt::red));
    // The pixel just inside the cell's corner is clear of the text, so it shows the plain
    // background that Qt paints when the hook leaves a cell alone.
    EXPECT_EQ(PixelOf(view->viewport(), left.topLeft() + QPoint(1, 1)),
              view->palette().color(QPalette::Base));
    EXPECT_FALSE(list.m_painted.empty());
    // The hook gets the cell's rectangle in viewport coordinates, the same ones visualRect uses.
    EXPECT_EQ(list.m_painted.front().rect, taken);
}

TEST(VirtualListCtrl, CtrlKeysSelectAllAutoSizeColumnsAndTurnOnKeyboardCues) {
    CTestList list;
    // The derived list answers that it has sized the column, so the test just collects which
    // columns it is asked about.
    list.m_autoSizeAnswer = true;
    ShowList(list, 30);
    QTreeView* view = list.ReportView();
    EXPECT_FALSE(list.HasKeyboardCues());
    // Pressing Ctrl alone is enough for the cues, before any second key.
    QTest::keyPress(view, Qt::Key_Control, Qt::ControlModifier);
    EXPECT_TRUE(list.HasKeyboardCues());

    QTest::keyClick(view, Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(view->selectionModel()->selectedRows().size(), 30);

    QTest::keyClick(view, Qt::Key_Plus, Qt::ControlModifier | Qt::KeypadModifier);
    // In the report view the key goes through the three columns in order. The icon view shows just
    // the first one, so there column 0 alone is asked about.
    EXPECT_EQ(list.m_autoSized, (std::vector<int>{0, 1, 2}));
    list.m_autoSized.clear();
    list.SetView(kListViewIcon);
    QTest::keyClick(list.IconView(), Qt::Key_Plus, Qt::ControlModifier | Qt::KeypadModifier);
    EXPECT_EQ(list.m_autoSized, std::vector<int>{0});
    list.m_autoSized.clear();
    QTest::keyClick(list.IconView(), Qt::Key_Plus, Qt::KeypadModifier);
    EXPECT_TRUE(list.m_autoSized.empty()) << "plus without Ctrl";
}

TEST(VirtualListCtrl, VisibleRangeCoversTheRowsOnScreenInEveryView) {
    for (const int view : {kListViewReport, kListViewIcon, kListViewSmallIcon, kListViewList}) {
        CTestList list;
        list.resize(300, 200);
        list.Create(1, CTestList::Table(), view);
        // Set to values that are wrong for an empty list, so the checks show that both are
        // written.
        int first = 7, last = 7;
        list.GetVisibleRange(first, last);
        EXPECT_EQ(first, 0) << "empty, view " << view;
        // An empty list gives 0 and -1, so a loop from first to last runs no times and needs no
        // special case.
        EXPECT_EQ(last, -1) << "empty, view " << view;

        list.SetItemCountEx(5000);
        list.show();
        // Row 2500 of 5000 has neighbours on both sides, so the items just before and after the
        // range exist and can be checked.
        list.ActiveView()->scrollTo(list.ActiveView()->model()->index(2500, 0),
                                    QAbstractItemView::PositionAtTop);
        list.GetVisibleRange(first, last);
        const QRect viewport = list.ActiveView()->viewport()->rect();
        // Goes one item beyond each end. Items in the range must touch the viewport, even if only
        // in part, and the two outside must not, so a range that is too wide fails as well as one
        // that is too narrow.
        for (int item = first - 1; item <= last + 1; ++item) {
            const QRect rect =
                list.ActiveView()->visualRect(list.ActiveView()->model()->index(item, 0));
            EXPECT_EQ(rect.intersects(viewport), item >= first && item <= last)
                << "view " << view << " item " << item;
        }
        EXPECT_LE(first, 2500) << view;
        EXPECT_GE(last, 2500) << view;
    }
}

TEST(VirtualListCtrl, HitTestNamesTheItemPartUnderThePoint) {
    CTestList list;
    list.resize(400, 300);
    list.Create(1, CTestList::Table());
    QPixmap picture(16, 16);
    picture.fill(Qt::green);
    // The picture is 16 wide, so 10 pixels into the row is on it, and 40 pixels is past it on the
    // text.
    list.SetImages({picture});
    list.SetItemCountEx(5);
    list.show();
    QTreeView* view = list.ReportView();
    const QRect row = view->visualRect(view->model()->index(2, 0));
    // HitTest takes points in the list's own coordinates, while visualRect gives viewport ones.
    // The difference includes the header above the rows, so it is added to each point.
    const QPoint origin = view->viewport()->mapTo(&list, QPoint(0, 0));
    uint32_t flags = 0;
    int subItem = -2;
    EXPECT_EQ(list.HitTest(origin + QPoint(row.left() + 10, row.center().y()), flags, subItem), 2);
    EXPECT_EQ(subItem, 0);
    EXPECT_TRUE(flags & kHitOnIcon);
    EXPECT_TRUE(flags & kHitOnStateIcon);
    EXPECT_FALSE(flags & kHitOnLabel);

    EXPECT_EQ(list.HitTest(origin + QPoint(row.left() + 40, row.center().y()), flags, subItem), 2);
    EXPECT_TRUE(flags & kHitOnLabel);
    EXPECT_FALSE(flags & (kHitOnIcon | kHitOnStateIcon));

    const QRect second = view->visualRect(view->model()->index(2, 1));
    EXPECT_EQ(list.HitTest(origin + second.center(), flags, subItem), 2);
    // The second column still names the same item, and the column comes back as the sub-item.
    EXPECT_EQ(subItem, 1);

    // Five rows do not fill a list 300 high, so a point near the bottom is below the last one.
    EXPECT_EQ(list.HitTest(origin + QPoint(10, view->viewport()->height() - 2), flags, subItem),
              -1);
    EXPECT_EQ(flags, kHitNowhere);
}

TEST(VirtualListCtrl, TheBackgroundIsTheWindowColourOrTheBlendOfThePair) {
    CTestList list;
    list.resize(300, 200);
    list.Create(1, CTestList::Table());
    list.show();
    // The list has no items, so this point shows nothing but the background.
    const QPoint empty(100, 150);
    // 0x00BBGGRR: blue 200 blended half-way with red 100.
    list.SetBackground({{-1, 0xC80000}, {-1, 0x000064}}, 128);
    // The numbers fit weights of 128 for the second colour and 127 for the first, out of 255,
    // rounded down: 100 * 128 / 255 is 50 and 200 * 127 / 255 is 99. That is why blue is not 100.
    EXPECT_EQ(PixelOf(list.ReportView()->viewport(), empty), QColor(50, 0, 99));
    list.SetBackground({{-1, 0xC80000}, {-1, 0x000064}}, -1);
    EXPECT_EQ(PixelOf(list.ReportView()->viewport(), empty), QColor(0, 0, 200));
    list.SetView(kListViewIcon);
    // The background was set while the report view was active, and the icon view has it too.
    EXPECT_EQ(PixelOf(list.IconView()->viewport(), empty), QColor(0, 0, 200));
}

TEST(VirtualListCtrl, TitlesComeFromTheStringTableWhenTheTableGivesOnlyAnId) {
    std::vector<CListColumn> table(3);
    table[0].m_title = "Own";
    table[1].m_titleId = 59137;      // a string of the program's table
    table[2].m_titleId = 0xFFFFFFF0; // no such string
    CTestList list;
    list.Create(1, table);
    // A title given in the table is used as it stands; the id matters only when the title is
    // empty.
    EXPECT_EQ(list.GetColumnTitle(0), "Own");
    EXPECT_EQ(list.GetColumnTitle(1), "CAP");
    EXPECT_EQ(list.Columns().Column(1).m_title, "CAP") << "kept after the first use";
    // An id without a string and a column past the end both give an empty title instead of a
    // failure.
    EXPECT_EQ(list.GetColumnTitle(2), "");
    EXPECT_EQ(list.GetColumnTitle(3), "");
    EXPECT_EQ(list.Header()->model()->headerData(1, Qt::Horizontal).toString(), "CAP");
}

TEST(VirtualListCtrl, TheColumnLayoutGoesToSettingsAndComesBackRepaired) {
    // The three ids are the map's keys for the widths, the visibility and the order.
    const SColumnLayoutIds ids{11, 12, 13};
    CPropertyMap map;
    {
        CTestList list;
        ShowList(list, 0);
        list.Header()->moveSection(2, 0);
        list.Header()->resizeSection(1, 77);
        // A second argument of 0 hides the column.
        list.ShowColumn(1, 0);
        list.SaveColumnLayout(map, ids);
    }
    // Each value is followed by a colon, the last one too. Column 1 is hidden but is saved with
    // its 77, whereas Qt's header reports a hidden section as 0 wide. The order holds each
    // column's position, so with the last column in front it reads 1, 2, 0.
    EXPECT_EQ(map.GetTextValue(11), "120:77:80:");
    EXPECT_EQ(map.GetTextValue(12), "1:0:1:");
    EXPECT_EQ(map.GetTextValue(13), "1:2:0:");

    struct SCase {
        const char* what;
        const char* widths;
        const char* visibility;
        const char* order;
        bool widthsRead;
        std::vector<int> visual; // visual index of each column
        std::vector<bool> hidden;
    };
    // The first column stays visible even when it is stored as hidden. The orders fit one rule: a
    // position too high becomes the last one, and a position already taken is replaced by the
    // lowest free one. So "2:2:2:" gives 2, 0, 1. From "9:" column 0 gets 2, column 1 keeps its
    // own 1, and column 2 finds its place taken and gets 0.
    const SCase cases[] = {
        {"as saved", "120:77:80:", "1:0:1:", "1:2:0:", true, {1, 2, 0}, {false, true, false}},
        {"column 0 hidden, orders repeated",
         "50:",
         "0:0:0:",
         "2:2:2:",
         true,
         {2, 0, 1},
         {false, true, true}},
        {"nothing stored", "", "", "", false, {0, 1, 2}, {false, false, false}},
        {"not a list", "x", "1:x", "9:", false, {2, 1, 0}, {false, false, false}},
    };
    for (const SCase& c : cases) {
        CPropertyMap stored;
        stored.SetText(11, c.widths);
        stored.SetText(12, c.visibility);
        stored.SetText(13, c.order);
        CTestList list;
        ShowList(list, 0);
        // The result speaks for the widths alone: in the last case it is false, and the order is
        // applied all the same. A list shorter than the columns, such as "50:", still counts as
        // read.
        EXPECT_EQ(list.LoadColumnLayout(stored, ids), c.widthsRead) << c.what;
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(list.Header()->visualIndex(i), c.visual[i]) << c.what << " column " << i;
            EXPECT_EQ(list.Header()->isSectionHidden(i), c.hidden[i]) << c.what << " column " << i;
        }
    }
}

} // namespace
} // namespace tollaven
