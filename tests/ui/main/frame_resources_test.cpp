// The main window's resources as the frame will load them: menu 143 with its popups and the
// texts the commands are known by, the tray menu, the twenty keys, and the toolbar's buttons
// cut from the drawn strip.

#include <gtest/gtest.h>

#include <QAction>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMenu>
#include <QMenuBar>
#include <QToolBar>
#include <map>
#include <set>

#include "platform/window/command_actions.h"
#include "platform/window/frame_window.h"
#include "platform/window/menu_search.h"
#include "platform/window/resource_loader.h"
#include "res/resource_ids.h"

namespace tollaven {
namespace {

// Checks the program's embedded resources by loading them and comparing the result with values
// written out here. Each test builds its own CFrameWindow over the shared loader from Program(),
// loads the menu, tray menu, keys or toolbar, and walks the resulting QActions. CommandIdOfAction
// ties an action back to its command number, and the small collectors below turn menus into maps
// or lists that can be compared. Loading has to succeed before anything is read, so those steps
// are ASSERTs that end the test at once.
const CResourceLoader& Program() {
    return CResourceLoader::Program();
}

// Every command item of the menu and its submenus, by id.
void CollectItems(const QMenu& menu, std::map<uint32_t, QString>& items) {
    // The recursion flattens the tree: an item's depth and the titles of the submenus are lost.
    // Actions with id 0 are left out, and a command that appears twice keeps the text met last,
    // because the map entry is overwritten.
    for (QAction* action : menu.actions()) {
        if (action->menu() != nullptr) {
            CollectItems(*action->menu(), items);
        } else if (const uint32_t id = CommandIdOfAction(action); id != 0) {
            items[id] = action->text();
        }
    }
}

// One level only, in menu order. Unlike CollectItems it drops nothing, so a separator or a submenu
// also takes a place in the list, and comparing the whole list catches additional entries as well
// as wrong order.
std::vector<uint32_t> CommandsOf(const QMenu& menu) {
    std::vector<uint32_t> ids;
    for (QAction* action : menu.actions()) {
        ids.push_back(CommandIdOfAction(action));
    }
    return ids;
}

TEST(MainFrameResources, MainMenuHasTheCommandsUnderTheirTexts) {
    CFrameWindow frame(Program());
    ASSERT_TRUE(frame.LoadMenuBar(kMenuMain));
    // One map gathers the items of all popups, so the test does not depend on which popup holds a
    // command.
    std::map<uint32_t, QString> items;
    for (QAction* popup : frame.menuBar()->actions()) {
        // Fatal because the popup's menu is dereferenced on the next line.
        ASSERT_NE(popup->menu(), nullptr) << popup->text().toStdString();
        CollectItems(*popup->menu(), items);
    }
    // The texts are compared character by character: the ampersand that marks the mnemonic, the
    // tab before the key name, and even the blank before the tab in "&Get File Information
    // \tCtrl+I" are part of the value.
    const std::map<uint32_t, QString> expected = {
        {kCommandFileOpen, QStringLiteral("&Open Queue\tCtrl+O")},
        {kCommandShellBar, QStringLiteral("S&hell bar")},
        {kCommandSettings, QStringLiteral("S&ettings...\tAlt+F7")},
        {kCommandDownloadFile, QStringLiteral("Download File...\tCtrl+&1")},
        {kCommandDownloadPage, QStringLiteral("Download Page...\tCtrl+&2")},
        {kCommandDownloadSite, QStringLiteral("Download Site...\tCtrl+&3")},
        {kCommandVisitWebsite, QStringLiteral("Tollaven on the Web...")},
        {kCommandRequestSupport, QStringLiteral("&Request for support")},
        {kCommandDelete, QStringLiteral("D&elete")},
        {kCommandDownload, QStringLiteral("&Download\tCtrl+D")},
        {kCommandGetFileInfo, QStringLiteral("&Get File Information \tCtrl+I")},
        {kCommandStop, QStringLiteral("&Stop")},
        {kCommandRefresh, QStringLiteral("&Refresh")},
        {kCommandProperties, QStringLiteral("&Properties\tAlt+Enter")},
        {kCommandSaveTo, QStringLiteral("S&ave to...\tAlt+S")},
        {kCommandOpenItem, QStringLiteral("&Open...\tAlt+O")},
        {kCommandOpenContainingFolder, QStringLiteral("Open Containing Folder...")},
        {kCommandHideRepeatingLinks, QStringLiteral("Hide &Repeating Links\tCtrl+R")},
        {kCommandZoomIn, QStringLiteral("Zoom &IN\t+")},
        {kCommandZoomOut, QStringLiteral("Zoom &OUT\t-")},
        {kCommandFullSize, QStringLiteral("F&ull Size\t/")},
        {kCommandFitImage, QStringLiteral("Fi&t Image to Bounds\tCtrl + *")},
        {kCommandAutoFitImage, QStringLiteral("&Auto fit Image\t*")},
    };
    // The check runs from the expected table to the menu, so a command in the menu that the table
    // lacks does not fail the test. The ASSERT comes first because at() throws on an absent id.
    for (const auto& [id, text] : expected) {
        ASSERT_TRUE(items.contains(id)) << FindCommandName(id);
        EXPECT_EQ(items.at(id), text) << FindCommandName(id);
    }
    // For these three only presence is checked; their texts may change without failing here.
    EXPECT_TRUE(items.contains(kCommandHelpFinder));
    EXPECT_TRUE(items.contains(kCommandAppAbout));
    EXPECT_TRUE(items.contains(kCommandAppExit));
}

// The toolbar's drop-down and the panes' context menus find their popups by text.
TEST(MainFrameResources, PopupsTheViewsAndToolbarLookFor) {
    CFrameWindow frame(Program());
    ASSERT_TRUE(frame.LoadMenuBar(kMenuMain));
    QMenu* view = FindSubMenuByText(*frame.menuBar(), "view");
    ASSERT_NE(view, nullptr);
    // Searched inside the popup just found, not from the menu bar, so the list has to sit directly
    // under that popup's search.
    QMenu* viewList = FindSubMenuByText(*view, "view list");
    ASSERT_NE(viewList, nullptr);
    // The whole list is compared, so these six have to be the only entries, in this order.
    EXPECT_EQ(CommandsOf(*viewList),
              (std::vector<uint32_t>{kCommandViewLargeIcons, kCommandViewSmallIcons,
                                     kCommandViewListMode, kCommandViewDetails,
                                     kCommandViewThumbnails, kCommandViewThumbDetails}));
    QMenu* item = FindSubMenuByText(*frame.menuBar(), "item");
    ASSERT_NE(item, nullptr);
    // Only the first entry is fixed; the rest of this popup is left open.
    EXPECT_EQ(CommandsOf(*item).front(), kCommandDownload);
    QMenu* image = FindSubMenuByText(*frame.menuBar(), "image");
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(CommandsOf(*image),
              (std::vector<uint32_t>{kCommandZoomIn, kCommandZoomOut, kCommandFullSize,
                                     kCommandFitImage, kCommandAutoFitImage}));
}

TEST(MainFrameResources, TrayMenuAndTip) {
    CFrameWindow frame(Program());
    // The popup is built with the frame's own action table, the same one the accelerator test
    // looks commands up in.
    QMenu* tray = Program().LoadPopupMenu(kMenuTray, 0, &frame, frame.Actions());
    ASSERT_NE(tray, nullptr);
    const QList<QAction*> actions = tray->actions();
    // Guards the front() calls below, which need at least one action.
    ASSERT_FALSE(actions.isEmpty());
    EXPECT_EQ(CommandIdOfAction(actions.front()), kCommandDisplayMainWindow);
    EXPECT_EQ(actions.front()->text(), QStringLiteral("Display &Main Window"));
    std::map<uint32_t, QString> items;
    CollectItems(*tray, items);
    // operator[] adds an empty text when the command is absent, so a lost item shows up as a
    // failed comparison instead of an exception.
    EXPECT_EQ(items[kCommandAppAbout], QStringLiteral("&About..."));
    EXPECT_EQ(Program().Strings().LoadPrompt(kStringDocument), QStringLiteral("Tollaven"));
}

TEST(MainFrameResources, EveryKeyParsesAndReachesItsCommand) {
    struct SCase {
        uint32_t id;
        QKeySequence key;
    };
    // Twenty rows, one per key. The table is used twice: its length is held against the raw
    // resource, then each row is looked up in a loaded frame.
    const SCase cases[] = {
        {kCommandDownloadFile, QKeySequence(Qt::CTRL | Qt::Key_1)},
        {kCommandDownloadPage, QKeySequence(Qt::CTRL | Qt::Key_2)},
        {kCommandDownloadSite, QKeySequence(Qt::CTRL | Qt::Key_3)},
        {kCommandDownload, QKeySequence(Qt::CTRL | Qt::Key_D)},
        {kCommandGetFileInfo, QKeySequence(Qt::CTRL | Qt::Key_I)},
        {kCommandFileOpen, QKeySequence(Qt::CTRL | Qt::Key_O)},
        {kCommandAppExit, QKeySequence(Qt::CTRL | Qt::Key_Q)},
        {kCommandHideRepeatingLinks, QKeySequence(Qt::CTRL | Qt::Key_R)},
        {kCommandFileSave, QKeySequence(Qt::CTRL | Qt::Key_S)},
        {kCommandFileSaveAs, QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S)},
        {kCommandFocusAddress, QKeySequence(Qt::ALT | Qt::Key_A)},
        {kCommandGo, QKeySequence(Qt::ALT | Qt::Key_G)},
        {kCommandOpenItem, QKeySequence(Qt::ALT | Qt::Key_O)},
        {kCommandSaveTo, QKeySequence(Qt::ALT | Qt::Key_S)},
        {kCommandSettings, QKeySequence(Qt::ALT | Qt::Key_F7)},
        {kCommandProperties, QKeySequence(Qt::ALT | Qt::Key_Return)},
        {kCommandNextWindowPane, QKeySequence(Qt::Key_F6)},
        {kCommandPrevWindowPane, QKeySequence(Qt::SHIFT | Qt::Key_F6)},
        {kCommandNextPane, QKeySequence(Qt::Key_Tab)},
        {kCommandPrevPane, QKeySequence(Qt::SHIFT | Qt::Key_Backtab)}, // as Qt reports it
    };
    // Every entry of the table is one of the above, with a key Qt reads.
    const std::span<const unsigned char> bytes =
        Program().Resources().Find(EResourceType::kAccelerator, kAcceleratorMain);
    // The accelerator resource is JSON text: an object whose "keys" array has one object per key.
    // Text that does not parse, or that has no such array, gives an empty array, and the count
    // below then fails with 0 against 20.
    const QJsonArray keys =
        QJsonDocument::fromJson(QByteArray(reinterpret_cast<const char*>(bytes.data()),
                                           static_cast<qsizetype>(bytes.size())))
            .object()
            .value("keys")
            .toArray();
    EXPECT_EQ(keys.size(), static_cast<qsizetype>(std::size(cases)));
    // Reads the raw entries, so a bad key text is reported by itself. An entry without "key"
    // yields an empty string, hence an empty sequence, and fails too.
    for (const QJsonValue& entry : keys) {
        const QString text = entry.toObject().value("key").toString();
        EXPECT_FALSE(QKeySequence::fromString(text, QKeySequence::PortableText).isEmpty())
            << text.toStdString();
    }

    CFrameWindow frame(Program());
    // The second half goes through the frame's own loading, which has to put each key on the
    // action of its command.
    ASSERT_TRUE(frame.LoadAccelerators(kAcceleratorMain));
    std::set<uint32_t> ids;
    for (const SCase& test : cases) {
        SCOPED_TRACE(FindCommandName(test.id));
        ids.insert(test.id);
        QAction* action = frame.Actions().FindAction(test.id);
        ASSERT_NE(action, nullptr);
        // An action can carry several shortcuts, so the key only has to be among them.
        EXPECT_TRUE(action->shortcuts().contains(test.key)) << test.key.toString().toStdString();
        // With this context the key works while its window is active, whichever child has the
        // focus.
        EXPECT_EQ(action->shortcutContext(), Qt::WindowShortcut);
    }
    // The set drops duplicates, so it reaches 20 only if no command stands in the table twice.
    EXPECT_EQ(ids.size(), std::size(cases)) << "one command per key";
}

TEST(MainFrameResources, ToolbarButtonsInOrderWithTheirOwnPictures) {
    CFrameWindow frame(Program());
    QToolBar* bar = frame.LoadToolBar(kToolBarMain);
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->iconSize(), QSize(20, 20));
    std::vector<uint32_t> layout;
    std::vector<QImage> pictures;
    for (QAction* action : bar->actions()) {
        // A separator is written as 0, so the comparison below covers the gaps between the buttons
        // as well as their order.
        layout.push_back(action->isSeparator() ? 0 : CommandIdOfAction(action));
        if (!action->isSeparator()) {
            // Asked for at the toolbar's icon size. QIcon may hand back a smaller pixmap but does
            // not enlarge one, which is why the size is asserted below.
            pictures.push_back(action->icon().pixmap(20, 20).toImage());
        }
    }
    EXPECT_EQ(layout, (std::vector<uint32_t>{
                          kCommandDownloadFile, 0, kCommandDownloadPage, 0, kCommandDownloadSite, 0,
                          kCommandDownload, kCommandStop, kCommandStopAll, kCommandDelete,
                          kCommandProperties, 0, kCommandViewList, 0, kCommandSettings}));
    // The layout has 15 places: 5 separators and 10 buttons, and only buttons add a picture.
    ASSERT_EQ(pictures.size(), 10u);
    for (size_t index = 0; index < pictures.size(); ++index) {
        SCOPED_TRACE(index);
        ASSERT_EQ(pictures[index].size(), QSize(20, 20));
        // The magenta background is see-through, and no two buttons look alike.
        EXPECT_EQ(pictures[index].pixelColor(0, 0).alpha(), 0);
        // Comparing with earlier pictures only visits each pair once: 0 + 1 + ... + 9 = 45
        // comparisons for ten buttons.
        for (size_t other = 0; other < index; ++other) {
            EXPECT_NE(pictures[index], pictures[other]) << other;
        }
    }
}

} // namespace
} // namespace tollaven
