#include <gtest/gtest.h>

#include <QSystemTrayIcon>
#include <string>

#include "platform/shell/tray_icon.h"
#include "platform/window/resource_loader.h"
#include "res/resource_ids.h"

namespace tollaven {
namespace {

TEST(TrayIcon, OffscreenThereIsNoNotificationArea) {
    CQtTrayIcon tray(CResourceLoader::Program());
    EXPECT_FALSE(tray.IsAvailable());
    EXPECT_FALSE(tray.Show({1, 2736, 143, kIconProgram, "Tollaven"}));
    tray.Hide(); // harmless without an icon
}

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

TEST(TrayIcon, TipIsTrimmedAndCutTo127Characters) {
    struct SCase {
        std::string tip;
        std::string shown;
    };
    const std::string long200(200, 'x');
    const std::string umlauts = std::string(126, 'a') + "\xC3\xA4\xC3\xA4";
    const SCase cases[] = {
        {"  Tollaven 1.4 \t", "Tollaven 1.4"},
        {long200, std::string(127, 'x')},
        {"   " + long200, std::string(127, 'x')},
        // Cut by characters, never inside one.
        {umlauts, std::string(126, 'a') + "\xC3\xA4"},
        {"", ""},
    };
    for (const SCase& test : cases) {
        EXPECT_EQ(TrayTipText(test.tip), test.shown) << test.tip;
    }
}

} // namespace
} // namespace tollaven
