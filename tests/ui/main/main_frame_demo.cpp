// The main window and its parts for looking at them for real:
//   scripts/screenshot.sh shot.png -- build/test-asan/tests/ui/ui_tests --child main_frame_demo
//   scripts/screenshot.sh shot.png -- build/test-asan/tests/ui/ui_tests --child address_bar_demo
//   scripts/screenshot.sh shot.png -- build/test-asan/tests/ui/ui_tests --child about_demo
// address_bar_demo: a window with menu 143, toolbar 128 and the address bar on a second
// toolbar, the history filled with a few addresses, and the status bar showing the prompts.
// about_demo: the About box.
// main_frame_demo: the main window itself over a plain view, with an address history.

#include <QApplication>
#include <QLabel>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>

#include "app/downloader_doc.h"
#include "links/history/history_list.h"
#include "platform/window/frame_window.h"
#include "platform/window/resource_loader.h"
#include "res/resource_ids.h"
#include "tests/qt_support/child_program.h"
#include "tests/qt_support/ui_driver.h"
#include "ui/controls/hover_button.h"
#include "ui/main/about_dlg.h"
#include "ui/main/address_bar.h"
#include "ui/main/main_frame.h"
#include "ui/main/plain_frame_view.h"

namespace {

// Never outlives whoever started it by long.
void QuitLater() {
    QTimer::singleShot(60000, [] { QCoreApplication::quit(); });
}

} // namespace

TOLLAVEN_CHILD_PROGRAM(address_bar_demo) {
    using namespace tollaven;
    QApplication application(argc, argv);
    ApplyDemoLook(argc, argv);
    CFrameWindow frame(CResourceLoader::Program());
    frame.setWindowTitle(QStringLiteral("Tollaven 1.4 - KARSENT Software"));
    frame.LoadMenuBar(kMenuMain);
    frame.LoadAccelerators(kAcceleratorMain);
    QToolBar* toolBar = frame.LoadToolBar(kToolBarMain);
    frame.addToolBar(toolBar);
    // Handled here so that the buttons show enabled, as the frame and the view will have them.
    for (QAction* action : toolBar->actions()) {
        const uint32_t id = CommandIdOfAction(action);
        if (id != 0) {
            frame.AddCommandHandler(id, [] {});
        }
    }

    auto* bar = new CAddressBar;
    auto* addressBand = new QToolBar(QStringLiteral("Address"));
    addressBand->addWidget(bar);
    frame.addToolBarBreak();
    frame.addToolBar(addressBand);
    bar->RefillAddressList([](IStringSink& sink) {
        sink.Add("http://www.example.org/downloads/archive/2026/");
        sink.Add("ftp://ftp.example.net/pub/");
        sink.Add("/home/user/Pictures");
    });
    frame.AddCommandHandler(
        kCommandGo, [] {},
        [bar](CCommandState& state) { state.Enable(!bar->GetAddressText().empty()); });
    bar->SetCommandHandler([&frame](uint32_t id) { frame.ExecuteCommand(id); });
    frame.AddBarControl(kCommandGo, bar->GetGoButton());

    auto* view = new QLabel(QStringLiteral("(the main view)"));
    view->setAlignment(Qt::AlignCenter);
    frame.setCentralWidget(view);
    frame.statusBar()->showMessage(
        CResourceLoader::Program().Strings().LoadPrompt(kCommandDownloadSite));
    frame.resize(760, 320);
    frame.move(40, 40);
    frame.show();
    // Without a window manager the window may never become active, so the idle pass would not
    // show the buttons' states.
    frame.UpdateBars();
    QuitLater();
    return QApplication::exec();
}

TOLLAVEN_CHILD_PROGRAM(about_demo) {
    using namespace tollaven;
    QApplication application(argc, argv);
    ApplyDemoLook(argc, argv);
    CAboutDlg dialog;
    dialog.move(40, 40);
    dialog.show();
    QuitLater();
    return QApplication::exec();
}

TOLLAVEN_CHILD_PROGRAM(main_frame_demo) {
    using namespace tollaven;
    QApplication application(argc, argv);
    ApplyDemoLook(argc, argv);
    for (const char* address : {"/home/user/Pictures", "ftp://ftp.example.net/pub/",
                                "http://www.example.org/downloads/archive/2026/"})
        GetHistoryList(kAddressHistoryList)->Add(address, false, 50);
    CDownloaderDoc document;
    CMainFrame frame(document, CPlainFrameView::Make);
    if (!frame.Create())
        return 1;
    frame.statusBar()->showMessage(
        CResourceLoader::Program().Strings().LoadPrompt(kCommandDownloadSite));
    frame.resize(760, 420);
    frame.move(40, 40);
    frame.show();
    frame.UpdateBars();
    QuitLater();
    return QApplication::exec();
}
