#pragma once
// The program's application object: start-up in its fixed order (identity, settings, the one
// running copy, data files and services, the queue document, the main window) and shut-down.
// A step that fails tells the user and ends the program with a non-zero status after the
// shut-down; a copy that finds another one running asks it to show itself and ends at once,
// writing none of the data files.

#include <memory>
#include <string>
#include <vector>

#include "platform/window/application.h"
#include "ui/main/frame_view.h"

namespace tollaven {

class CAppInstance;
class CBroadcastReceiver;
class CDownloaderDoc;
class CInstanceSteps;
class CMainFrame;
class CRecentFileList;
class CTerminationSignals;

class CDownloaderApp : public CApplication {
public:
    explicit CDownloaderApp(FrameViewFactory makeView);
    ~CDownloaderApp() override;

    CMainFrame* GetMainFrame() const { return m_frame.get(); }
    CDownloaderDoc* GetDocument() const { return m_document.get(); }

protected:
    bool InitInstance() override;
    int ExitInstance() override;
    // The program's name, then its arguments.
    virtual std::vector<std::string> GetArguments() const;

private:
    bool Fail(const std::string& message);
    bool OpenFirstDocument(const std::string& commandLineFile);
    void AddDocumentCommands();
    // The status bar tells when the queue just opened could not be read whole.
    void ShowLoadNote();
    void OnAppAbout();
    void OnFileNew();
    void OnFileOpen();
    void OnFileSaveAs();

    FrameViewFactory m_makeView;
    std::unique_ptr<CInstanceSteps> m_steps;
    std::unique_ptr<CAppInstance> m_instance;
    std::unique_ptr<CBroadcastReceiver> m_broadcasts;
    std::unique_ptr<CRecentFileList> m_recentFiles;
    std::unique_ptr<CDownloaderDoc> m_document;
    std::unique_ptr<CMainFrame> m_frame;
    std::unique_ptr<CTerminationSignals> m_signals;
    bool m_failed = false;
};

} // namespace tollaven
