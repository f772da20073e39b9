// The status bar: its idle text comes back whenever a prompt ends, and the lock indicators show
// their keys' states, blank where the platform does not tell them.

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QStatusTipEvent>
#include <QTest>
#include <optional>
#include <string>

#include "platform/window/frame_window.h"
#include "platform/window/status_bar.h"
#include "res/resource_ids.h"
#include "tests/platform/window/window_test_support.h"

namespace tollaven {
namespace {

const std::vector<uint32_t> kIndicators = {kStringIndicatorCaps, kStringIndicatorNum,
                                           kStringIndicatorScroll};

// A frame with its menus and a status bar made as the program makes it, the lock keys' states
// coming from the test.
class StatusBar : public testing::Test {
protected:
    StatusBar() : frame(TestLoader()) {
        frame.LoadMenuBar(kTestMenu);
        bar = new CStatusBar(&frame);
        frame.setStatusBar(bar);
        const CResourceLoader& program = CResourceLoader::Program();
        bar->SetIdleText(program.LoadString(kStringIdleMessage));
        bar->SetLockKeySource([this] { return lockKeys; });
        bar->SetIndicators(program.Strings(), kIndicators);
        frame.resize(400, 300);
        frame.show();
        QApplication::setActiveWindow(&frame);
        EXPECT_TRUE(QTest::qWaitForWindowActive(&frame));
    }

    std::string IndicatorText(uint32_t id) const {
        const QLabel* pane = bar->FindIndicator(id);
        return pane == nullptr ? "(none)" : pane->text().toStdString();
    }

    CFrameWindow frame;
    CStatusBar* bar;
    std::optional<SLockKeys> lockKeys;
};

TEST_F(StatusBar, TheIdleTextComesBackWhenAMenuItemsPromptEnds) {
    EXPECT_EQ(bar->currentMessage(), QStringLiteral("Ready"));
    // Only an enabled item shows its prompt.
    frame.AddCommandHandler(kCommandDownloadFile, [] {});
    QMenu* download = frame.menuBar()->actions().at(1)->menu();
    ASSERT_NE(download, nullptr);
    download->popup(frame.mapToGlobal(QPoint(10, 10)));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(download));
    // The pointer over the first item shows its prompt; leaving the menu ends it.
    // Down picks the first item, which shows its prompt; the menu's closing ends it.
    QTest::keyClick(download, Qt::Key_Down);
    EXPECT_TRUE(
        WaitFor([&] { return bar->currentMessage() == QStringLiteral("Download one file"); }));
    download->hide();
    EXPECT_TRUE(WaitFor([&] { return bar->currentMessage() == QStringLiteral("Ready"); }))
        << bar->currentMessage().toStdString();

    // A message the program shows for a while also gives way to the idle text when it ends.
    bar->showMessage(QStringLiteral("Saved"));
    QStatusTipEvent ended{QString()};
    QApplication::sendEvent(&frame, &ended);
    EXPECT_EQ(bar->currentMessage(), QStringLiteral("Ready"));
}

TEST_F(StatusBar, IndicatorsShowTheLocksThatAreOnAndStayBlankWhereNothingTells) {
    struct SCase {
        std::optional<SLockKeys> keys;
        std::string caps, num, scroll;
    };
    const SCase cases[] = {
        {std::nullopt, "", "", ""},
        {SLockKeys{}, "", "", ""},
        {SLockKeys{true, false, false}, "CAP", "", ""},
        {SLockKeys{false, true, true}, "", "NUM", "SCRL"},
        {SLockKeys{true, true, true}, "CAP", "NUM", "SCRL"},
    };
    const int width = bar->FindIndicator(kStringIndicatorCaps)->width();
    for (const SCase& test : cases) {
        SCOPED_TRACE(test.caps + " " + test.num + " " + test.scroll);
        lockKeys = test.keys;
        // A key turns a lock: the idle pass after it shows the new state.
        QTest::keyClick(&frame, Qt::Key_CapsLock);
        QCoreApplication::processEvents();
        EXPECT_EQ(IndicatorText(kStringIndicatorCaps), test.caps);
        EXPECT_EQ(IndicatorText(kStringIndicatorNum), test.num);
        EXPECT_EQ(IndicatorText(kStringIndicatorScroll), test.scroll);
        EXPECT_EQ(bar->FindIndicator(kStringIndicatorCaps)->width(), width)
            << "a blank keeps its place";
    }
}

TEST_F(StatusBar, TheDesktopsLockKeysAreNotToldOffscreen) {
    EXPECT_EQ(QueryLockKeys(), std::nullopt);
    bar->SetLockKeySource(QueryLockKeys);
    for (uint32_t id : kIndicators) {
        EXPECT_EQ(IndicatorText(id), "") << id;
    }
}

} // namespace
} // namespace tollaven
