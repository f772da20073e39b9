/*
 * Builds the program's long-lived objects in InitInstance, each from those made before it, and
 * takes them down in ExitInstance. The check for another copy stands before the recent list and
 * the document are made, so a second copy reaches the shut-down with both still null.
 * OpenFirstDocument then opens a queue before it makes the frame that shows it, and registers the
 * menu commands last. Those commands work on the same document, frame and recent list.
 */
#include "app/program/downloader_app.h"

#include <QApplication>
#include <QScreen>
#include <QStatusBar>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <vector>

#include "app/app_instance.h"
#include "app/command_line.h"
#include "app/downloader_doc.h"
#include "app/instance_steps.h"
#include "app/program/termination_signals.h"
#include "app/recent_file_list.h"
#include "core/settings/app_identity.h"
#include "core/settings/app_settings.h"
#include "core/settings/setting_ids.h"
#include "core/settings/settings_store.h"
#include "platform/window/broadcast_receiver.h"
#include "platform/window/file_dialogs.h"
#include "platform/window/message_boxes.h"
#include "res/resource_ids.h"
#include "ui/main/about_dlg.h"
#include "ui/main/main_frame.h"
#include "ui/main/product_texts.h"

namespace tollaven {

namespace {

constexpr char kProductPage[] = "https://tollaven.karsent.example/";
constexpr char kSupportAddress[] = "support@tollaven.karsent.example";
// Pairs of label and pattern, each part ended by a bar, with one more bar to close the list.
constexpr char kQueueFilter[] = "Tollaven queues (*.tvn)|*.tvn|All files (*)|*||";

std::string QueueOpenFailure(const std::string& path) {
    return "Cannot open the queue file \"" + path + "\".";
}

// With no screen to ask, start-up goes on with 1024 x 768 rather than following a null pointer.
QSize PrimaryScreenSize() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen != nullptr ? screen->size() : QSize(1024, 768);
}

} // namespace

CDownloaderApp::CDownloaderApp(FrameViewFactory makeView) : m_makeView(std::move(makeView)) {}

CDownloaderApp::~CDownloaderApp() = default;

// Returns false in every case, so a start-up step can write "return Fail(...)". The flag set here
// makes ExitInstance turn a zero exit code into EXIT_FAILURE.
bool CDownloaderApp::Fail(const std::string& message) {
    m_failed = true;
    std::fprintf(stderr, "tollaven: %s\n", message.c_str());
    MessageBoxes().Show(nullptr, message, kProductName, kMessageBoxOk | kMessageBoxIconError);
    return false;
}

bool CDownloaderApp::InitInstance() {
    // A signal that comes while the program starts is acted on once its loop runs.
    m_signals = std::make_unique<CTerminationSignals>([this] {
        // The handlers are installed long before OpenFirstDocument makes the window, so the
        // pointer can still be null here.
        if (m_frame != nullptr)
            m_frame->close();
    });
    // COM and OLE have no counterpart here: those two steps always succeed.
    std::srand(static_cast<unsigned>(std::time(nullptr)));
    // The recent file list asks this object for its registry key, so the identity is filled in
    // before that list is loaded.
    CAppIdentity& identity = *GetAppIdentity();
    identity.SetValue(kIdentityCompany, kCompanyName);
    identity.SetValue(kIdentityProductPage, kProductPage);
    identity.SetValue(kIdentitySupportAddress, kSupportAddress);
    identity.SetValue(kIdentityProduct, kProductName);
    identity.SetValue(kIdentityVersion, kProductVersion);
    RegisterAppSettings();

    m_steps = std::make_unique<CInstanceSteps>();
    m_instance = std::make_unique<CAppInstance>(*m_steps);
    // Leaving here keeps m_recentFiles null, which is how ExitInstance knows not to write the
    // list.
    if (m_instance->IsAlreadyRunning()) {
        m_instance->ActivateOtherInstance();
        return false;
    }
    const QSize screen = PrimaryScreenSize();
    m_instance->Startup(screen.width(), screen.height());
    m_broadcasts = std::make_unique<CBroadcastReceiver>(m_steps->GetBus());
    // The list limits the setting to 0..20: a stored 50 keeps 20 entries, a negative value none.
    m_recentFiles =
        std::make_unique<CRecentFileList>(GetSettingsStore()->GetIntValue(kSettingMaxMruSize));
    m_recentFiles->Load();

    CDownloaderCommandLineInfo commandLine;
    const std::vector<std::string> texts = GetArguments();
    // These pointers lead into the strings of `texts`, which must stay alive and unchanged until
    // ParseCommandLine returns.
    std::vector<const char*> pointers;
    for (const std::string& text : texts)
        pointers.push_back(text.c_str());
    ParseCommandLine(pointers, commandLine);

    // The window stays open while dialogs come and go and while it hides in the tray: the
    // program ends when the main window closes.
    QApplication::setQuitOnLastWindowClosed(false);
    return OpenFirstDocument(commandLine.m_fileName);
}

std::vector<std::string> CDownloaderApp::GetArguments() const {
    std::vector<std::string> texts;
    for (const QString& argument : QCoreApplication::arguments())
        texts.push_back(argument.toStdString());
    return texts;
}

// Picks the queue in order: the command line's file, the most recent file if it is still a regular
// file, then the default queue file. Only the first recent entry is tried: when File1 is gone and
// File2 exists, the default file is opened.
bool CDownloaderApp::OpenFirstDocument(const std::string& commandLineFile) {
    m_document = std::make_unique<CDownloaderDoc>();
    std::string path = commandLineFile;
    std::error_code error;
    // The file is remembered as the queue to open at the next start, which may begin in another
    // folder: its name must not depend on the folder this one began in.
    if (!path.empty()) {
        // This overload reports a failure in `error` instead of throwing; the name is then used as
        // it was given.
        const std::filesystem::path absolute = std::filesystem::absolute(path, error);
        if (!error)
            path = absolute.string();
    }
    const std::vector<std::string>& recent = m_recentFiles->GetEntries();
    if (path.empty() && !recent.empty() && std::filesystem::is_regular_file(recent[0], error))
        path = recent[0];
    if (path.empty())
        path = CDownloaderDoc::PrepareDefaultQueueFile();
    if (path.empty())
        return Fail("Cannot find or create the user data folder for the queue file.");
    if (!m_document->OnOpenDocument(path))
        return Fail(QueueOpenFailure(path));
    // Only a queue that opened gets to the front of the list. `path` is a copy, not a reference
    // into the list, because Add erases and shifts the entries.
    m_recentFiles->Add(path);

    SMainFrameServices services;
    services.onClosing = [this] { m_instance->CreateClosingMutex(); };
    // InitInstance switched off quitting with the last window, so the closed main window has to
    // stop the event loop here.
    services.onClosed = [] { QCoreApplication::quit(); };
    m_frame = std::make_unique<CMainFrame>(*m_document, m_makeView, std::move(services));
    if (!m_frame->Create())
        return Fail("Cannot create the main window.");
    AddDocumentCommands();
    ShowLoadNote();
    SetMainWindow(m_frame->GetHandle());
    m_frame->RestoreWindowPlacement();
    return true;
}

void CDownloaderApp::ShowLoadNote() {
    if (IsQueueFileLoss(m_document->GetLoadResult())) {
        // The file stays as it is (it is moved aside before anything is saved over it).
        m_frame->statusBar()->showMessage(
            QStringLiteral("The queue file could not be read whole; it is kept as it was."));
    } else {
        // Removes the note that a queue opened earlier may have left.
        m_frame->statusBar()->clearMessage();
    }
}

// The handlers use m_document and m_frame without a null test, so they are registered only once
// both exist.
void CDownloaderApp::AddDocumentCommands() {
    AddCommandHandler(kCommandAppAbout, [this] { OnAppAbout(); });
    AddCommandHandler(kCommandFileNew, [this] { OnFileNew(); });
    AddCommandHandler(kCommandFileOpen, [this] { OnFileOpen(); });
    AddCommandHandler(kCommandFileSave, [this] { m_document->DoFileSave(); });
    AddCommandHandler(kCommandFileSaveAs, [this] { OnFileSaveAs(); });
}

void CDownloaderApp::OnAppAbout() {
    CAboutDlg dialog(m_frame.get());
    dialog.DoModal();
}

void CDownloaderApp::OnFileNew() {
    // The view names the new queue's file.
    if (m_document->OnNewDocument())
        m_frame->GetActiveDownloaderView()->OnInitialUpdate();
}

void CDownloaderApp::OnFileOpen() {
    SFileDialogRequest request;
    request.owner = m_frame.get();
    request.filter = kQueueFilter;
    const std::optional<std::string> path = FileDialogs().GetOpenFileName(request);
    if (!path.has_value())
        return;
    // The list, the view and the status bar are touched only after a successful open.
    if (!m_document->OnOpenDocument(*path)) {
        // The queue open before stays, and so does its file.
        MessageBoxes().Show(m_frame.get(), QueueOpenFailure(*path), kProductName,
                            kMessageBoxOk | kMessageBoxIconError);
        return;
    }
    m_recentFiles->Add(*path);
    m_frame->GetActiveDownloaderView()->OnInitialUpdate();
    ShowLoadNote();
}

void CDownloaderApp::OnFileSaveAs() {
    SFileDialogRequest request;
    request.owner = m_frame.get();
    request.filter = kQueueFilter;
    request.defaultExtension = "tvn";
    const std::optional<std::string> path = FileDialogs().GetSaveFileName(request);
    // The document takes the new name only after the file was written; a failed save leaves it
    // tied to its old path.
    if (path.has_value() && m_document->OnSaveDocument(*path)) {
        m_document->SetPathName(*path);
        m_recentFiles->Add(*path);
    }
}

// Takes things down from user to used. The signal callback reaches into the frame, so it goes
// first. The frame refers to the document and its closing callback to m_instance, so it goes
// before both. The receiver holds the bus inside m_steps, and m_instance was built on *m_steps, so
// m_steps goes last.
int CDownloaderApp::ExitInstance() {
    SetMainWindow(kNoWindow);
    m_signals.reset();
    m_frame.reset();
    m_broadcasts.reset();
    // Only a copy that loaded its files saves them.
    if (m_recentFiles != nullptr)
        m_recentFiles->Save();
    if (m_instance != nullptr) {
        m_instance->Shutdown();
        m_instance.reset();
    }
    // The walks stop before the document goes; the data files were saved above.
    m_document.reset();
    m_steps.reset();
    const int code = CApplication::ExitInstance();
    // A code of 0 after Fail becomes EXIT_FAILURE; a code that is already non-zero is passed on
    // unchanged.
    return m_failed && code == 0 ? EXIT_FAILURE : code;
}

} // namespace tollaven
