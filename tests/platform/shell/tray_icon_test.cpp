/*
 * Checks the notification area icon: how clicks turn into callback codes, how the tip text is
 * prepared, and how add, modify and delete requests reach the icon. The real Qt icon is used just
 * to show that it declines to work offscreen; the request tests run against a fake that records
 * what it was told. The default tip is shared by the whole process, so tests that set it clear it
 * again before they end.
 */
#include <gtest/gtest.h>

#include <QSystemTrayIcon>
#include <string>
#include <vector>

#include "platform/shell/tray_icon.h"
#include "platform/window/resource_loader.h"
#include "res/resource_ids.h"
#include "tests/platform/window/window_test_support.h"
#include "tests/qt_support/service_fakes.h"
#include "tests/qt_support/ui_driver.h"

namespace tollaven {
namespace {

TEST(TrayIcon, OffscreenThereIsNoNotificationArea) {
    CQtTrayIcon tray(CResourceLoader::Program());
    EXPECT_FALSE(tray.IsAvailable());
    EXPECT_FALSE(tray.Show({1, 2736, 143, kIconProgram, "Tollaven"}));
    tray.Hide(); // harmless without an icon
}

// An activation reason without a code of its own gives 0.
TEST(TrayIcon, ClicksReachTheOwnerAsTheirCallbackCodes) {
    struct SCase {
        QSystemTrayIcon::ActivationReason reason;
        LParam code;
    };
    const SCase cases[] = {{QSystemTrayIcon::DoubleClick, 515},
                           {QSystemTrayIcon::Context, 517},
                           {QSystemTrayIcon::Trigger, 514},
                           {QSystemTrayIcon::MiddleClick, 520},
                           {QSystemTrayIcon::Unknown, 0}};
    for (const SCase& test : cases) {
        EXPECT_EQ(TrayActivationCode(test.reason), test.code) << test.reason;
    }
}

TEST(TrayIcon, TipIsTrimmedAndCutTo127BytesBetweenCharacters) {
    struct SCase {
        std::string tip;
        std::string shown;
    };
    const std::string long200(200, 'x');
    // The first two-byte character takes bytes 126 and 127, counted from 0. A cut after 127 bytes
    // would keep half of it, so the text ends after 126.
    const std::string umlauts = std::string(126, 'a') + "\xC3\xA4\xC3\xA4";
    // 200 characters with a two-byte one across the limit: bytes 126 and 127.
    const std::string across = std::string(126, 'a') + "\xC3\xA9" + std::string(73, 'b');
    // The three-byte character takes bytes 125 to 127; the limit would keep two of them, so the
    // text goes back to 125.
    const std::string euro = std::string(125, 'a') + "\xE2\x82\xAC" + "tail";
    // Four bytes from 124 to 127, three of them within the limit, so the text goes back to 124.
    const std::string emoji = std::string(124, 'a') + "\xF0\x9F\x93\xA5" + "tail";
    // Spaces go before the length is measured, so three leading spaces do not cost three of the
    // 127 bytes. A text of 125 letters and one two-byte character is exactly 127 bytes and stays
    // whole. The empty case gives an empty text because no default tip is set at this point.
    const SCase cases[] = {
        {"  Tollaven 1.4 \t", "Tollaven 1.4"},
        {long200, std::string(127, 'x')},
        {"   " + long200, std::string(127, 'x')},
        {std::string(125, 'a') + "\xC3\xA4", std::string(125, 'a') + "\xC3\xA4"},
        // Cut before the character the limit falls in, never inside it.
        {umlauts, std::string(126, 'a')},
        {across, std::string(126, 'a')},
        {euro, std::string(125, 'a')},
        {emoji, std::string(124, 'a')},
        {"", ""},
    };
    for (const SCase& test : cases) {
        EXPECT_EQ(TrayTipText(test.tip), test.shown) << test.tip;
    }
}

TEST(TrayIcon, AnEmptyTipShowsTheDefaultTip) {
    SetDefaultTrayTip("Tollaven 1.4");
    EXPECT_EQ(TrayTipText(""), "Tollaven 1.4");
    // Trimming comes before the test for emptiness, so a tip of nothing but blanks counts as
    // empty.
    EXPECT_EQ(TrayTipText(" \t "), "Tollaven 1.4");
    EXPECT_EQ(TrayTipText("3 downloads"), "3 downloads");
    // The default tip is cut to the same limit as any other: 300 letters become 127.
    SetDefaultTrayTip(std::string(300, 'd'));
    EXPECT_EQ(TrayTipText(""), std::string(127, 'd'));
    SetDefaultTrayTip("");
}

TEST(TrayIcon, AddModifyDeleteAndADoubleClickReachesTheWindow) {
    CRecordingWindow window;
    CFakeTrayIcon tray;
    SetDefaultTrayTip("Tollaven 1.4");
    const WindowHandle owner = window.GetHandle();
    // The icon's resource id comes before its own id here, while the record that Show takes has
    // them the other way round. The checks below would notice a mix-up.
    ASSERT_TRUE(NotifyTrayIcon(kTrayAdd, owner, 2736, kIconProgram, 143, ""));
    ASSERT_TRUE(NotifyTrayIcon(kTrayModify, owner, 2736, kIconProgram, 143, "2 running"));
    ASSERT_EQ(tray.Shown().size(), 2u);
    EXPECT_EQ(tray.Shown()[0].owner, owner);
    EXPECT_EQ(tray.Shown()[0].callbackMessage, 2736u);
    EXPECT_EQ(tray.Shown()[0].iconId, 143u);
    EXPECT_EQ(tray.Shown()[0].iconResourceId, kIconProgram);
    EXPECT_EQ(TrayTipText(tray.Shown()[0].tip), "Tollaven 1.4");
    EXPECT_EQ(TrayTipText(tray.Shown()[1].tip), "2 running");

    ASSERT_TRUE(tray.Click(kTrayDoubleClick));
    // The click arrives as a window message, so events are processed before the window's messages
    // are read. The message carries the callback number, the icon's id and the click's code: 2736,
    // 143, 515.
    ProcessEvents();
    EXPECT_EQ(window.Messages(), (std::vector<SMessage>{{2736, 143, 515}}));

    ASSERT_TRUE(NotifyTrayIcon(kTrayDelete, owner, 2736, 0, 143, ""));
    EXPECT_EQ(tray.HideCount(), 1);
    // Once the icon is deleted a click has nobody to reach, so it reports false.
    EXPECT_FALSE(tray.Click(kTrayDoubleClick));
    // An operation number outside the known ones is refused.
    EXPECT_FALSE(NotifyTrayIcon(7, owner, 2736, 0, 143, ""));
    SetDefaultTrayTip("");
}

TEST(TrayIcon, WithoutANotificationAreaNothingIsDone) {
    // Built with false, the fake reports no notification area. Even a delete is then refused
    // before it reaches Hide, which is why the count stays at 0.
    CFakeTrayIcon tray(false);
    for (int operation : {kTrayAdd, kTrayModify, kTrayDelete}) {
        EXPECT_FALSE(NotifyTrayIcon(operation, 1, 2736, kIconProgram, 143, "tip")) << operation;
    }
    EXPECT_TRUE(tray.Shown().empty());
    EXPECT_EQ(tray.HideCount(), 0);
}

} // namespace
} // namespace tollaven
