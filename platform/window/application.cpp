#include "platform/window/application.h"

#include <QApplication>
#include <clocale>

#include "platform/window/frame_window.h"
#include "platform/window/idle_pass.h"

namespace tollaven {
namespace {

CApplication* g_instance = nullptr;

} // namespace

CApplication::CApplication() = default;

CApplication::~CApplication() {
    if (g_instance == this) {
        g_instance = nullptr;
    }
}

CApplication* CApplication::Instance() {
    return g_instance;
}

bool CApplication::InitInstance() {
    return true;
}

int CApplication::ExitInstance() {
    return m_loopExitCode;
}

void CApplication::OnIdle() {}

int CApplication::Run(int& argc, char** argv) {
    QApplication application(argc, argv);
    // Qt took the user's locale for everything, numbers included; our number texts and
    // printf-style formats must not depend on it.
    std::setlocale(LC_NUMERIC, "C");
    g_instance = this;
    CFrameWindow::SetApplicationTarget(this);
    const int idleToken = CIdlePass::Instance().AddHandler([this] { OnIdle(); });
    // ExitInstance runs whatever way the start-up and the loop end.
    struct SExit {
        CApplication& app;
        int token;
        bool done = false;
        int code = 0;
        ~SExit() {
            if (!done) {
                Finish();
            }
        }
        void Finish() {
            done = true;
            CIdlePass::Instance().RemoveHandler(token);
            code = app.ExitInstance();
            CFrameWindow::SetApplicationTarget(nullptr);
            g_instance = nullptr;
        }
    } exit{*this, idleToken};
    if (InitInstance()) {
        m_loopExitCode = QApplication::exec();
    }
    exit.Finish();
    return exit.code;
}

} // namespace tollaven
