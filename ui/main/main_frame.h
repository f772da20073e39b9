#pragma once
// The main window: menus, keys and toolbar from the resources, the address bar on a toolbar of
// its own, the status bar with the lock-key indicators, the notification-area icon, and the
// view of the queue document in the middle. It starts every download the user types or asks
// for (StartDownload), moves the keyboard round the panes with Tab, answers the broadcasts of
// the other running copies (4: the address history changed, 8: show yourself), and is the
// window worker threads' questions are posted to (message 2730), which it answers one at a
// time with the question dialogs.
//
// Questions are never stranded: after a question dialog ends the frame looks at the broker
// again, so a request of the other kind, or one that arrived while the dialog showed another,
// gets its dialog at once instead of waiting out the broker's time-out. Closing the window with
// a question open cancels that request through the broker, then closes once the dialog is gone.
//
// Minimise hides the window into the notification area only where there is one; elsewhere the
// window minimises as usual, so it can always be reached again. User-interface thread only.

#include <QPointer>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "core/settings/data_broadcast.h"
#include "platform/window/frame_window.h"
#include "ui/dialogs/question_dlg.h"
#include "ui/main/frame_view.h"
#include "ui/main/pane_cycle.h"

class QMenu;
class QToolBar;

namespace tollaven {

class CAddressBar;
class CDownloaderDoc;
class CRequestBroker;
class CStatusBar;

// Messages and ids of the frame.
inline constexpr uint32_t kTrayCallbackMessage = 2736;
inline constexpr uint32_t kTrayIconId = 143;
inline constexpr char kTrayTip[] = "Tollaven";

struct SMainFrameServices {
    // Where questions wait; the process's broker when null.
    CRequestBroker* broker = nullptr;
    // Runs when the window is asked to close (the closing lock).
    std::function<void()> onClosing;
    // Runs once the window has agreed to close (the program then ends its loop).
    std::function<void()> onClosed;
    // Opens an address with the desktop (the web page, the support mail).
    std::function<void(const std::string& url)> openUrl;
    // Shows a popup menu at a global position; QMenu::exec when empty.
    std::function<void(QMenu& menu, const QPoint& position)> runMenu;
};

class CMainFrame : public CFrameWindow {
public:
    CMainFrame(CDownloaderDoc& document, const FrameViewFactory& makeView,
               SMainFrameServices services = {});
    ~CMainFrame() override;
    CMainFrame(const CMainFrame&) = delete;
    CMainFrame& operator=(const CMainFrame&) = delete;

    // Menus, toolbars, address bar, status bar, the view, the tray icon; false when a
    // resource is missing.
    bool Create();
    // Shows the window where the setting "Layout/Main Frame" put it last time.
    void RestoreWindowPlacement();

    // `kind` 4 a file, 5 a page, 6 a site; with the dialog the user sees and edits the options
    // first. Errors are told in message boxes; the loop asks again while the dialog shows.
    void StartDownload(const std::string& address, bool showDialog, int32_t kind);
    void RefillAddressList();
    void HideToTray();
    void ShowFromTray();

    IFrameView* GetActiveDownloaderView() const { return m_view.get(); }
    CAddressBar* GetAddressBar() const { return m_addressBar; }
    QToolBar* GetMainToolBar() const { return m_toolBar; }
    QToolBar* GetAddressToolBar() const { return m_addressToolBar; }
    CStatusBar* GetFrameStatusBar() const { return m_statusBar; }
    CQuestionDlg* GetOpenQuestion() const { return m_question; }

    // Tab and Shift+Tab (and F6, Shift+F6): the focus to the next or previous pane.
    void OnNextPane();
    void OnPrevPane();
    // Where the focus is, as the pane cycle sees it.
    EFramePane GetFocusedPane() const;

    LResult OnMessage(uint32_t message, WParam wParam, LParam lParam) override;

protected:
    void changeEvent(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    // Creation pieces (main_frame.cpp).
    bool CreateBars();
    void CreateAddressBar();
    void CreateStatusBar();
    void CreateView();
    void SaveWindowPlacement();
    void OnTrayNotice(LParam what);
    void OnUserRequestNotice();
    void RunMenu(QMenu& menu, const QPoint& position);

    // Commands (main_frame_commands.cpp).
    void AddFrameCommands();
    void AddDownloadCommands();
    void OnAddressEnter();
    void OnFocusAddress();
    void OnVisitWebsite();
    void OnRequestSupport();
    void SetFocusToPane(EFramePane pane);
    QMenu* FindViewListMenu() const;

    // The download's start (start_download.cpp): the address trimmed, checked and made ready;
    // false, after telling the user why, when it cannot start.
    bool CheckStartAddress(std::string& address);

    CDownloaderDoc& m_document;
    FrameViewFactory m_makeView;
    SMainFrameServices m_services;
    std::unique_ptr<IFrameView> m_view;
    CAddressBar* m_addressBar = nullptr;
    QToolBar* m_toolBar = nullptr;
    QToolBar* m_addressToolBar = nullptr;
    CStatusBar* m_statusBar = nullptr;
    QPointer<CQuestionDlg> m_question;
    uint32_t m_broadcastMessage = 0;
    bool m_trayShown = false;
    bool m_placementSaved = false;
};

} // namespace tollaven
