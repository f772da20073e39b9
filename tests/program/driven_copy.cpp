// The program's application object run as a child of the scenario tests, with its standard
// input as the person at the keyboard. Commands, one a line; each answers one line:
//   type <address>   the address typed into the address bar and Enter pressed ("typed")
//   state            "state visible=V minimized=M walks=W running=R"
//   hide             the window hidden, as into the tray ("hidden")
//   ask              a worker thread asks for a login through the request broker ("asked");
//                    "answered A" follows once the worker has its answer (A 1) or was
//                    released without one (A 0)
//   choose <path>    what the next file dialog answers ("chosen")
//   command <id>     runs the command along the window's route ("ran 1", or "ran 0" when
//                    nothing handles it or it is disabled)
//   status           "status <the status bar's message>"
//   close            the window asked to close ("closing")
// Message boxes are written as "message <text>" and answered OK. "shown" is written once the window
// first shows, and "question" once a question dialog opens.

#include <unistd.h>

#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QSocketNotifier>
#include <QStatusBar>
#include <QTimer>
#include <atomic>
#include <cstdio>
#include <iostream>
#include <sstream>
#include <string>
#include <thread>

#include "app/downloader_doc.h"
#include "app/program/downloader_app.h"
#include "app/program/view_factory.h"
#include "links/walk/walk_project.h"
#include "net/session/request_broker.h"
#include "platform/window/file_dialogs.h"
#include "platform/window/message_boxes.h"
#include "tests/qt_support/child_program.h"
#include "ui/main/address_bar.h"
#include "ui/main/main_frame.h"

namespace tollaven {
namespace {

// Message boxes written to standard output ("message <text>") and answered OK at once.
class CWrittenMessageBoxes : public IMessageBoxes {
public:
    int Show(QWidget*, const std::string& text, const std::string&, uint32_t) override {
        std::cout << "message " << text << std::endl;
        return kAnswerOk;
    }
};

// File dialogs answered with the path the test named last ("choose <path>").
class CChosenFileDialogs : public IFileDialogs {
public:
    std::optional<std::string> GetOpenFileName(const SFileDialogRequest&) override {
        return m_chosen;
    }
    std::optional<std::string> GetSaveFileName(const SFileDialogRequest&) override {
        return m_chosen;
    }
    std::optional<std::string> m_chosen;
};

class CDrivenApp : public CDownloaderApp {
public:
    CDrivenApp() : CDownloaderApp(MakeProgramView) {
        SetMessageBoxes(&m_boxes);
        SetFileDialogs(&m_files);
    }
    ~CDrivenApp() override {
        if (m_asker.joinable())
            m_asker.join();
        SetMessageBoxes(nullptr);
        SetFileDialogs(nullptr);
    }

protected:
    bool InitInstance() override {
        if (!CDownloaderApp::InitInstance())
            return false;
        auto* input = new QSocketNotifier(STDIN_FILENO, QSocketNotifier::Read, GetMainFrame());
        QObject::connect(input, &QSocketNotifier::activated, GetMainFrame(),
                         [this, input] { ReadInput(input); });
        auto* shown = new QTimer(GetMainFrame());
        shown->setInterval(10);
        QObject::connect(shown, &QTimer::timeout, GetMainFrame(), [this, shown] {
            if (!m_shown && GetMainFrame()->isVisible()) {
                m_shown = true;
                Say("shown");
            }
            if (!m_questionSeen && GetMainFrame()->GetOpenQuestion() != nullptr) {
                m_questionSeen = true;
                Say("question");
            }
        });
        shown->start();
        return true;
    }
    // "--child driven_copy" are the test binary's, not the program's.
    std::vector<std::string> GetArguments() const override {
        std::vector<std::string> arguments = CDownloaderApp::GetArguments();
        if (arguments.size() >= 3 && arguments[1] == "--child")
            arguments.erase(arguments.begin() + 1, arguments.begin() + 3);
        return arguments;
    }
    int ExitInstance() override {
        if (m_asker.joinable())
            m_asker.join();
        return CDownloaderApp::ExitInstance();
    }

private:
    static void Say(const std::string& line) { std::cout << line << std::endl; }

    void ReadInput(QSocketNotifier* input) {
        char buffer[4096];
        const ssize_t got = ::read(STDIN_FILENO, buffer, sizeof(buffer));
        if (got <= 0) {
            input->setEnabled(false);
            return;
        }
        m_pending.append(buffer, static_cast<size_t>(got));
        for (size_t end; (end = m_pending.find('\n')) != std::string::npos;) {
            const std::string line = m_pending.substr(0, end);
            m_pending.erase(0, end + 1);
            RunCommand(line);
        }
    }

    void RunCommand(const std::string& line) {
        CMainFrame& frame = *GetMainFrame();
        if (line.starts_with("type ")) {
            QComboBox* combo = frame.GetAddressBar()->GetCombo();
            combo->setEditText(QString::fromStdString(line.substr(5)));
            QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
            // Keys reach the box, which hands them to its edit field, as typing does.
            QCoreApplication::sendEvent(combo, &press);
            Say("typed");
        } else if (line == "state") {
            CWalkProject* project = GetDocument()->GetProject();
            CDataItemArray roots;
            project->GetRootItems(roots);
            const size_t walks = roots.size();
            for (CBaseDataItem* root : roots)
                root->Release();
            std::ostringstream text;
            text << "state visible=" << frame.isVisible() << " minimized=" << frame.isMinimized()
                 << " walks=" << walks << " running=" << project->IsRunning();
            Say(text.str());
        } else if (line == "hide") {
            frame.hide();
            Say("hidden");
        } else if (line == "ask") {
            m_asker = std::thread([] {
                std::atomic<uint32_t> number{0};
                std::string user = "bob";
                std::string password;
                const bool answered = GetRequestBroker()->AskCredentials(&number, user, password,
                                                                         "Login to 127.0.0.1");
                Say(std::string("answered ") + (answered ? "1" : "0"));
            });
            Say("asked");
        } else if (line.starts_with("choose ")) {
            m_files.m_chosen = line.substr(7);
            Say("chosen");
        } else if (line.starts_with("command ")) {
            const bool ran =
                frame.ExecuteCommand(static_cast<uint32_t>(std::stoul(line.substr(8))));
            Say(std::string("ran ") + (ran ? "1" : "0"));
        } else if (line == "status") {
            Say("status " + frame.statusBar()->currentMessage().toStdString());
        } else if (line == "close") {
            Say("closing");
            frame.close();
        }
    }

    CWrittenMessageBoxes m_boxes;
    CChosenFileDialogs m_files;
    std::string m_pending;
    std::thread m_asker;
    bool m_shown = false;
    bool m_questionSeen = false;
};

} // namespace
} // namespace tollaven

TOLLAVEN_CHILD_PROGRAM(driven_copy) {
    tollaven::CDrivenApp application;
    return application.Run(argc, argv);
}
