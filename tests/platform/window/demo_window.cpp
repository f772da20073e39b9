// A window built from resources, for looking at the layer for real:
//   scripts/screenshot.sh shot.png -- build/test-asan/tests/platform/window/platform_window_tests
//       --child demo_window

#include <QDialog>
#include <QTimer>

#include "platform/window/application.h"
#include "platform/window/frame_window.h"
#include "platform/window/status_bar.h"
#include "res/resource_ids.h"
#include "tests/platform/window/window_test_support.h"
#include "tests/qt_support/child_program.h"
#include "tests/qt_support/ui_driver.h"
#include "ui_test_dialog.h"

namespace tollaven {
namespace {

// Puts up one frame window filled from the test resources and the program's own, with a form, a
// status bar and a one-minute limit. The child program below hands its arguments to the
// application object. InitInstance builds the window and keeps it in m_frame, and ExitInstance
// takes it down.
class CDemoApp : public CApplication {
protected:
    bool InitInstance() override {
        ApplyTestLook();
        m_frame = std::make_unique<CFrameWindow>(TestLoader());
        CFrameWindow& frame = *m_frame;
        frame.setWindowTitle(TestLoader().LoadString(901));
        frame.setWindowIcon(CResourceLoader::Program().LoadIcon(kIconProgram));
        frame.LoadMenuBar(kTestMenu);
        frame.LoadAccelerators(kTestAccelerators);
        frame.LoadToolBar(kTestToolBar);
        frame.AddCommandHandler(kCommandDownloadFile, [] {});
        frame.AddCommandHandler(kCommandDownloadSite, [] {});
        auto* form = new QDialog(&frame);
        // Holds only pointers to the widgets, which belong to the form, so it may go out of scope
        // when this method returns.
        Ui::TestDialog ui;
        ui.setupUi(form);
        // A QDialog is a window of its own even with a parent. Plain widget flags make it a child
        // that can sit inside the frame.
        form->setWindowFlags(Qt::Widget);
        ui.address->setText(QStringLiteral("https://www.example.org/"));
        frame.setCentralWidget(form);
        const CResourceLoader& program = CResourceLoader::Program();
        auto* statusBar = new CStatusBar(&frame);
        frame.setStatusBar(statusBar);
        statusBar->SetIdleText(program.LoadString(kStringIdleMessage));
        statusBar->SetIndicators(
            program.Strings(), {kStringIndicatorCaps, kStringIndicatorNum, kStringIndicatorScroll});
        frame.resize(420, 220);
        frame.show();
        // Never outlives whoever started it by long.
        QTimer::singleShot(60000, [] { QCoreApplication::quit(); });
        return true;
    }
    int ExitInstance() override {
        // The window goes before the base class's exit work, not later with the member.
        m_frame.reset();
        return CApplication::ExitInstance();
    }

private:
    std::unique_ptr<CFrameWindow> m_frame;
};

} // namespace
} // namespace tollaven

TOLLAVEN_CHILD_PROGRAM(demo_window) {
    tollaven::CDemoApp app;
    return app.Run(argc, argv);
}
