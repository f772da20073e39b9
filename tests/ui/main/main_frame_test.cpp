// The main window as made: its bars, the view it asks for, the tray icon and its menu,
// minimise with and without a notification area, the broadcasts of other copies, the
// placement kept at close, and Tab, Shift+Tab, F6 and Shift+F6 between the panes.

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QTest>
#include <QToolBar>
#include <QToolButton>

#include "app/app_instance.h"
#include "core/settings/setting_ids.h"
#include "core/settings/settings_store.h"
#include "links/history/history_list.h"
#include "platform/kernel/registered_message.h"
#include "platform/window/broadcast_receiver.h"
#include "platform/window/modal_stack.h"
#include "platform/window/status_bar.h"
#include "res/resource_ids.h"
#include "tests/qt_support/service_fakes.h"
#include "tests/ui/main/frame_test_support.h"
#include "ui/controls/hover_button.h"
#include "ui/main/address_bar.h"
#include "ui/options/options_dlg.h"

namespace tollaven {
namespace {

using testing::CTestFrame;

// Drives a complete CMainFrame with commands, window messages and key presses, and reads the
// outcome from its widgets, the settings store and the records of CTestFrame. The fixture makes a
// new frame for each test, but the address history and the settings are reached through global
// functions, so SetUp prepares them before Create. PaneCycleKeys runs the same fixture over a
// table of focus moves. The tray test at the end stands outside the fixture, because its fake tray
// icon is set up before the frame is created.
class MainFrameTest : public ::testing::Test {
protected:
    void SetUp() override {
        // BroadcastsRefillTheHistoryAndShowTheWindow counts exactly two addresses, so nothing from
        // an earlier test may remain in this list.
        GetHistoryList(kAddressHistoryList)->ParseFile("", kAddressHistoryAttribute);
        GetSettingsStore()->SetInt(kSettingMaxHistorySize, 50);
        // A fatal failure in SetUp makes the test framework skip the test body, so the tests can
        // rely on a created frame.
        ASSERT_TRUE(m_test.Frame().Create());
    }
    CMainFrame& Frame() { return m_test.Frame(); }

    CTestFrame m_test;
};

TEST_F(MainFrameTest, MadeWithTitleMenusBarsAndTheView) {
    EXPECT_EQ(Frame().windowTitle(), QStringLiteral("Tollaven 1.4 - KARSENT Software"));
    EXPECT_FALSE(Frame().menuBar()->actions().isEmpty());
    ASSERT_NE(Frame().GetMainToolBar(), nullptr);
    ASSERT_NE(Frame().GetAddressToolBar(), nullptr);
    EXPECT_EQ(Frame().centralWidget(), m_test.View().GetWidget());
    // Exactly one: a second initial update would fail here as well as a lost one.
    EXPECT_EQ(m_test.View().InitialUpdates(), 1);
    for (const uint32_t id : {kStringIndicatorCaps, kStringIndicatorNum, kStringIndicatorScroll}) {
        EXPECT_NE(Frame().GetFrameStatusBar()->FindIndicator(id), nullptr) << id;
    }
    // The view-list button runs its command on a click and offers the modes from its arrow.
    QAction* viewList = Frame().Actions().FindAction(kCommandViewList);
    // widgetForAction gives the widget the toolbar made for the action, and the cast yields null
    // if that is not a tool button.
    auto* button = qobject_cast<QToolButton*>(Frame().GetMainToolBar()->widgetForAction(viewList));
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->popupMode(), QToolButton::MenuButtonPopup);
    ASSERT_NE(button->menu(), nullptr);
    // At least the six view modes; further entries are allowed.
    EXPECT_GE(button->menu()->actions().size(), 6);
}

TEST_F(MainFrameTest, TheFramesCommandsAreEnabledAndGoFollowsTheAddress) {
    for (const uint32_t id :
         {kCommandDownloadFile, kCommandDownloadPage, kCommandDownloadSite, kCommandSettings,
          kCommandVisitWebsite, kCommandRequestSupport, kCommandDisplayMainWindow, kCommandShellBar,
          kCommandNextPane, kCommandPrevPane, kCommandFocusAddress}) {
        EXPECT_TRUE(Frame().QueryCommandState(id).IsEnabled()) << id;
    }
    QComboBox* combo = Frame().GetAddressBar()->GetCombo();
    // Blanks alone do not count as an address. The command's state is asked for anew after each
    // change, with no event processing in between.
    combo->setEditText(QStringLiteral("   "));
    EXPECT_FALSE(Frame().QueryCommandState(kCommandGo).IsEnabled());
    combo->setEditText(QStringLiteral("http://127.0.0.1/"));
    EXPECT_TRUE(Frame().QueryCommandState(kCommandGo).IsEnabled());
}

TEST_F(MainFrameTest, ShellBarShowsAndHidesTheAddressBar) {
    // Needed because a child widget of a hidden window reports isVisible() as false, whatever its
    // own state.
    Frame().show();
    EXPECT_EQ(Frame().QueryCommandState(kCommandShellBar).GetCheck(), 1);
    EXPECT_TRUE(Frame().ExecuteCommand(kCommandShellBar));
    EXPECT_FALSE(Frame().GetAddressToolBar()->isVisible());
    EXPECT_EQ(Frame().QueryCommandState(kCommandShellBar).GetCheck(), 0);
    // The same command is a toggle: the first run took the check from 1 to 0, this one brings the
    // bar back.
    EXPECT_TRUE(Frame().ExecuteCommand(kCommandShellBar));
    EXPECT_TRUE(Frame().GetAddressToolBar()->isVisible());
}

TEST_F(MainFrameTest, SupportMailAndWebPageGoToTheDesktop) {
    // The order of the two commands matters: the mail address is read from the first place in
    // Opened().
    EXPECT_TRUE(Frame().ExecuteCommand(kCommandRequestSupport));
    EXPECT_TRUE(Frame().ExecuteCommand(kCommandVisitWebsite));
    ASSERT_EQ(m_test.Opened().size(), 2u);
    const std::string& mail = m_test.Opened()[0];
    // Searching backwards from position 0 can only match at the very start, so this is a "begins
    // with" test.
    EXPECT_EQ(mail.rfind("mailto:", 0), 0u);
    // The blanks of the subject "Tollaven 1.4 feedback" have to arrive as %20; the next check
    // extends this to the whole address, body included.
    EXPECT_NE(mail.find("?subject=Tollaven%201.4%20feedback&body="), std::string::npos);
    EXPECT_EQ(mail.find(' '), std::string::npos);
}

TEST_F(MainFrameTest, TrayDoubleClickShowsAndRightClickOffersTheTrayMenu) {
    Frame().hide();
    // The message carries the icon's id first and the mouse event second. The result is checked
    // straight after SendMessage, with no waiting.
    SendMessage(Frame().GetHandle(), kTrayCallbackMessage, kTrayIconId, kTrayDoubleClick);
    EXPECT_TRUE(Frame().isVisible());
    // Another icon's clicks are not this one's.
    SendMessage(Frame().GetHandle(), kTrayCallbackMessage, kTrayIconId + 1, kTrayContextMenu);
    EXPECT_EQ(m_test.MenusShown(), 0u);
    SendMessage(Frame().GetHandle(), kTrayCallbackMessage, kTrayIconId, kTrayContextMenu);
    ASSERT_EQ(m_test.MenusShown(), 1u);
    // The null check comes first because the command id is read from this action. The default
    // entry has to be the one that shows the main window, matching what the double click does.
    ASSERT_NE(m_test.DefaultActions()[0], nullptr);
    EXPECT_EQ(CommandIdOfAction(m_test.DefaultActions()[0]), kCommandDisplayMainWindow);
}

TEST_F(MainFrameTest, MinimiseWithoutATrayMinimisesAndStaysReachable) {
    // Offscreen there is no notification area: the window minimises as any window does.
    Frame().show();
    Frame().HideToTray();
    // Qt still reports a minimised window as visible, so the two checks together tell minimised
    // from hidden.
    EXPECT_TRUE(Frame().isVisible());
    EXPECT_TRUE(Frame().isMinimized());
    Frame().ShowFromTray();
    EXPECT_FALSE(Frame().isMinimized());
}

TEST_F(MainFrameTest, BroadcastsRefillTheHistoryAndShowTheWindow) {
    // The number is obtained by registering the name, so sender and receiver agree on it only by
    // using the same name.
    const uint32_t broadcast = RegisterWindowMessage(kBroadcastMessageName);
    // The later addition comes out on top: "second" is added first and "first" after it, so the
    // combo has to show "first".
    GetHistoryList(kAddressHistoryList)->Add("http://127.0.0.1/second/", false, 50);
    GetHistoryList(kAddressHistoryList)->Add("http://127.0.0.1/first/", false, 50);
    SendMessage(Frame().GetHandle(), broadcast, kBroadcastHistorySaved, 0);
    QComboBox* combo = Frame().GetAddressBar()->GetCombo();
    ASSERT_EQ(combo->count(), 2);
    EXPECT_EQ(combo->currentText(), QStringLiteral("http://127.0.0.1/first/"));

    Frame().hide();
    SendMessage(Frame().GetHandle(), broadcast, kBroadcastShowWindow, 0);
    EXPECT_TRUE(Frame().isVisible());
    EXPECT_EQ(SendMessage(Frame().GetHandle(), kSettingsAppliedMessage, 0, 0), 0);
}

TEST_F(MainFrameTest, ClosingKeepsThePlacementAndLetsTheViewSave) {
    // Overwritten beforehand, so that the size found below can only come from this close.
    GetSettingsStore()->SetText(kSettingLayoutMainFrame, "");
    Frame().setGeometry(30, 40, 500, 300);
    Frame().show();
    EXPECT_TRUE(Frame().close());
    EXPECT_EQ(m_test.View().Destroyed(), 1);
    const std::string placement = GetSettingsStore()->GetTextValue(kSettingLayoutMainFrame);
    // The saved text is x:y:width:height and one more number. Only the part from the width onwards
    // is compared, so the position may differ from the 30, 40 asked for.
    EXPECT_NE(placement.find(":500:300:0"), std::string::npos) << placement;
}

TEST_F(MainFrameTest, RestoredPlacementIsTheSavedOne) {
    GetSettingsStore()->SetText(kSettingLayoutMainFrame, "20:30:640:400:0");
    // Restoring also shows the window: the test never calls show() itself. From "20:30:640:400:0"
    // the third and fourth numbers become the 640 by 400 checked below.
    Frame().RestoreWindowPlacement();
    EXPECT_TRUE(Frame().isVisible());
    EXPECT_EQ(Frame().geometry().size(), QSize(640, 400));
}

// One focus move: start in one pane, press the key, end in the other. The name becomes part of the
// test's name, so it has to be unique and made of letters and digits.
struct SPaneCase {
    const char* name;
    EFramePane from;
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    EFramePane to;
};

// MainFrameTest already is a test fixture, so only the parameter interface is added; SetUp and the
// created frame are inherited.
class PaneCycleKeys : public MainFrameTest, public ::testing::WithParamInterface<SPaneCase> {};

// Finds the widget that takes the focus for a pane. The three view panes come from the view, the
// rest from the address bar; any value not listed, kAddressCombo included, gives the combo's line
// edit, which exists only while the combo is editable.
QWidget* PaneWidget(CMainFrame& frame, EFramePane pane) {
    IFrameView* view = frame.GetActiveDownloaderView();
    switch (pane) {
    case EFramePane::kLinkTree:
        return view->GetPane(EViewPaneRole::kLinkTree);
    case EFramePane::kLinkList:
        return view->GetPane(EViewPaneRole::kLinkList);
    case EFramePane::kQueue:
        return view->GetPane(EViewPaneRole::kQueue);
    case EFramePane::kGoButton:
        return frame.GetAddressBar()->GetGoButton();
    default:
        return frame.GetAddressBar()->GetCombo()->lineEdit();
    }
}

TEST_P(PaneCycleKeys, MovesTheFocus) {
    const SPaneCase& row = GetParam();
    Frame().show();
    Frame().activateWindow();
    // A widget gets the keyboard focus only in an active window, so setFocus() before this point
    // might not take effect.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&Frame()));
    QWidget* from = PaneWidget(Frame(), row.from);
    from->setFocus();
    // Confirms the starting pane, so that a focus that never arrived is not mistaken for a key
    // that did not work.
    ASSERT_EQ(Frame().GetFocusedPane(), row.from);
    QTest::keyClick(from, row.key, row.modifiers);
    EXPECT_EQ(Frame().GetFocusedPane(), row.to);
}

const Qt::KeyboardModifiers kNone = Qt::NoModifier;
// Goes with Key_Backtab in the table, since Qt reports Shift+Tab as that key with Shift still
// held.
const Qt::KeyboardModifiers kShift = Qt::ShiftModifier;

// Both keys walk one ring: tree, list, queue, address and back to the tree, with Shift reversing
// it. TabAddress and BacktabTree cover the wrap at either end; F6 is sampled with two moves in
// each direction.
INSTANTIATE_TEST_SUITE_P(
    Frame, PaneCycleKeys,
    ::testing::Values(
        SPaneCase{"TabTree", EFramePane::kLinkTree, Qt::Key_Tab, kNone, EFramePane::kLinkList},
        SPaneCase{"TabList", EFramePane::kLinkList, Qt::Key_Tab, kNone, EFramePane::kQueue},
        SPaneCase{"TabQueue", EFramePane::kQueue, Qt::Key_Tab, kNone, EFramePane::kAddressCombo},
        SPaneCase{"TabAddress", EFramePane::kAddressCombo, Qt::Key_Tab, kNone,
                  EFramePane::kLinkTree},
        SPaneCase{"BacktabTree", EFramePane::kLinkTree, Qt::Key_Backtab, kShift,
                  EFramePane::kAddressCombo},
        SPaneCase{"BacktabList", EFramePane::kLinkList, Qt::Key_Backtab, kShift,
                  EFramePane::kLinkTree},
        SPaneCase{"BacktabQueue", EFramePane::kQueue, Qt::Key_Backtab, kShift,
                  EFramePane::kLinkList},
        SPaneCase{"BacktabAddress", EFramePane::kAddressCombo, Qt::Key_Backtab, kShift,
                  EFramePane::kQueue},
        SPaneCase{"F6Tree", EFramePane::kLinkTree, Qt::Key_F6, kNone, EFramePane::kLinkList},
        SPaneCase{"F6Queue", EFramePane::kQueue, Qt::Key_F6, kNone, EFramePane::kAddressCombo},
        SPaneCase{"ShiftF6List", EFramePane::kLinkList, Qt::Key_F6, kShift, EFramePane::kLinkTree},
        SPaneCase{"ShiftF6Address", EFramePane::kAddressCombo, Qt::Key_F6, kShift,
                  EFramePane::kQueue}),
    [](const ::testing::TestParamInfo<SPaneCase>& info) { return info.param.name; });

} // namespace
} // namespace tollaven

namespace tollaven {
namespace {

TEST(MainFrameTray, MinimiseHidesIntoTheTrayUnlessADialogIsOpen) {
    // Made before the frame, so that Create() puts its icon here; the single entry in Shown()
    // confirms it.
    CFakeTrayIcon tray(true);
    testing::CTestFrame test;
    ASSERT_TRUE(test.Frame().Create());
    ASSERT_EQ(tray.Shown().size(), 1u);
    EXPECT_EQ(tray.Shown()[0].iconResourceId, kIconProgram);
    EXPECT_EQ(tray.Shown()[0].callbackMessage, kTrayCallbackMessage);
    EXPECT_EQ(TrayTipText(tray.Shown()[0].tip), "Tollaven");

    CMainFrame& frame = test.Frame();
    frame.show();
    frame.showMinimized();
    // Hiding follows the minimise through the event loop, so the test waits for it.
    EXPECT_TRUE(QTest::qWaitFor([&] { return frame.isHidden(); }, 5000));
    // The minimised state has to be cleared as well, so that the double click brings back a normal
    // window.
    EXPECT_FALSE(frame.isMinimized());
    ASSERT_TRUE(tray.Click(kTrayDoubleClick));
    EXPECT_TRUE(QTest::qWaitFor([&] { return frame.isVisible(); }, 5000));

    // With a dialog open a minimise does nothing.
    QWidget dialog;
    // Only enters the widget in the stack of open dialogs; it is never shown and no modal loop
    // runs.
    PushModalDialog(&dialog);
    frame.showMinimized();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !frame.isMinimized(); }, 5000));
    EXPECT_TRUE(frame.isVisible());
    // The direct call is held back in the same way as the minimise before it.
    frame.HideToTray();
    EXPECT_TRUE(frame.isVisible());
    // Taken off before the frame is closed and before the local widget is destroyed, so the stack
    // keeps no pointer to it.
    PopModalDialog(&dialog);

    EXPECT_TRUE(frame.close());
    // Closing the frame also takes its icon out of the tray.
    EXPECT_FALSE(tray.IsVisible());
}

} // namespace
} // namespace tollaven
