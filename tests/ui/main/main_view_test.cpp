// The main view over a queue document built in memory: commands reach the pane that holds the
// focus, each pane has its context menu, the content pane shows what the chosen item allows, the
// rate graph follows the sampler once a second, and the window's layout and queue are kept when
// it closes.

#include <gtest/gtest.h>

#include <QContextMenuEvent>
#include <QMenu>
#include <QTemporaryDir>
#include <QTest>
#include <clocale>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "core/settings/setting_ids.h"
#include "core/url/link_type.h"
#include "imaging/dib_section.h"
#include "imaging/frame_image.h"
#include "imaging/image_decoder.h"
#include "links/base/link_status.h"
#include "links/forms/html_form.h"
#include "links/tree/link_item.h"
#include "links/walk/walk_project.h"
#include "net/transfer/transfer_manager.h"
#include "platform/window/command_actions.h"
#include "res/resource_ids.h"
#include "tests/qt_support/ui_driver.h"
#include "tests/ui/main/main_view_test_support.h"
#include "ui/controls/pane_splitter_wnd.h"
#include "ui/links/link_tree_ctrl.h"
#include "ui/main/rate_graph.h"
#include "ui/main/view_title_item.h"
#include "ui/queue/queue_list_ctrl.h"
#include "viewers/content/text_image_view.h"
#include "viewers/editor/edit_text_buffer.h"
#include "viewers/editor/syntax_rules.h"
#include "viewers/picture/picture_wnd.h"

namespace tollaven {
namespace {

namespace fs = std::filesystem;
using testing::CViewBench;

// Shows the item with the selection locked on it: the panes' own hand-overs (an icon lookup that
// ends, a delayed active-item update) then cannot put another item in the pane while the test
// looks at it, however late they come on a loaded machine.
void ShowLocked(CDownloaderView& view, uint32_t id) {
    // The lock goes on first and names the same id that is then shown. With a lock on another id
    // the view would keep showing that one.
    view.SetSelectionLock(true, id);
    view.ShowItemContent(id);
}

// Without the environment variable the path is relative, so the tests then have to run from the
// source root.
std::string ImageFixture(const std::string& name) {
    const char* root = std::getenv("TOLLAVEN_SOURCE_DIR");
    return std::string(root != nullptr ? root : ".") + "/tests/imaging/data/" + name;
}

// Binary mode keeps "\r\n" byte for byte. The stream is a temporary that closes at the end of the
// statement, so the file is complete on return.
void WriteFile(const std::string& path, std::string_view content) {
    std::ofstream(path, std::ios::binary) << content;
}

// A file that cannot be opened reads as an empty string, not as an error. The test of the
// unloadable queue file relies on this when it tries two paths.
std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// SetUp only fills the document. Each test makes the view itself, so that it can add items or swap
// parts of the bench first, and View() and the helpers built on it may be used only after
// MakeView.
class MainViewTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_folder = m_bench.Add(m_bench.m_start, "docs/", kLinkTypeHtml, kLinkStatusParsed,
                               MakeFolder("docs"));
        m_text = m_bench.Add(m_bench.m_start, "notes.txt", kLinkTypeText, kLinkStatusDownloaded,
                             Write("notes.txt", "plain notes\r\nsecond line\r\n"));
        // The item points straight at the fixture in the source tree, not at a copy, so a test
        // must not do anything that would change or remove its local file.
        m_picture = m_bench.Add(m_bench.m_start, "photo.png", kLinkTypeImage, kLinkStatusDownloaded,
                                ImageFixture("png_png24.png"));
        // No local path is passed, which makes this the item that has nothing to show in the
        // content pane.
        m_remote = m_bench.Add(m_bench.m_start, "later.zip", kLinkTypeArchive, kLinkStatusWaiting);
    }

    std::string Write(const std::string& name, std::string_view content) {
        const std::string path = m_bench.FilePath(name);
        WriteFile(path, content);
        return path;
    }
    std::string MakeFolder(const std::string& name) {
        const std::string path = m_bench.FilePath(name);
        fs::create_directories(path);
        return path;
    }
    CDownloaderView& View() { return *m_bench.m_view; }
    CTextImageView& Content() { return *View().GetContentPane(); }
    // A pane without a buffer and a pane with an empty one both give "", so a test that must tell
    // them apart has to check the mode as well.
    std::string ContentText() {
        return Content().GetBuffer() != nullptr ? Content().GetBuffer()->GetAllText() : "";
    }
    // -100 means that there is no buffer or no CSyntaxRules on it. It is kept apart from -1, which
    // the rules themselves report for a plain .txt file.
    int32_t ContentLanguage() {
        ISyntaxRules* rules =
            Content().GetBuffer() != nullptr ? Content().GetBuffer()->GetSyntaxRules() : nullptr;
        auto* syntax = dynamic_cast<CSyntaxRules*>(rules);
        return syntax != nullptr ? syntax->GetLanguage() : -100;
    }
    void Focus(QWidget* pane) {
        pane->setFocus(Qt::OtherFocusReason);
        ProcessEvents();
        // A pane may pass the focus on to a child, so a focused descendant counts too. A failed
        // ASSERT here leaves only this helper, and the calling test runs on with the failure
        // recorded.
        ASSERT_TRUE(pane == QApplication::focusWidget() ||
                    pane->isAncestorOf(QApplication::focusWidget()));
    }
    // Selects the list row of the node (the tree's start shows them all).
    void SelectInList(CLinkItem* item) {
        // The condition does the selecting itself: it is retried until the row is listed and
        // SelectItemById succeeds, for at most 5 seconds.
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return View().GetLinkList()->SelectItemById(item->GetId()); }, 5000));
        // Lets the handlers queued by the selection run before the caller looks at their effects.
        ProcessEvents();
    }

    CViewBench m_bench;
    CLinkItem* m_folder = nullptr;
    CLinkItem* m_text = nullptr;
    CLinkItem* m_picture = nullptr;
    CLinkItem* m_remote = nullptr;
};

TEST_F(MainViewTest, TheSplitterLaysThePanesOutUnderTheirCaptions) {
    CDownloaderView& view = m_bench.MakeView();
    const QRect tree = view.GetLinkTree()->geometry();
    const QRect content = view.GetContentPane()->geometry();
    const QRect list = view.GetLinkList()->geometry();
    const QRect graph = view.GetRateGraph()->geometry();
    const QRect queue = view.GetQueueList()->geometry();
    EXPECT_EQ(view.GetSplitter()->geometry(), view.rect());
    // Left column: tree over content; right column: list over the 40-pixel graph.
    EXPECT_LT(tree.right(), list.left());
    EXPECT_LT(tree.bottom(), content.top());
    EXPECT_EQ(graph.height(), 40);
    EXPECT_EQ(graph.left(), list.left());
    EXPECT_LT(list.bottom(), graph.top());
    // The queue runs the whole width under everything, about 30 of the 100 parts.
    EXPECT_LT(graph.bottom(), queue.top());
    EXPECT_EQ(queue.width(), view.width());
    // The queue gets 30 of 100 parts of the height left after 6 and 18 pixels are taken off. A
    // view 720 high gives 696 * 30 / 100 = 208, with 2 pixels allowed for rounding.
    EXPECT_NEAR(queue.height(), (view.height() - 6 - 18) * 30 / 100, 2);
    // The list is four times as wide as the tree. The tolerance of 12 is on the multiplied width,
    // so it amounts to 3 pixels of the tree.
    EXPECT_NEAR(tree.width() * 4, list.width(), 12);
    // The panes carry their control ids.
    EXPECT_EQ(view.GetLinkList()->objectName(), "1011");
    EXPECT_EQ(view.GetLinkTree()->objectName(), "1012");
    EXPECT_EQ(view.GetQueueList()->objectName(), "1013");
    EXPECT_EQ(view.GetContentPane()->objectName(), "1014");
    EXPECT_EQ(view.GetRateGraph()->objectName(), "1015");
}

TEST_F(MainViewTest, CommandsActOnTheFocusedPaneOnly) {
    CDownloaderView& view = m_bench.MakeView();
    // The list's chosen picture shows in the content pane.
    SelectInList(m_picture);
    // The tree needs a chosen node of its own for its column of the table. The wait that follows
    // makes sure the list's picture is what the content pane ends up with, since the zoom rows
    // depend on it.
    ASSERT_TRUE(view.GetLinkTree()->SelectItemById(m_bench.m_start->GetId()) == 1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return Content().GetMode() == kContentImage; }, 5000));

    // These values index both panes and SRow::enabled, so the three orders have to change
    // together.
    enum { kTree, kList, kQueue, kContent };
    QWidget* panes[] = {view.GetLinkTree(), view.GetLinkList(), view.GetQueueList(),
                        view.GetContentPane()};
    struct SRow {
        uint32_t id;
        bool enabled[4];
    };
    const SRow table[] = {
        {kCommandDelete, {true, true, false, false}},
        {kCommandDownload, {true, true, false, false}},
        {kCommandGetFileInfo, {true, true, false, false}},
        {kCommandStop, {false, false, false, false}}, // nothing of either selection runs
        {kCommandStopAll, {true, true, true, true}},
        {kCommandRefresh, {true, true, false, false}},
        {kCommandProperties, {true, true, false, false}},
        {kCommandSaveTo, {true, true, false, false}},
        {kCommandOpenItem, {false, true, false, false}},
        {kCommandOpenContainingFolder, {false, true, false, false}},
        {kCommandHideRepeatingLinks, {true, true, true, true}},
        {kCommandViewLargeIcons, {true, true, true, true}},
        {kCommandViewThumbDetails, {true, true, true, true}},
        {kCommandViewList, {true, true, true, true}},
        {kCommandZoomIn, {false, false, false, true}},
        {kCommandFullSize, {false, false, false, true}},
        {kCommandAutoFitImage, {false, false, false, true}},
    };
    for (int pane = kTree; pane <= kContent; ++pane) {
        // Only the focus changes between passes. The selections of the tree and the list stay as
        // they were, so differences between the columns come from the focused pane.
        Focus(panes[pane]);
        for (const SRow& row : table) {
            EXPECT_EQ(m_bench.IsEnabled(row.id), row.enabled[pane])
                << "command " << row.id << " pane " << pane;
        }
    }
}

// The list's commands follow how many rows are chosen: none, one, or several.
TEST_F(MainViewTest, ListCommandsFollowHowManyRowsAreChosen) {
    CDownloaderView& view = m_bench.MakeView();
    CLinkListCtrl& list = *view.GetLinkList();
    SelectInList(m_text);
    Focus(&list);
    const uint32_t ids[] = {kCommandDelete, kCommandProperties, kCommandOpenItem,
                            kCommandOpenContainingFolder};
    // Asks for the states anew at each call and in the order of ids, so the expected vectors below
    // read as delete, properties, open item, open containing folder.
    const auto enabled = [&] {
        std::vector<bool> states;
        for (uint32_t id : ids)
            states.push_back(m_bench.IsEnabled(id));
        return states;
    };
    EXPECT_EQ(enabled(), (std::vector<bool>{true, true, true, true}));

    QAbstractItemView* rows = list.ActiveView();
    const int other = list.FindIndexById(m_picture->GetId());
    ASSERT_GE(other, 0);
    // Select without Clear adds to the selection, so the row chosen before stays and two rows are
    // selected. The Rows flag extends the one index to its whole row.
    rows->selectionModel()->select(rows->model()->index(other, 0),
                                   QItemSelectionModel::Select | QItemSelectionModel::Rows);
    ASSERT_EQ(list.GetSelectedIndexes().size(), 2u);
    // With several rows only Delete stays enabled. The other three act on a single item.
    EXPECT_EQ(enabled(), (std::vector<bool>{true, false, false, false}));

    rows->selectionModel()->clearSelection();
    EXPECT_EQ(enabled(), (std::vector<bool>{false, false, false, false}));
}

TEST_F(MainViewTest, DeleteRemovesTheTreeNodeOrTheListSelection) {
    CDownloaderView& view = m_bench.MakeView();
    CWalkProject* project = m_bench.m_document.GetProject();
    // The id is copied before the command runs, because the node behind m_text is removed by it
    // and must not be read afterwards. The folder's id is kept for the same reason.
    const uint32_t textId = m_text->GetId();
    SelectInList(m_text);
    Focus(view.GetLinkList());
    ASSERT_TRUE(m_bench.Run(kCommandDelete));
    EXPECT_TRUE(project->IsItemMissing(textId));
    EXPECT_EQ(view.GetLinkList()->FindIndexById(textId), -1);
    EXPECT_FALSE(project->IsItemMissing(m_picture->GetId()));

    // In the tree the selected node goes with its subtree.
    const uint32_t folderId = m_folder->GetId();
    ASSERT_EQ(view.GetLinkTree()->SelectItemById(folderId), 1);
    Focus(view.GetLinkTree());
    ASSERT_TRUE(m_bench.Run(kCommandDelete));
    EXPECT_TRUE(project->IsItemMissing(folderId));
    // The picture hangs under the start node beside the folder, so it shows that the delete took
    // the folder's subtree and no sibling.
    EXPECT_FALSE(project->IsItemMissing(m_picture->GetId()));

    // With the focus in the queue it does nothing.
    Focus(view.GetQueueList());
    // Run reports whether the command was carried out. The picture's survival is checked as well,
    // because the list may still hold a selection while the queue has the focus.
    EXPECT_FALSE(m_bench.Run(kCommandDelete));
    EXPECT_FALSE(project->IsItemMissing(m_picture->GetId()));
}

TEST_F(MainViewTest, AutosaveAfterItemCommandsOnlyWhenTheSettingIsOn) {
    CDownloaderView& view = m_bench.MakeView();
    const std::string path = m_bench.QueuePath();
    // Any file found later must have been written by a command of this test, so one left from the
    // bench's setup is removed first.
    fs::remove(path);
    SelectInList(m_remote);
    Focus(view.GetLinkList());
    // The setting has no row of its own: missing reads as off.
    ASSERT_TRUE(m_bench.Run(kCommandDownload));
    EXPECT_FALSE(fs::exists(path));
    // The setting is changed while the view is open and counts for the very next command, so the
    // view does not have to be made again.
    m_bench.m_settings.SetInt(kSettingAutosaveQueue, 1);
    ASSERT_TRUE(m_bench.Run(kCommandGetFileInfo));
    EXPECT_TRUE(fs::exists(path));
    EXPECT_GT(fs::file_size(path), 0u);
}

TEST_F(MainViewTest, ViewModeCommandsAndTheViewListButtonCycleTheListModes) {
    // Modes 0 to 4 step to the next one and 5 wraps round to 0. A value outside 0 to 5 does not
    // wrap: it lands on 3, whichever side it is on.
    const int table[][2] = {{0, 1}, {1, 2},  {2, 3}, {3, 4}, {4, 5},
                            {5, 0}, {-1, 3}, {6, 3}, {99, 3}};
    for (const auto& row : table)
        EXPECT_EQ(NextListViewMode(row[0]), row[1]) << row[0];
    EXPECT_EQ(StoredListViewMode(7), kLinkListDetails);
    EXPECT_EQ(StoredListViewMode(-2), kLinkListDetails);
    EXPECT_EQ(StoredListViewMode(4), kLinkListThumbnails);

    CDownloaderView& view = m_bench.MakeView();
    ASSERT_TRUE(m_bench.Run(kCommandViewLargeIcons));
    EXPECT_EQ(view.GetLinkList()->GetViewMode(), 0);
    EXPECT_EQ(m_bench.State(kCommandViewLargeIcons).GetCheck(), 1);
    EXPECT_TRUE(m_bench.State(kCommandViewLargeIcons).IsRadio());
    // Starting from mode 0, six presses pass through every mode once and come back to 0, where the
    // first command had put the list.
    for (int expected : {1, 2, 3, 4, 5, 0}) {
        ASSERT_TRUE(m_bench.Run(kCommandViewList));
        EXPECT_EQ(view.GetLinkList()->GetViewMode(), expected);
    }
    ASSERT_TRUE(m_bench.Run(kCommandViewThumbDetails));
    EXPECT_EQ(view.GetLinkList()->GetViewMode(), 5);
    EXPECT_EQ(m_bench.State(kCommandViewThumbDetails).GetCheck(), 1);
    // The view mode commands behave as a radio group, so checking one has to clear the one that
    // was checked before.
    EXPECT_EQ(m_bench.State(kCommandViewLargeIcons).GetCheck(), 0);

    // Hide Repeating Links goes to the tree and the list alike; its check follows.
    EXPECT_EQ(m_bench.State(kCommandHideRepeatingLinks).GetCheck(), 0);
    ASSERT_TRUE(m_bench.Run(kCommandHideRepeatingLinks));
    EXPECT_TRUE(view.GetLinkList()->GetHideRepeating());
    EXPECT_EQ(m_bench.State(kCommandHideRepeatingLinks).GetCheck(), 1);
}

TEST_F(MainViewTest, EachPaneOpensItsOwnContextMenu) {
    CDownloaderView& view = m_bench.MakeView();
    std::vector<std::pair<QString, QPoint>> shown;
    // The runner stands in for opening the popup: it records the item texts, joined with '|', and
    // the position, and returns at once. The first item can then be checked as a prefix of the
    // joined text.
    view.SetMenuRunner([&](QMenu& menu, const QPoint& at) {
        QStringList texts;
        for (QAction* action : menu.actions())
            texts << action->text();
        shown.emplace_back(texts.join('|'), at);
    });
    struct SRow {
        QWidget* pane;
        const char* firstItem; // null: no menu
    };
    const SRow table[] = {
        {view.GetLinkTree(), "&Download\tCtrl+D"},
        {view.GetLinkList(), "&Download\tCtrl+D"},
        {view.GetContentPane(), "Zoom &IN\t+"},
        {view.GetQueueList(), nullptr},
    };
    for (const SRow& row : table) {
        Focus(row.pane);
        // The vector is shared by all rows, so it is emptied before each event. Otherwise the row
        // that expects no menu would see the one before it.
        shown.clear();
        // The event carries the point (1, 1), while the menu is expected at (5, 5): for a keyboard
        // request the pane's corner decides, not the event's position.
        QContextMenuEvent event(QContextMenuEvent::Keyboard, QPoint(1, 1),
                                row.pane->mapToGlobal(QPoint(1, 1)));
        QApplication::sendEvent(row.pane, &event);
        if (row.firstItem == nullptr) {
            EXPECT_TRUE(shown.empty()) << row.pane->objectName().toStdString();
            continue;
        }
        ASSERT_EQ(shown.size(), 1u) << row.pane->objectName().toStdString();
        EXPECT_TRUE(shown[0].first.startsWith(row.firstItem)) << shown[0].first.toStdString();
        // From the keyboard the menu opens just inside the pane's corner.
        EXPECT_EQ(shown[0].second, row.pane->mapToGlobal(QPoint(5, 5)));
    }
}

TEST_F(MainViewTest, ARightClickInTheTreeActsOnTheNodeUnderTheCursor) {
    CDownloaderView& view = m_bench.MakeView();
    int menus = 0;
    view.SetMenuRunner([&](QMenu&, const QPoint&) { ++menus; });
    CLinkTreeCtrl& tree = *view.GetLinkTree();
    ASSERT_EQ(tree.SelectItemById(m_bench.m_start->GetId()), 1);
    ASSERT_EQ(tree.SelectItemById(m_folder->GetId()), 1);
    // The start node is selected last, so finding the folder selected at the end can only be the
    // work of the right click.
    ASSERT_EQ(tree.SelectItemById(m_bench.m_start->GetId()), 1);
    Focus(&tree);
    // visualRect is in viewport coordinates, which is why the event is sent to the viewport and
    // not to the tree itself.
    const QPoint at = tree.visualRect(tree.GetModel().IndexOfId(m_folder->GetId())).center();
    QContextMenuEvent event(QContextMenuEvent::Mouse, at, tree.viewport()->mapToGlobal(at));
    QApplication::sendEvent(tree.viewport(), &event);
    EXPECT_EQ(menus, 1);
    EXPECT_EQ(tree.GetSelectedId(), m_folder->GetId());
}

// Counts the wakes of the scheduler.
class CWakeCountingManager final : public CTransferManager {
public:
    // The override does not call the base class, so a wake is only counted and starts no
    // scheduling.
    void Wake() override { ++m_wakes; }
    int m_wakes = 0;

private:
    // The private destructor rules out a stack object or a plain delete. The manager is made with
    // new and let go through Release.
    ~CWakeCountingManager() override = default;
};

TEST_F(MainViewTest, TheViewHandsItsFocusToTheListAndWakesTheSchedulerOnNewSettings) {
    auto* manager = new CWakeCountingManager();
    // The swap has to come before MakeView, so that the view is built on the counting manager. The
    // old one is released first because the pointer to it is then overwritten.
    m_bench.m_manager->Release();
    m_bench.m_manager = manager;
    CDownloaderView& view = m_bench.MakeView();
    // The focus starts in another pane, so that finding it in the list afterwards is a real move
    // and not the state the view began in.
    Focus(view.GetQueueList());
    view.setFocus(Qt::OtherFocusReason);
    ProcessEvents();
    EXPECT_EQ(view.GetFocusedPane(), EViewPane::kList);

    EXPECT_EQ(SendMessage(view.GetHandle(), kSettingsAppliedMessage, 0, 0), 0);
    // SendMessage returns after the message is handled, so no wait is needed. The count is never
    // reset, so exactly 1 also means that making the view and moving the focus woke nothing.
    EXPECT_EQ(manager->m_wakes, 1);
}

TEST_F(MainViewTest, TheContentPaneShowsWhatTheItemAllows) {
    const std::string code = "int main() { return 0; }\n";
    CLinkItem* header = m_bench.Add(m_bench.m_start, "lib.hpp", kLinkTypeText,
                                    kLinkStatusDownloaded, Write("lib.hpp", code));
    // The extension is read before the query, in any case.
    CLinkItem* source = m_bench.Add(m_bench.m_start, "Main.CPP?v=2", kLinkTypeText,
                                    kLinkStatusDownloaded, Write("Main.CPP", code));
    CLinkItem* page = m_bench.Add(m_bench.m_start, "page.html", kLinkTypeHtml, kLinkStatusParsed,
                                  Write("page.html", "<html><b>bold</b></html>\n"));
    // The file exists on disk, yet the pane must not show "stale": the broken status outweighs the
    // local copy.
    CLinkItem* broken = m_bench.Add(m_bench.m_start, "gone.txt", kLinkTypeText, kLinkStatusBroken,
                                    Write("gone.txt", "stale"));
    CDownloaderView& view = m_bench.MakeView();
    struct SRow {
        CLinkItem* item;
        int32_t mode;
        std::string text; // the pane's text; empty: not asked
        int32_t language; // -100: no rules
        bool lineNumbers;
    };
    // Both C++ names lead to language 3, the second in capitals and with a query behind it. The
    // last three rows stand for a broken item, a directory and an item with no file, which share
    // one message and have no line numbers.
    const SRow table[] = {
        {m_text, kContentText, "plain notes\r\nsecond line\r\n", -1, true},
        {header, kContentText, code, 3, true},
        {source, kContentText, code, 3, true},
        {page, kContentHtml, "<html><b>bold</b></html>\n", -100, true},
        {broken, kContentText, kNotAvailableText, -100, false},
        {m_folder, kContentText, kNotAvailableText, -100, false},
        {m_remote, kContentText, kNotAvailableText, -100, false},
    };
    for (const SRow& row : table) {
        SCOPED_TRACE(row.item->GetName());
        ShowLocked(view, row.item->GetId());
        EXPECT_EQ(Content().GetMode(), row.mode);
        EXPECT_EQ(ContentText(), row.text);
        // Rows marked -100 are not asked for their language.
        if (row.language != -100) {
            EXPECT_EQ(ContentLanguage(), row.language);
        }
        EXPECT_EQ(Content().GetShowLineNumbers(), row.lineNumbers);
        // The caption follows the item's address even where the content itself is not available.
        EXPECT_EQ(view.GetContentTitle(), row.item->GetAddress());
    }
}

TEST_F(MainViewTest, EachPictureKindShowsItsPixels) {
    const char* files[] = {"png_png24.png", "jpeg_444.jpg",     "interlaced.gif",
                           "bmp3_24.bmp",   "icon_palette.ico", "pcx_rgb24.pcx"};
    std::vector<CLinkItem*> items;
    for (const char* file : files)
        items.push_back(m_bench.Add(m_bench.m_start, file, kLinkTypeImage, kLinkStatusDownloaded,
                                    ImageFixture(file)));
    CDownloaderView& view = m_bench.MakeView();
    for (size_t i = 0; i < items.size(); ++i) {
        SCOPED_TRACE(files[i]);
        CFrameImage decoded;
        CImageDecoder decoder;
        // The reference comes from the project's own decoder. The test therefore compares what the
        // pane draws with what was decoded, and does not judge the decoding itself.
        ASSERT_NE(decoded.Load(ImageFixture(files[i]), kImageUnknown, &decoder), 0);
        const CPixelSurface expected = decoded.GetFrame(0)->GetSurface();
        ShowLocked(view, items[i]->GetId());
        ProcessEvents();
        ASSERT_EQ(Content().GetMode(), kContentImage);
        CDibSection& canvas = Content().GetPictureWindow()->GetCanvas();
        // The canvas has the picture's own size, not the pane's. The pixel index below uses the
        // decoded width as row length and depends on this equality.
        ASSERT_EQ(canvas.GetSize().m_width, expected.m_width);
        ASSERT_EQ(canvas.GetSize().m_height, expected.m_height);
        // An opaque pixel in the middle comes through as it was decoded.
        int probed = 0;
        // Starts at the middle row and moves down until a row holds an opaque pixel, then compares
        // at most four pixels of that row. Icons and GIFs may have rows that are transparent
        // throughout.
        for (int32_t y = expected.m_height / 2; y < expected.m_height && probed == 0; ++y) {
            for (int32_t x = 0; x < expected.m_width && probed < 4; ++x) {
                const uint32_t pixel = expected.Row(y)[x];
                // The top byte is the alpha value: 0xFF336699 is compared, 0x80336699 is skipped,
                // as a translucent pixel may be blended with the ground behind it.
                if ((pixel >> 24) != 0xFF)
                    continue;
                // The alpha byte is masked off on both sides, so only the colour has to agree.
                EXPECT_EQ(canvas.GetBits()[y * expected.m_width + x] & 0xFFFFFF, pixel & 0xFFFFFF)
                    << x << "," << y;
                ++probed;
            }
        }
        // Without this check a picture with no opaque pixel in its lower half would pass with
        // nothing compared.
        EXPECT_GT(probed, 0);
    }
}

TEST_F(MainViewTest, SeveralItemsShowTheirMessageAndTheLockHoldsTheItem) {
    CDownloaderView& view = m_bench.MakeView();
    // The id -1, all bits set in 32, stands for a selection of several items. It is no item of the
    // project, and the view keeps it as its shown id.
    view.ShowItemContent(static_cast<uint32_t>(-1));
    EXPECT_EQ(ContentText(), kMultipleItemsText);
    EXPECT_EQ(view.GetShownItemId(), static_cast<uint32_t>(-1));

    view.SetSelectionLock(true, m_text->GetId());
    view.ShowItemContent(m_picture->GetId());
    EXPECT_EQ(view.GetShownItemId(), m_text->GetId());
    EXPECT_EQ(Content().GetMode(), kContentText);
    // The lock holds against the marker for several items as well as against a single other item.
    view.ShowItemContent(static_cast<uint32_t>(-1));
    EXPECT_EQ(view.GetShownItemId(), m_text->GetId());

    // The lock has to go first, or the unknown id below would be turned away like the others and
    // the pane would not be emptied.
    view.SetSelectionLock(false, 0);
    // An id the project does not hold empties the pane.
    view.ShowItemContent(987654);
    EXPECT_EQ(view.GetShownItemId(), 0u);
    EXPECT_EQ(Content().GetMode(), kContentEmpty);

    // The list's selection reaches the pane through its callback.
    SelectInList(m_picture);
    // This picture is chosen through the list alone, with no call to ShowItemContent, and the
    // hand-over may come late, hence the wait.
    EXPECT_TRUE(QTest::qWaitFor([&] { return Content().GetMode() == kContentImage; }, 5000));
}

TEST_F(MainViewTest, AFormShowsItsSourceAsHtml) {
    CLinkItem* form = m_bench.Add(m_bench.m_start, "form", kLinkTypeForm, kLinkStatusParsed);
    auto source = std::make_unique<CHtmlForm>();
    source->SetSource("<form action=\"/go\"><input name=\"q\"></form>", "/go");
    // The node takes over the form object. It has no local file, so the text in the pane can only
    // come from the form's source.
    form->SetForm(std::move(source));
    CDownloaderView& view = m_bench.MakeView();
    view.ShowItemContent(form->GetId());
    EXPECT_EQ(ContentText(), "<form action=\"/go\"><input name=\"q\"></form>");
    EXPECT_EQ(ContentLanguage(), 1);
    EXPECT_FALSE(Content().GetShowLineNumbers());
}

// The values are large enough that scaling them in 32 bits would go wrong: 200'000'000 * 36 is
// 7'200'000'000, beyond even the unsigned 32-bit range.
TEST(RateGraph, BarsScaleToTheLargestSecondInSixtyFourBits) {
    struct SRow {
        int64_t value;
        int64_t peak;
        int top;
    };
    // A bar's top is 36 less the whole part of 36 * value / peak, but at most 35, so an idle
    // second keeps one row. For 60'000'000 of 1'000'000'000 that is 36 - 2 = 34, and one byte
    // below the peak gives 36 - 35 = 1.
    const SRow table[] = {
        {200'000'000, 200'000'000, 0},
        {100'000'000, 200'000'000, 18},
        {0, 200'000'000, 35},
        {1'000'000'000, 1'000'000'000, 0},
        {60'000'000, 1'000'000'000, 34},
        {999'999'999, 1'000'000'000, 1},
    };
    for (const SRow& row : table)
        EXPECT_EQ(RateBarTop(row.value, row.peak, kRateGraphHeight), row.top) << row.value;
}

TEST_F(MainViewTest, TheTickRedrawsTheRateGraphFromTheSampler) {
    CDownloaderView& view = m_bench.MakeView();
    // The reference is taken once and read again after the tick, so the redraw has to go into this
    // same canvas.
    CDibSection& canvas = view.GetRateGraph()->GetCanvas();
    ASSERT_EQ(canvas.GetSize().m_width, CThroughputSampler::kDefaultSlots);
    ASSERT_EQ(canvas.GetSize().m_height, kRateGraphHeight);
    // Fetches the bits at every call, so the polling below sees what the latest redraw left.
    const auto pixel = [&](int x, int y) {
        return canvas.GetBits()[y * canvas.GetSize().m_width + x];
    };
    // Nothing moved yet: grey all through.
    EXPECT_EQ(pixel(999, 35), kRateGraphGround);

    m_bench.m_sampler.AddSample(100'000'000, m_bench.m_second);
    ++m_bench.m_second;
    // The second counter is not moved on after this sample, so it belongs to the newest second and
    // lands in the last column, 999. The sample before it lands in 998.
    m_bench.m_sampler.AddSample(200'000'000, m_bench.m_second);
    // The repeating tick comes about once a second.
    ASSERT_TRUE(QTest::qWaitFor([&] { return pixel(999, 0) == kRateGraphBar; }, 5000));
    // 200 MB/s in the newest second fills its column; 100 MB/s the lower half of the one before.
    EXPECT_EQ(pixel(998, 17), kRateGraphGround);
    // Half of the peak gives a top of 18, so row 17 is still ground and rows 18 to 35 are bar.
    EXPECT_EQ(pixel(998, 18), kRateGraphBar);
    EXPECT_EQ(pixel(998, 35), kRateGraphBar);
    // Idle seconds keep the last row only.
    EXPECT_EQ(pixel(500, 34), kRateGraphGround);
    // Once there is a peak to scale by, an idle second has its top at row 35. Before the first
    // sample even that row was ground.
    EXPECT_EQ(pixel(500, 35), kRateGraphBar);

    // The graph shows its right end.
    const QImage shown = view.GetRateGraph()->grab().toImage();
    // The 36 rows sit in the middle of the 40-pixel pane.
    const int top = (shown.height() - kRateGraphHeight) / 2;
    // The pane's last column shows canvas column 999 and the one before it 998. With a height of
    // 40 the rows start at (40 - 36) / 2 = 2, so the half bar begins at pane row 20.
    const int right = shown.width() - 1;
    EXPECT_EQ(shown.pixel(right, top), kRateGraphBar);
    EXPECT_EQ(shown.pixel(right - 1, top + 17), kRateGraphGround);
    EXPECT_EQ(shown.pixel(right - 1, top + 18), kRateGraphBar);
}

// A caption shows an address that came from a server: its control characters are shown, never
// acted on.
TEST(ViewTitle, ShowsControlCharactersOfAnAddress) {
    QWidget splitter;
    CViewTitleItem title(&splitter, "Selected Item Content");
    EXPECT_EQ(title.GetPane()->GetText(), QStringLiteral("Selected Item Content"));
    // The carriage return and the line feed each become one U+FFFD on the caption. GetText still
    // gives the address unchanged, so the replacement is for display alone.
    title.SetText("http://127.0.0.1/a\r\nb");
    EXPECT_EQ(title.GetPane()->GetText(), QStringLiteral("http://127.0.0.1/a\uFFFD\uFFFDb"));
    EXPECT_EQ(title.GetText(), "http://127.0.0.1/a\r\nb");
}

TEST_F(MainViewTest, TheFocusedPaneMarksItsCaption) {
    CDownloaderView& view = m_bench.MakeView();
    // The caption's ground, just inside its edge, in the colour of its style.
    const auto ground = [&](const char* title) {
        // The captions are found by type among the view's child widgets. The search takes the
        // first match, and an invalid colour comes back if there is none, which equals neither
        // expected colour.
        for (QWidget* child : view.findChildren<QWidget*>()) {
            auto* pane = dynamic_cast<CViewTitlePane*>(child);
            if (pane == nullptr)
                continue;
            // The content caption changes its text to the shown item's address, so it cannot be
            // found by its title alone. When it is asked for, a caption that is not the folders'
            // one is accepted.
            if (pane->GetText() == title ||
                (title == kContentTitle && pane->GetText() != kFoldersTitle))
                return pane->grab().toImage().pixelColor(3, 3);
        }
        return QColor();
    };
    const QColor marked = view.palette().color(QPalette::Highlight);
    const QColor plain = view.palette().color(QPalette::Button);
    Focus(view.GetLinkTree());
    // The mark follows the focus with a delay, so the title is waited for before the colours are
    // read.
    EXPECT_TRUE(QTest::qWaitFor([&] { return view.GetHighlightedTitle() == kFoldersTitle; }, 5000));
    EXPECT_EQ(ground(kFoldersTitle), marked);
    EXPECT_EQ(ground(kContentTitle), plain);
    Focus(view.GetContentPane());
    EXPECT_TRUE(QTest::qWaitFor([&] { return view.GetHighlightedTitle() == kContentTitle; }, 5000));
    Focus(view.GetLinkList());
    // The list has no caption to mark, so the highlighted title becomes empty instead of staying
    // on the content pane.
    EXPECT_TRUE(QTest::qWaitFor([&] { return view.GetHighlightedTitle().empty(); }, 5000));
}

// The German locale writes a decimal comma, which is what would spoil a stored layout. If it is
// not installed, setlocale returns null and the test runs on in the current locale.
TEST_F(MainViewTest, CloseKeepsTheLayoutAndAFreshViewRestoresIt) {
    // Numbers go out in the C locale whatever the user's is.
    const char* locale = std::setlocale(LC_NUMERIC, "de_DE.UTF-8");
    CDownloaderView& view = m_bench.MakeView();
    ASSERT_TRUE(m_bench.Run(kCommandViewSmallIcons));
    const int32_t listWidths[] = {230, 41, 61, 121, 57, 81, 121, 81};
    view.GetLinkList()->SetColumnWidths(listWidths);
    const int32_t queueWidths[] = {300, 150, 70, 70, 50, 60, 60, 60, 110};
    view.GetQueueList()->SetColumnWidths(queueWidths);
    CSplitNode* outer = view.GetSplitter()->GetRoot().GetChildNode(0);
    ASSERT_NE(outer, nullptr);
    // The two shares add up to 100. A size with a fraction is used so that the decimal sign
    // appears in the saved layout.
    outer->SetCellSize(0, 62.5);
    outer->SetCellSize(3, 37.5);
    view.GetSplitter()->RecalcLayout();
    std::string layout;
    // The layout is taken before closing, as the splitter goes away with the view, and serves as
    // the reference for both the setting and the restored view.
    view.GetSplitter()->SaveLayout(layout);
    m_bench.CloseView();

    CPropertyMap& settings = m_bench.m_settings;
    EXPECT_EQ(settings.GetIntValue(kSettingListMode), kLinkListSmallIcons);
    EXPECT_EQ(settings.GetTextValue(kSettingLayoutViews), layout);
    EXPECT_FALSE(settings.GetTextValue(kSettingLinkListColumnsWidth).empty());
    EXPECT_FALSE(settings.GetTextValue(kSettingLinkListColumnsOrder).empty());
    EXPECT_FALSE(settings.GetTextValue(kSettingTransferListColumnsWidth).empty());
    EXPECT_FALSE(settings.GetTextValue(kSettingTransferListColumnsVisible).empty());
    // With the locale's comma the text would hold "62,50(" and this search would fail.
    EXPECT_NE(layout.find("62.50("), std::string::npos) << layout;
    // The queue went to its file.
    EXPECT_GT(fs::file_size(m_bench.QueuePath()), 0u);

    // The second view is built on the same bench settings, so they are its source for the mode,
    // the widths and the layout.
    CDownloaderView& again = m_bench.MakeView();
    EXPECT_EQ(again.GetLinkList()->GetViewMode(), kLinkListSmallIcons);
    int32_t widths[8] = {};
    again.GetLinkList()->GetColumnWidths(widths);
    EXPECT_EQ(widths[0], 230);
    int32_t queue[9] = {};
    again.GetQueueList()->GetColumnWidths(queue);
    EXPECT_EQ(queue[1], 150);
    std::string restored;
    again.GetSplitter()->SaveLayout(restored);
    // Saving the restored layout again must give the same text, so nothing may be lost or rounded
    // on the way through the settings.
    EXPECT_EQ(restored, layout);
    // The locale belongs to the whole process, so it is put back for the tests that run after this
    // one.
    if (locale != nullptr)
        std::setlocale(LC_NUMERIC, "C");
}

TEST(MainViewClose, AQueueFileThatDidNotLoadIsNotWrittenOver) {
    QTemporaryDir folder;
    const std::string path = folder.filePath("broken.tvn").toStdString();
    const std::string garbage = "this is no queue file, but it is the user's";
    WriteFile(path, garbage);
    CPropertyMap settings(true);
    CThroughputSampler sampler(
        8, [] { return int64_t{1}; }, 1);
    // The view gets only a pointer to the manager. The blocks below end the view first and then
    // the document, and the manager is released after both.
    CTransferManager* manager = new CTransferManager();
    {
        CDownloaderDoc document;
        // Opening reports success even for a file that could not be read as a queue. The failure
        // shows only in GetLoadResult, which the next check makes sure of before the close is
        // tried.
        ASSERT_TRUE(document.OnOpenDocument(path));
        ASSERT_NE(document.GetLoadResult(), EQueueFileLoad::kLoaded);
        {
            CDownloaderView view(document, {&settings, &sampler, manager});
            view.OnInitialUpdate();
            // Closing is run by a direct call and is the step that saves the queue, so this is
            // where the user's file would be lost.
            view.OnDestroy();
        }
        // Whatever was saved, the bytes that did not load are still there.
        const bool kept = ReadFile(path) == garbage || ReadFile(path + ".bad") == garbage;
        // Two outcomes are accepted: the file left as it was, or its bytes moved to a ".bad" file
        // beside it. A path that does not exist reads as "" and so cannot count as kept.
        EXPECT_TRUE(kept);
    }
    manager->Release();
}

} // namespace
} // namespace tollaven
