// The main window over its real view: Tab moves between the real link tree, link list and
// transfer queue, and Enter on a local folder hands the view a walk that its project keeps.

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>

#include "app/downloader_doc.h"
#include "core/settings/setting_ids.h"
#include "core/settings/settings_store.h"
#include "links/history/history_list.h"
#include "tests/qt_support/service_fakes.h"
#include "ui/main/address_bar.h"
#include "ui/main/downloader_frame_view.h"
#include "ui/main/main_frame.h"
#include "ui/main/main_view.h"

namespace tollaven {
namespace {

TEST(MainFrameOverTheView, TabMovesBetweenTheRealPanesAndEnterStartsAWalk) {
    GetSettingsStore()->SetInt(kSettingMaxHistorySize, 50);
    QTemporaryDir folder;
    CDownloaderDoc document;
    document.SetPathName(folder.filePath(QStringLiteral("queue.tvn")).toStdString());
    CMainFrame frame(document, CDownloaderFrameView::Make);
    ASSERT_TRUE(frame.Create());
    frame.resize(1000, 700);
    frame.show();
    frame.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&frame));
    IFrameView* view = frame.GetActiveDownloaderView();
    ASSERT_NE(view, nullptr);
    EXPECT_NE(dynamic_cast<CDownloaderView*>(view->GetWidget()), nullptr);

    QWidget* tree = view->GetPane(EViewPaneRole::kLinkTree);
    ASSERT_NE(tree, nullptr);
    tree->setFocus();
    QTest::keyClick(tree, Qt::Key_Tab);
    EXPECT_EQ(frame.GetFocusedPane(), EFramePane::kLinkList);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(frame.GetFocusedPane(), EFramePane::kQueue);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(frame.GetFocusedPane(), EFramePane::kAddressCombo);

    const std::string walked = folder.filePath(QStringLiteral("walked")).toStdString();
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(walked)));
    QComboBox* combo = frame.GetAddressBar()->GetCombo();
    combo->setEditText(QString::fromStdString(walked));
    QTest::keyClick(combo, Qt::Key_Return);
    EXPECT_FALSE(view->IsNewStartUrl(walked));
    EXPECT_EQ(combo->itemText(0).toStdString(), walked);

    // The same address again is refused with the view's own answer.
    CFakeMessageBoxes boxes;
    QTest::keyClick(combo, Qt::Key_Return);
    ASSERT_EQ(boxes.Asked().size(), 1u);
    EXPECT_EQ(boxes.Asked()[0].text, "URL \"" + walked + "\" already in list.");
    EXPECT_TRUE(frame.close());
}

} // namespace
} // namespace tollaven
