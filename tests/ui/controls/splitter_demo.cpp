// The pane splitter for looking at it for real:
//   scripts/screenshot.sh shot.png -- build/dev/tests/ui/ui_tests --child splitter_demo
// Three panes with captions, as the main view arranges them: the folders on the left, the
// selected item's content and the transfer queue stacked on the right, with bars between them.

#include <QApplication>
#include <QListWidget>
#include <QTimer>

#include "tests/qt_support/child_program.h"
#include "tests/qt_support/ui_driver.h"
#include "ui/controls/pane_splitter_wnd.h"

using namespace tollaven;

namespace {

QListWidget* MakePane(QWidget* parent, const QString& prefix, int rows) {
    auto* pane = new QListWidget(parent);
    for (int i = 1; i <= rows; ++i) {
        pane->addItem(prefix + QString::number(i));
    }
    return pane;
}

} // namespace

TOLLAVEN_CHILD_PROGRAM(splitter_demo) {
    QApplication application(argc, argv);
    ApplyDemoLook(argc, argv);
    CPaneSplitterWnd splitter;
    splitter.setWindowTitle(QStringLiteral("Pane splitter"));
    QWidget* folders = MakePane(&splitter, QStringLiteral("https://site-"), 12);
    QWidget* content = MakePane(&splitter, QStringLiteral("page-"), 30);
    QWidget* queue = MakePane(&splitter, QStringLiteral("transfer "), 8);
    splitter.AddPane(
        MakeVSplit2({MakeCaptionItem("Transfer Folders"), -18}, {MakeWindowItem(folders), 100}),
        30);
    splitter.AddPane(MakeBarItem(), -5);
    splitter.AddPane(MakeVSplit5({MakeCaptionItem("Selected Item Content"), -18},
                                 {MakeWindowItem(content), 65}, {MakeBarItem(), -5},
                                 {MakeCaptionItem("Transfer Queue"), -18},
                                 {MakeWindowItem(queue), 35}),
                     70);
    splitter.LoadLayout("(28.00(100.00),72.00(62.50,37.50))");
    splitter.resize(820, 520);
    splitter.show();
    splitter.RecalcLayout();
    QTimer::singleShot(60000, [] { QCoreApplication::quit(); });
    return application.exec();
}
