// The link list over a project held in memory: rows follow the current node's children, sorted
// by any column, keeping the selection and the current row by node id through rebuilds; the
// keys, activation and item commands; each mode's item size; status colours.

#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QHeaderView>
#include <QListView>
#include <QMimeData>
#include <QScrollBar>
#include <QTest>
#include <algorithm>
#include <fstream>

#include "core/shell/shell_execute.h"
#include "links/tree/link_item_texts.h"
#include "platform/window/clipboard_text.h"
#include "res/resource_ids.h"
#include "tests/qt_support/service_fakes.h"
#include "tests/qt_support/ui_driver.h"
#include "tests/ui/controls/list_test_support.h"
#include "tests/ui/links/link_list_test_support.h"
#include "ui/links/link_list_ctrl.h"

namespace tollaven {
namespace {

using testing::CMemoryProject;
using testing::CRecordingTree;
using testing::SLinkChild;

class LinkList : public ::testing::Test {
protected:
    // The settings are stored before Create(), so that the list finds them when it is built. The
    // fixed size matters too: tests below count on a scroll bar and on icons wrapping into several
    // rows.
    LinkList() {
        testing::SetLinkListSettings();
        m_list.Create(kLinkListControlId, CLinkListCtrl::DefaultColumns(), kLinkListDetails);
        m_list.SetProject(m_project.Get(), false);
        m_list.SetTreePartner(&m_tree);
        m_list.resize(700, 400);
        m_list.show();
    }

    // The names of the rows in order.
    std::vector<std::string> Rows() {
        std::vector<std::string> names;
        for (int row = 0; row < static_cast<int>(m_list.GetListedIds().size()); ++row) {
            // GetLinkItem() hands out a reference that the caller has to release. A row without a
            // node is kept as "?", so that the number of names still equals the number of rows.
            CLinkItem* item = m_list.GetLinkItem(row);
            names.push_back(item != nullptr ? item->GetName() : "?");
            if (item != nullptr)
                item->Release();
        }
        return names;
    }
    // Gives ids instead of row numbers, because rows move when the list is sorted or refilled and
    // ids do not.
    std::vector<uint32_t> SelectedIds() {
        std::vector<uint32_t> ids;
        for (int row : m_list.GetSelectedIndexes())
            ids.push_back(m_list.GetListedIds()[row]);
        return ids;
    }
    // 0 stands for no current row.
    uint32_t CurrentId() {
        const int row = m_list.GetFocusedItem();
        return row >= 0 ? m_list.GetListedIds()[row] : 0;
    }
    // The last item given becomes the current row. With no items the selection is just cleared.
    void Select(const std::vector<CLinkItem*>& items) {
        QAbstractItemView* view = m_list.ActiveView();
        view->clearSelection();
        for (CLinkItem* item : items) {
            const QModelIndex index = view->model()->index(m_list.FindIndexById(item->GetId()), 0);
            // Select without Clear adds the row to those already chosen; the usual ClearAndSelect
            // would leave only the last one.
            view->selectionModel()->setCurrentIndex(index, QItemSelectionModel::Select |
                                                               QItemSelectionModel::Rows);
        }
    }

    CMemoryProject m_project;
    CLinkListCtrl m_list;
    // Built with the list, so it is declared after it and destroyed before it.
    CRecordingTree m_tree{m_list};
};

TEST_F(LinkList, ARebuildKeepsTheSelectionAndCurrentRowByNodeId) {
    CLinkItem* start = m_project.Start();
    const std::vector<CLinkItem*> first = m_project.AddChildren(start, {{"m"}, {"n"}, {"o"}});
    m_list.SetCurrentNode(start, 0);
    ASSERT_EQ(Rows(), (std::vector<std::string>{"m", "n", "o"}));
    Select({first[1], first[2]});
    ASSERT_EQ(CurrentId(), first[2]->GetId());

    int resets = 0;
    // Counts model resets. A reset makes a Qt view drop its selection and current index, so an
    // ordinary refill has to manage with inserted and moved rows.
    QObject::connect(m_list.ActiveView()->model(), &QAbstractItemModel::modelReset,
                     [&] { ++resets; });
    // A walk brings children that sort before and after the selected ones.
    m_project.AddChildren(start, {{"a"}, {"z"}, {"b"}});
    // "n" and "o" move from rows 1 and 2 to rows 3 and 4. A selection kept by row number would now
    // stand on "b" and "m".
    m_list.Refill(0, 0);
    EXPECT_EQ(Rows(), (std::vector<std::string>{"a", "b", "m", "n", "o", "z"}));
    EXPECT_EQ(SelectedIds(), (std::vector<uint32_t>{first[1]->GetId(), first[2]->GetId()}));
    EXPECT_EQ(CurrentId(), first[2]->GetId());
    EXPECT_EQ(resets, 0) << "the same node never resets the model";

    // A full rebuild asked for keeps them too.
    m_list.Refill(0, kRefillRebuild);
    EXPECT_EQ(SelectedIds(), (std::vector<uint32_t>{first[1]->GetId(), first[2]->GetId()}));
    EXPECT_EQ(CurrentId(), first[2]->GetId());
}

TEST_F(LinkList, ARefreshDuringAWalkAddsRowsWithoutMovingTheCurrentRow) {
    CLinkItem* start = m_project.Start();
    std::vector<SLinkChild> children;
    // Four digits throughout, so that the text order equals the order of creation and nodes[120]
    // stands in row 120.
    for (int i = 0; i < 200; ++i)
        children.push_back({"page" + std::to_string(1000 + i) + ".html"});
    const std::vector<CLinkItem*> nodes = m_project.AddChildren(start, children);
    m_list.SetCurrentNode(start, 0);
    ASSERT_TRUE(m_list.SelectItemById(nodes[120]->GetId()));
    QAbstractItemView* view = m_list.ActiveView();
    const int scroll = view->verticalScrollBar()->value();
    // The view must really have scrolled, otherwise an unchanged position of 0 would prove
    // nothing.
    ASSERT_GT(scroll, 0);

    // The walk adds rows at the end of the sort and changes a row's status.
    m_project.AddChildren(start, {{"page9998.html"}, {"page9999.html"}});
    // This is the row right below the current one, so a repaint or replacement of it could easily
    // disturb the position.
    nodes[121]->SetStatus(kLinkStatusProcessing);
    m_list.Refill(0, 0);
    EXPECT_EQ(m_list.GetListedIds().size(), 202u);
    EXPECT_EQ(CurrentId(), nodes[120]->GetId());
    EXPECT_EQ(m_list.GetFocusedItem(), 120);
    EXPECT_EQ(view->verticalScrollBar()->value(), scroll);
    EXPECT_EQ(SelectedIds(), (std::vector<uint32_t>{nodes[120]->GetId()}));
}

// A top node without children stands in the list itself, so that there is something to act on. As
// soon as it has a child, only the child is listed.
TEST_F(LinkList, AChildlessTopNodeListsItselfAndAChildlessInnerNodeNothing) {
    CLinkItem* start = m_project.Start();
    m_list.SetCurrentNode(start, 0);
    EXPECT_EQ(m_list.GetListedIds(), (std::vector<uint32_t>{start->GetId()}));

    const std::vector<CLinkItem*> children = m_project.AddChildren(start, {{"leaf.bin"}});
    m_list.SetCurrentNode(children[0], 0);
    EXPECT_TRUE(m_list.GetListedIds().empty());
    m_list.SetCurrentNode(start, 0);
    EXPECT_EQ(Rows(), (std::vector<std::string>{"leaf.bin"}));
    m_list.SetCurrentNode(nullptr, 0);
    EXPECT_TRUE(m_list.GetListedIds().empty());
}

TEST_F(LinkList, SortsByEachColumnBothWaysAndKeepsTheSelection) {
    CLinkItem* start = m_project.Start();
    // Made in this order: b, a, c (their ids ascend so).
    const std::vector<CLinkItem*> nodes =
        m_project.AddChildren(start, {{"b", kLinkStatusWaiting, kLinkTypeText, 300, 2.0, 3},
                                      {"a", kLinkStatusStopped, kLinkTypeArchive, 100, 3.0, 1},
                                      {"c", kLinkStatusBroken, kLinkTypeImage, 200, 1.0, 2}});
    m_list.SetSortBitmaps(kBitmapSortAscending, kBitmapSortDescending, 0xFF00FF);
    m_list.SetCurrentNode(start, 0);
    // The sort starts on a column other than the first one tested, so that the first click there
    // sorts upwards instead of turning the order round.
    m_list.SetSortColumn(kLinkColumnKind, true);
    Select({nodes[2]});
    struct SCase {
        int column; // the column's position in the header
        const char* ascending;
    };
    // Sizes are b 300, a 100, c 200, hence "acb"; times are 2.0, 3.0 and 1.0, hence "cba". In the
    // progress column all rows tie, and the descending order is still the exact reverse, so the
    // order of ties turns round as well.
    const SCase cases[] = {
        {0, "abc"}, // name
        {1, "bac"}, // place among the page's links
        {2, "acb"}, // size
        {3, "cba"}, // time
        {4, "bac"}, // progress: none is known, so the nodes' own order
        {5, "bca"}, // type: TEXT, IMAGE, ARCHIVE
        {6, "cab"}, // status text: Broken..., Stopped, Waiting
    };
    for (const SCase& test : cases) {
        SCOPED_TRACE(test.column);
        std::string descending = test.ascending;
        std::reverse(descending.begin(), descending.end());
        for (const std::string& expected : {std::string(test.ascending), descending}) {
            // A click on another column sorts it up; a second click on it turns it round.
            m_list.ClickColumn(test.column);
            std::string order;
            for (const std::string& name : Rows())
                order += name;
            EXPECT_EQ(order, expected);
            EXPECT_EQ(SelectedIds(), (std::vector<uint32_t>{nodes[2]->GetId()}));
            EXPECT_EQ(m_list.Header()->sortIndicatorSection(), test.column);
        }
    }
    // Downwards by size: 300, 200, 100, which are b, c and a.
    EXPECT_TRUE(m_list.SetSortColumn(kLinkColumnSize, false));
    EXPECT_EQ(Rows(), (std::vector<std::string>{"b", "c", "a"}));
    EXPECT_FALSE(m_list.SetSortColumn(kLinkColumnAddress, true)) << "not a column of the list";
    EXPECT_EQ(m_list.GetSortColumn(), 0);
}

TEST_F(LinkList, BackspaceSelectsTheParentInTheTreeAndTheChildStaysSelected) {
    CLinkItem* start = m_project.Start();
    const std::vector<CLinkItem*> pages =
        m_project.AddChildren(start, {{"a.html"}, {"b.html", kLinkStatusParsed, kLinkTypeHtml}});
    m_project.AddChildren(pages[1], {{"inner.png"}});
    m_list.SetCurrentNode(pages[1], 0);
    ASSERT_EQ(Rows(), (std::vector<std::string>{"inner.png"}));
    m_list.ActiveView()->setFocus();
    QTest::keyClick(m_list.ActiveView(), Qt::Key_Backspace);
    // The list passes the key on to its tree partner, which is asked exactly once; the list then
    // shows the parent.
    EXPECT_EQ(m_tree.m_parentRequests, 1);
    EXPECT_EQ(m_list.GetCurrentNode(), start);
    EXPECT_EQ(Rows(), (std::vector<std::string>{"a.html", "b.html"}));
    // The page just left is selected and current among its siblings, so the user can go straight
    // back into it.
    EXPECT_EQ(SelectedIds(), (std::vector<uint32_t>{pages[1]->GetId()}));
    EXPECT_EQ(CurrentId(), pages[1]->GetId());

    // At the top there is no parent: nothing changes.
    QTest::keyClick(m_list.ActiveView(), Qt::Key_Backspace);
    EXPECT_EQ(m_list.GetCurrentNode(), start);
}

// What activation does depends on status and type together. Stopped items and fetched pages are
// set waiting again, and pages are in addition selected in the tree.
TEST_F(LinkList, EnterAndDoubleClickRefreshDownloadOrDescend) {
    struct SCase {
        const char* what;
        SLinkChild child;
        int32_t statusAfter;
        bool treeAsked;
    };
    const SCase cases[] = {
        {"a fetched page is walked again and shown in the tree",
         {"page.html", kLinkStatusParsed, kLinkTypeHtml},
         kLinkStatusWaiting,
         true},
        {"a stopped file is downloaded",
         {"file.zip", kLinkStatusStopped, kLinkTypeArchive},
         kLinkStatusWaiting,
         false},
        {"a stopped page is downloaded and shown in the tree",
         {"stopped.html", kLinkStatusStopped, kLinkTypeHtml},
         kLinkStatusWaiting,
         true},
        {"a waiting page is only shown in the tree",
         {"waiting.html", kLinkStatusWaiting, kLinkTypeHtml},
         kLinkStatusWaiting,
         true},
        {"a waiting file does nothing",
         {"waiting.bin", kLinkStatusWaiting, kLinkTypeFile},
         kLinkStatusWaiting,
         false},
    };
    for (bool doubleClick : {false, true}) {
        for (const SCase& test : cases) {
            SCOPED_TRACE(std::string(test.what) + (doubleClick ? " (double click)" : " (Enter)"));
            // A new project per round, because activation changes the node's status and the next
            // round must start from its own.
            CMemoryProject project;
            m_list.SetProject(project.Get(), false);
            // The only child, so it is row 0, which the double click below relies on.
            CLinkItem* node = project.AddChildren(project.Start(), {test.child})[0];
            m_list.SetCurrentNode(project.Start(), 0);
            ASSERT_TRUE(m_list.SelectItemById(node->GetId()));
            // Selections recorded by the setup must not count as the result of the activation.
            m_tree.m_selected.clear();
            QAbstractItemView* view = m_list.ActiveView();
            view->setFocus();
            if (doubleClick) {
                const QRect rect = view->visualRect(view->model()->index(0, 0));
                // visualRect() is in viewport coordinates, so the click has to go to the viewport
                // and not to the view around it.
                QTest::mouseDClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, rect.center());
            } else {
                QTest::keyClick(view, Qt::Key_Return);
            }
            EXPECT_EQ(node->GetStatus(), test.statusAfter);
            EXPECT_EQ(m_tree.m_selected, test.treeAsked ? std::vector<uint32_t>{node->GetId()}
                                                        : std::vector<uint32_t>{});
            // The project dies at the end of this round while the list lives on, so the list has
            // to let go of the node and then of the project first.
            m_list.SetCurrentNode(nullptr, 0);
            m_list.SetProject(nullptr, false);
        }
    }
}

TEST_F(LinkList, CtrlCAndCtrlInsertCopyTheSelectedAddresses) {
    const std::vector<CLinkItem*> nodes =
        m_project.AddChildren(m_project.Start(), {{"one.txt"}, {"two.txt"}, {"three.txt"}});
    m_list.SetCurrentNode(m_project.Start(), 0);
    Select({nodes[0], nodes[2]});
    for (Qt::Key key : {Qt::Key_C, Qt::Key_Insert}) {
        // Overwrites the clipboard for each key. Otherwise the second key could pass on the text
        // that the first one had copied.
        SetClipboardText("before");
        QTest::keyClick(m_list.ActiveView(), key, Qt::ControlModifier);
        std::string text;
        ASSERT_TRUE(GetClipboardText(text));
        // A line break stands between the addresses but not after the last, and the unselected
        // "two.txt" is left out.
        EXPECT_EQ(text, "http://h.invalid/one.txt\r\nhttp://h.invalid/three.txt");
    }
}

TEST_F(LinkList, ItemCommandsAreEnabledByTheSelection) {
    const std::filesystem::path file = m_project.Folder() / "here.txt";
    std::ofstream(file) << "local";
    const std::vector<CLinkItem*> nodes =
        m_project.AddChildren(m_project.Start(), {{"stopped.bin", kLinkStatusStopped},
                                                  {"info.bin", kLinkStatusInfoOnly},
                                                  {"waiting.bin", kLinkStatusWaiting},
                                                  {"done.bin", kLinkStatusDownloaded}});
    m_list.SetCurrentNode(m_project.Start(), 0);
    struct SCase {
        std::vector<int> selected;
        bool download, info, stop, open, save, multiple;
    };
    // One fitting item is enough to enable a command. With {0, 2}, the stopped item allows a
    // download and the waiting one a stop; with {1, 3}, just the fetched file can be opened or
    // saved, so "multiple" stays false.
    const SCase cases[] = {
        {{}, false, false, false, false, false, false},
        {{0}, true, true, false, false, false, false},
        {{1}, true, false, false, false, false, false},
        {{2}, false, false, true, false, false, false},
        {{3}, false, false, false, true, true, false},
        {{0, 2}, true, true, true, false, false, false},
        {{1, 3}, true, false, false, true, true, false},
    };
    for (const SCase& test : cases) {
        std::vector<CLinkItem*> items;
        std::string what;
        for (int index : test.selected) {
            items.push_back(nodes[index]);
            what += nodes[index]->GetName() + " ";
        }
        SCOPED_TRACE(what);
        Select(items);
        EXPECT_EQ(m_list.CanDownload(false), test.download);
        EXPECT_EQ(m_list.CanFetchInfo(false), test.info);
        EXPECT_EQ(m_list.CanStop(false), test.stop);
        EXPECT_EQ(m_list.CanOpen(false), test.open);
        // Starts as true, so that the expected false has to be written by the call, even when
        // CanSaveTo() itself returns false.
        bool multiple = true;
        std::string address;
        EXPECT_EQ(m_list.CanSaveTo(false, multiple, address), test.save);
        EXPECT_EQ(multiple, test.multiple);
        EXPECT_EQ(address, test.save ? "http://h.invalid/done.bin" : "");
    }
    EXPECT_TRUE(m_list.CanDownload(true)) << "all rows, whatever is selected";
    // Just the waiting item can be stopped. It then counts as stopped, so the download that
    // follows takes three: the stopped one, the one with information only, and this one.
    EXPECT_EQ(m_list.StopItems(true), 1);
    EXPECT_EQ(nodes[2]->GetStatus(), kLinkStatusStopped);
    EXPECT_EQ(m_list.DownloadItems(true), 3);
}

TEST_F(LinkList, EachModeHasItsPictureSizeAndSpacing) {
    m_project.AddChildren(m_project.Start(), {{"a.png"}, {"b.png"}, {"c.png"}});
    m_list.SetCurrentNode(m_project.Start(), 0);
    // Thumbnail pictures leave room for two lines of text, so their expected height follows the
    // font of the machine running the test.
    const int font = QFontMetrics(m_list.font()).height();
    struct SCase {
        int mode;
        int view;
        QSize picture;
        QSize spacing;
    };
    // Thumbnails of 64 x 48 with borders of 4: a box of 72 x 56.
    const SCase cases[] = {
        {kLinkListLargeIcons, kListViewIcon, {32, 32}, {}},
        {kLinkListSmallIcons, kListViewSmallIcon, {16, 16}, {}},
        {kLinkListList, kListViewList, {16, 16}, {}},
        {kLinkListDetails, kListViewReport, {16, 16}, {}},
        {kLinkListThumbnails, kListViewIcon, {72, 56 + 2 * font}, {72 + 16, 56 + 8 + 2 * font}},
        {kLinkListThumbDetails, kListViewReport, {72, 56}, {}},
    };
    for (const SCase& test : cases) {
        SCOPED_TRACE(test.mode);
        m_list.SetViewMode(test.mode);
        EXPECT_EQ(m_list.GetView(), test.view);
        EXPECT_EQ(m_list.GetImageSize(), test.picture);
        EXPECT_EQ(m_list.GetIconSpacing(), test.spacing);
        QAbstractItemView* view = m_list.ActiveView();
        const QRect first = view->visualRect(view->model()->index(0, 0));
        const QRect second = view->visualRect(view->model()->index(1, 0));
        EXPECT_GE(first.height(), test.picture.height());
        if (test.spacing.isValid()) {
            // The two icons stand side by side, so the distance between their left edges is the
            // width of one cell.
            EXPECT_EQ(second.left() - first.left(), test.spacing.width());
            EXPECT_EQ(m_list.IconView()->gridSize(), test.spacing);
        }
        EXPECT_EQ(m_list.GetListedIds().size(), 3u) << "every mode lists the rows";
    }
    // The state icons widen the pictures.
    GetSettingsStore()->SetInt(kSettingThumbnailsStateIcon, 1);
    m_list.SetViewMode(kLinkListDetails);
    // The changed setting is taken up by this call; the later change of mode then works with it
    // without another reload.
    m_list.ReloadSettings();
    // The width grows from 16 to 34 here and from 32 to 52 for large icons; the heights stay as
    // they were.
    EXPECT_EQ(m_list.GetImageSize(), QSize(34, 16));
    m_list.SetViewMode(kLinkListLargeIcons);
    EXPECT_EQ(m_list.GetImageSize(), QSize(52, 32));
    m_list.SetViewMode(99);
    EXPECT_EQ(m_list.GetViewMode(), kLinkListDetails) << "an unknown mode is details";
}

TEST_F(LinkList, ResizingArrangesTheIconsOnceAfterTheLastSize) {
    m_project.AddChildren(m_project.Start(), {{"a"}, {"b"}});
    m_list.SetCurrentNode(m_project.Start(), 0);
    m_list.SetViewMode(kLinkListLargeIcons);
    for (int width = 500; width < 560; width += 10) {
        m_list.resize(width, 300);
        QCoreApplication::processEvents();
        // While sizes keep coming the icons are not arranged again, although events are processed
        // in between.
        EXPECT_EQ(m_list.IconView()->resizeMode(), QListView::Fixed);
    }
    // The mode returns by itself some time after the last size, so it is waited for instead of
    // checked at once.
    EXPECT_TRUE(
        testing::WaitUntil([&] { return m_list.IconView()->resizeMode() == QListView::Adjust; }));
}

TEST_F(LinkList, RowsShowTheirStatusColourAndTheSelectionColour) {
    const std::vector<CLinkItem*> nodes = m_project.AddChildren(
        m_project.Start(),
        {{"a", kLinkStatusWaiting}, {"b", kLinkStatusBroken}, {"c", kLinkStatusDownloaded}});
    m_list.SetCurrentNode(m_project.Start(), 0);
    QAbstractItemView* view = m_list.ActiveView();
    // Returns the background colour of a row. The point lies 3 pixels inside the right edge at
    // half height, where the short type text does not reach.
    const auto probe = [&](int row) {
        // In the Type column, right of its text.
        const QRect cell = view->visualRect(view->model()->index(row, 5));
        return PixelOf(view->viewport(), QPoint(cell.right() - 3, cell.center().y()));
    };
    EXPECT_EQ(probe(0), QColor(0xE6, 0xFA, 0xE6));
    EXPECT_EQ(probe(1), QColor(0xFF, 0xC8, 0xC8));
    // A fetched item has no status colour and shows the plain background, which makes it the right
    // row for the selection colours below.
    EXPECT_EQ(probe(2), view->palette().color(QPalette::Base));
    Select({nodes[2]});
    EXPECT_EQ(probe(2), view->palette().color(QPalette::Button)) << "the list has no focus";
    // The highlight needs real keyboard focus, and a widget has that only in an active window, so
    // the activation is waited for first.
    m_list.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&m_list));
    view->setFocus();
    ASSERT_TRUE(view->hasFocus());
    const QColor highlight = view->palette().color(QPalette::Highlight);
    const QColor shown = probe(2);
    // The differences of the three channels are summed and may reach 6, for example 2 per channel,
    // which allows for slight rounding when the highlight is drawn.
    EXPECT_LE(std::abs(shown.red() - highlight.red()) +
                  std::abs(shown.green() - highlight.green()) +
                  std::abs(shown.blue() - highlight.blue()),
              6)
        << shown.name().toStdString() << " for " << highlight.name().toStdString();
    m_list.SetStatusColors(false);
    EXPECT_EQ(probe(0), view->palette().color(QPalette::Base));
}

TEST_F(LinkList, DragCarriesOnlyTheLocalFilesOfTheSelection) {
    // A project on the local disk, in contrast to the fixture's own project, whose start node uses
    // another protocol.
    CMemoryProject local("/tmp");
    m_list.SetProject(local.Get(), false);
    const std::vector<CLinkItem*> nodes = local.AddChildren(local.Start(), {{"x.txt"}, {"y.txt"}});
    m_list.SetCurrentNode(local.Start(), 0);
    CLinkItem* remote = m_project.Start();
    ASSERT_NE(remote->GetProtocol(), kLinkProtocolLocal);
    Select(nodes);
    std::unique_ptr<QMimeData> data = m_list.MakeDragData();
    ASSERT_NE(data, nullptr);
    ASSERT_EQ(data->urls().size(), 2);
    EXPECT_EQ(data->urls()[0].toLocalFile().toStdString(), nodes[0]->GetLocalPath());
    Select({});
    // Without a selection there is no data object at all, not an empty one, so the caller must
    // check for null.
    EXPECT_EQ(m_list.MakeDragData(), nullptr);
    // The local project is destroyed before the fixture's list, so the list is detached from it
    // here.
    m_list.SetCurrentNode(nullptr, 0);
    m_list.SetProject(nullptr, false);
}

TEST_F(LinkList, ActiveItemFollowsTheSelectionAndTellsTheOwner) {
    class COwner : public IListOwner {
    public:
        void OnActiveItem(uint32_t id) override { m_ids.push_back(id); }
        std::vector<uint32_t> m_ids;
    } owner;
    m_list.SetOwner(&owner);
    const std::vector<CLinkItem*> nodes = m_project.AddChildren(m_project.Start(), {{"a"}, {"b"}});
    m_list.SetCurrentNode(m_project.Start(), 0);
    // With no row selected, the node whose children are listed counts as the active item.
    EXPECT_EQ(m_list.GetActiveItemId(), m_project.Start()->GetId()) << "nothing selected";
    Select({nodes[1]});
    // The owner is told later and not inside the selection change, hence the wait before its
    // record is read.
    EXPECT_TRUE(testing::WaitUntil([&] { return m_list.GetActiveItemId() == nodes[1]->GetId(); }));
    EXPECT_EQ(owner.m_ids.back(), nodes[1]->GetId());

    // A burst of changes to the active node, told before the list takes any of them, reaches
    // the owner once: it does not work through a backlog of stale changes afterwards.
    QCoreApplication::processEvents();
    owner.m_ids.clear();
    for (int i = 0; i < 50; ++i)
        nodes[1]->NotifyObservers(kDataItemChangedData);
    EXPECT_TRUE(testing::WaitUntil([&] { return !owner.m_ids.empty(); }));
    QCoreApplication::processEvents();
    // Fifty notices, one call. Events were processed once more beforehand, so that late extra
    // calls would show up here.
    EXPECT_EQ(owner.m_ids, std::vector<uint32_t>{nodes[1]->GetId()});
    // A change told after the list took the burst is told again.
    nodes[1]->NotifyObservers(kDataItemChangedData);
    EXPECT_TRUE(testing::WaitUntil([&] { return owner.m_ids.size() == 2; }));

    // No node listed and nothing selected: no item (0), not "several items" (-1).
    m_list.SetCurrentNode(nullptr, 0);
    EXPECT_TRUE(testing::WaitUntil([&] { return owner.m_ids.back() != nodes[1]->GetId(); }));
    EXPECT_EQ(owner.m_ids.back(), 0u);
    // The owner is a local of this test and dies before the list, so the list must not keep its
    // address.
    m_list.SetOwner(nullptr);
}

} // namespace
} // namespace tollaven

namespace tollaven {
namespace {

TEST_F(LinkList, HidingRepeatedLinksLeavesDuplicatesOut) {
    CLinkItem* start = m_project.Start();
    const std::vector<CLinkItem*> pages =
        m_project.AddChildren(start, {{"one.html", kLinkStatusParsed, kLinkTypeHtml},
                                      {"two.html", kLinkStatusParsed, kLinkTypeHtml}});
    m_project.AddChildren(pages[0], {{"shared.png"}});
    // The same address found again on the second page: a duplicate there.
    const std::vector<CLinkItem*> second =
        m_project.AddChildren(pages[1], {{"shared.png"}, {"own.png"}});
    // Makes sure that the setup produced a second occurrence; without it the hiding below would
    // have nothing to hide.
    ASSERT_EQ(second[0]->GetOccurrence(), 2);
    m_list.SetCurrentNode(pages[1], 0);
    EXPECT_EQ(m_list.GetListedIds().size(), 2u);
    // Takes effect at once, without a call of Refill(), and so does turning it off again.
    m_list.SetHideRepeating(true);
    EXPECT_EQ(m_list.GetListedIds(), (std::vector<uint32_t>{second[1]->GetId()}));
    m_list.SetHideRepeating(false);
    EXPECT_EQ(m_list.GetListedIds().size(), 2u);
}

TEST_F(LinkList, TheTipNamesTheDecodedPictureAndAnUnknownFormat) {
    const std::vector<CLinkItem*> nodes = m_project.AddChildren(
        m_project.Start(), {{"p.png", kLinkStatusDownloaded, kLinkTypeImage, 2048}});
    m_list.SetCurrentNode(m_project.Start(), 0);
    // Taken before any thumbnail is stored, so it is the text to which a decoded picture adds one
    // line.
    const std::string plain = m_list.GetTipText(0);
    // rfind() from position 0 tests for a prefix. The time that follows is left open, while the
    // 2048 bytes must read 2.00 KB.
    EXPECT_EQ(plain.rfind("p.png\r\nSize: 2.00 KB\r\nTime: ", 0), 0u) << plain;
    struct SCase {
        int32_t format;
        int32_t bits;
        const char* line;
    };
    const SCase cases[] = {
        {4, 24, "\r\nImage: 640x480x24 png"},
        {7, 8, "\r\nImage: 640x480x8 pcx"},
        {8, 8, "\r\nImage: 640x480x8 ???"}, // one past the names
        {-3, 8, "\r\nImage: 640x480x8 ???"},
        {4, 0, ""}, // no bits: no picture to tell of
        {4, 65, ""},
    };
    for (const SCase& test : cases) {
        SCOPED_TRACE(test.format);
        // The frame gets a header and no pixels, since the line is made from size, depth and
        // format alone.
        CImageFrameRef frame(CImageFrame::CreateEmpty());
        CImageHeader header;
        header.m_geometry.m_width = 640;
        header.m_geometry.m_height = 480;
        header.m_type = test.format;
        header.m_bitsPerPixel = test.bits;
        frame->SetHeader(header);
        // Stored under the same id each time, so each case replaces the frame of the one before.
        m_list.GetThumbnailCache().Store(nodes[0]->GetId(), frame.get());
        EXPECT_EQ(m_list.GetTipText(0), plain + test.line);
    }
}

TEST_F(LinkList, OpenGivesFetchedFilesAndFoldersToTheDesktop) {
    CFakeDefaultProgram opener;
    // Returns the program set before, which is put back at the end because the fake is a local of
    // this test.
    IDefaultProgram* before = SetDefaultProgram(&opener);
    const std::vector<CLinkItem*> nodes = m_project.AddChildren(
        m_project.Start(), {{"done.txt", kLinkStatusDownloaded}, {"waiting.txt"}});
    const std::string path = nodes[0]->GetLocalPath();
    // The status alone does not put a file on disk, so the folder and the file are made for the
    // item to be opened.
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path) << "fetched";
    m_list.SetCurrentNode(m_project.Start(), 0);
    // Asked for all rows, but the waiting item has nothing to open, so one is counted. The same
    // holds for its folder in the next call.
    EXPECT_EQ(m_list.OpenItems(true, 10), 1);
    EXPECT_EQ(m_list.OpenContainingFolders(true, 1), 1);
    ASSERT_EQ(opener.Opened().size(), 2u);
    EXPECT_EQ(opener.Opened()[0], path);
    EXPECT_EQ(opener.Opened()[1], std::filesystem::path(path).parent_path().string());
    SetDefaultProgram(before);
}

TEST_F(LinkList, TheWaitCursorShowsWhileTheNodeIsBeingFetched) {
    CLinkItem* start = m_project.Start();
    const std::vector<CLinkItem*> pages =
        m_project.AddChildren(start, {{"page.html", kLinkStatusProcessing, kLinkTypeHtml},
                                      {"done.html", kLinkStatusParsed}});
    m_list.SetCurrentNode(pages[0], 0);
    // The cursor belongs to the viewport, the part of the view under the pointer, so it is read
    // there.
    EXPECT_EQ(m_list.ActiveView()->viewport()->cursor().shape(), Qt::WaitCursor);
    // The new status alone has to bring the normal cursor back: the list hears of the change and
    // is not refilled by the test.
    pages[0]->SetStatus(kLinkStatusParsed);
    EXPECT_TRUE(testing::WaitUntil(
        [&] { return m_list.ActiveView()->viewport()->cursor().shape() != Qt::WaitCursor; }));
}

TEST_F(LinkList, AnotherFilterRefillsAndTheSameOneDoesNot) {
    const std::vector<CLinkItem*> nodes = m_project.AddChildren(
        m_project.Start(), {{"a.html", kLinkStatusWaiting, kLinkTypeHtml}, {"b.zip"}});
    m_list.SetCurrentNode(m_project.Start(), 0);
    CLinkViewFilter filter;
    // A new filter equals the one the list starts with, so nothing is rebuilt and false is
    // returned.
    EXPECT_FALSE(m_list.SetFilter(filter, 0));
    filter.SetGroupMode(kLinkViewGroupPage, kLinkViewHide);
    // SetFilter() refills by itself when the filter differs. The page is gone right afterwards and
    // just the archive remains.
    EXPECT_TRUE(m_list.SetFilter(filter, 0));
    EXPECT_EQ(m_list.GetListedIds(), (std::vector<uint32_t>{nodes[1]->GetId()}));

    // Nodes that change follow the filter both ways: one it now accepts joins the list, one it
    // now refuses leaves.
    nodes[0]->SetType(kLinkTypeArchive);
    // The two nodes have now swapped sides of the filter, so one refill has to add a row and
    // remove another.
    nodes[1]->SetType(kLinkTypeHtml);
    m_list.Refill(0, 0);
    EXPECT_EQ(m_list.GetListedIds(), (std::vector<uint32_t>{nodes[0]->GetId()}));
}

} // namespace
} // namespace tollaven

namespace tollaven {
namespace {

TEST_F(LinkList, ShiftWithArrowsOrAClickSelectsARangeOfIcons) {
    std::vector<SLinkChild> children;
    // Two-digit numbers from 10 to 21 keep the text order equal to the order of creation, so row
    // numbers can be compared directly.
    for (int i = 0; i < 12; ++i)
        children.push_back({"icon" + std::to_string(10 + i)});
    const std::vector<CLinkItem*> nodes = m_project.AddChildren(m_project.Start(), children);
    m_list.SetViewMode(kLinkListLargeIcons);
    m_list.SetCurrentNode(m_project.Start(), 0);
    QAbstractItemView* view = m_list.ActiveView();
    view->setFocus();
    ASSERT_TRUE(m_list.SelectItemById(nodes[0]->GetId()));
    QTest::keyClick(view, Qt::Key_Right, Qt::ShiftModifier);
    QTest::keyClick(view, Qt::Key_Right, Qt::ShiftModifier);
    EXPECT_EQ(m_list.GetSelectedIndexes(), (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(m_list.GetFocusedItem(), 2);
    // Going back shrinks the range: it is measured from the mark at row 0 to the current row, so
    // row 2 is dropped again.
    QTest::keyClick(view, Qt::Key_Left, Qt::ShiftModifier);
    EXPECT_EQ(m_list.GetSelectedIndexes(), (std::vector<int>{0, 1}));

    // A Shift click takes every icon whose place meets the rectangle of the mark and the one
    // clicked: the rows between included, as far as the columns between.
    const int top = view->visualRect(view->model()->index(0, 0)).top();
    // How many icons fit side by side depends on fonts and style, so they are counted by their
    // common top edge.
    int perRow = 0;
    while (perRow < 12 && view->visualRect(view->model()->index(perRow, 0)).top() == top)
        ++perRow;
    ASSERT_GE(perRow, 3);
    // Keeps perRow + 1 at 11 or less, the last of the twelve rows, so that the icon clicked below
    // exists.
    ASSERT_LT(perRow, 11);
    const QModelIndex below = view->model()->index(perRow + 1, 0);
    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::ShiftModifier,
                      view->visualRect(below).center());
    // With seven icons per row, for example, rows 0, 1, 7 and 8 are selected. A range by row
    // number would have taken 0 to 8 as well as everything between.
    EXPECT_EQ(m_list.GetSelectedIndexes(), (std::vector<int>{0, 1, perRow, perRow + 1}));
}

TEST_F(LinkList, NewThumbnailSettingsRebuildTheMode) {
    m_project.AddChildren(m_project.Start(), {{"a.png"}});
    m_list.SetCurrentNode(m_project.Start(), 0);
    m_list.SetViewMode(kLinkListThumbnails);
    const QSize before = m_list.GetImageSize();
    GetSettingsStore()->SetInt(kSettingThumbnailsWidth, 120);
    m_list.ReloadSettings();
    // The picture grows by the difference of the settings, 120 - 64 = 56, and its borders stay: 72
    // becomes 128.
    EXPECT_EQ(m_list.GetImageSize().width(), before.width() + 120 - 64);
    // The placeholders in the cache have to be made again in the new width too, or they would no
    // longer fit the cells.
    EXPECT_EQ(m_list.GetThumbnailCache().GetPlaceholder(0)->GetPixels().GetWidth(), 120);
    EXPECT_EQ(m_list.GetListedIds().size(), 1u);
}

} // namespace
} // namespace tollaven
