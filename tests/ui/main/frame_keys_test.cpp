// The main window's keys reach their commands wherever the focus is in it. Tab and Shift+Tab
// are keys of the window, not focus moves: Qt documents no promise that a window shortcut on
// Tab wins over focus navigation, so this pins it for an edit field and a tree.

#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <QTreeView>
#include <QVBoxLayout>
#include <vector>

#include "platform/window/frame_window.h"
#include "platform/window/resource_loader.h"
#include "res/resource_ids.h"

namespace tollaven {
namespace {

TEST(FrameKeys, TabAndShiftTabRunTheirCommandsInsteadOfMovingTheFocus) {
    CFrameWindow frame(CResourceLoader::Program());
    ASSERT_TRUE(frame.LoadAccelerators(kAcceleratorMain));
    std::vector<uint32_t> ran;
    for (const uint32_t id : {kCommandNextPane, kCommandPrevPane, kCommandFocusAddress}) {
        frame.AddCommandHandler(id, [&ran, id] { ran.push_back(id); });
    }
    auto* central = new QWidget;
    auto* layout = new QVBoxLayout(central);
    auto* edit = new QLineEdit;
    auto* tree = new QTreeView;
    layout->addWidget(edit);
    layout->addWidget(tree);
    frame.setCentralWidget(central);
    frame.show();
    frame.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&frame));

    for (QWidget* focused : {static_cast<QWidget*>(edit), static_cast<QWidget*>(tree)}) {
        SCOPED_TRACE(focused->metaObject()->className());
        ran.clear();
        focused->setFocus();
        QTest::keyClick(focused, Qt::Key_Tab);
        QTest::keyClick(focused, Qt::Key_Backtab, Qt::ShiftModifier);
        QTest::keyClick(focused, Qt::Key_A, Qt::AltModifier);
        EXPECT_EQ(
            ran, (std::vector<uint32_t>{kCommandNextPane, kCommandPrevPane, kCommandFocusAddress}));
        EXPECT_EQ(QApplication::focusWidget(), focused);
    }
}

// No help file is installed, and nothing handles its command, so the frame shows it disabled.
TEST(FrameKeys, HelpTopicsIsDisabled) {
    CFrameWindow frame(CResourceLoader::Program());
    ASSERT_TRUE(frame.LoadMenuBar(kMenuMain));
    EXPECT_FALSE(frame.QueryCommandState(kCommandHelpFinder).IsEnabled());
}

} // namespace
} // namespace tollaven
