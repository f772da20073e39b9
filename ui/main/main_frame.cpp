/*
 * Builds the main window, keeps its place on the screen and in the tray, and turns incoming
 * messages into actions. Create makes the bars, the commands and the view, then pushes the frame
 * on the modal stack; the tray and minimise code compares the top of that stack with the frame to
 * tell whether a dialog is open. OnMessage hands out broadcasts, worker questions and tray
 * notices. m_question follows the open question dialog, which closeEvent has to end before the
 * window can close.
 */
#include "ui/main/main_frame.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QCursor>
#include <QMenu>
#include <QScreen>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

#include "app/app_instance.h"
#include "core/settings/setting_ids.h"
#include "core/settings/settings_store.h"
#include "core/settings/window_layout_text.h"
#include "links/history/history_list.h"
#include "net/session/request_broker.h"
#include "platform/kernel/registered_message.h"
#include "platform/shell/tray_icon.h"
#include "platform/window/broadcast_receiver.h"
#include "platform/window/modal_stack.h"
#include "platform/window/resource_loader.h"
#include "platform/window/status_bar.h"
#include "res/resource_ids.h"
#include "ui/controls/hover_button.h"
#include "ui/dialogs/question_dlg.h"
#include "ui/main/address_bar.h"
#include "ui/main/product_mail.h"
#include "ui/options/options_dlg.h"

namespace tollaven {

namespace {

QSize ScreenSize() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen != nullptr ? screen->size() : QSize();
}

} // namespace

CMainFrame::CMainFrame(CDownloaderDoc& document, const FrameViewFactory& makeView,
                       SMainFrameServices services)
    : CFrameWindow(CResourceLoader::Program()), m_document(document), m_makeView(makeView),
      m_services(std::move(services)),
      m_broadcastMessage(RegisterWindowMessage(kBroadcastMessageName)) {
    setWindowTitle(QString::fromStdString(FormatMainFrameTitle()));
    setWindowIcon(Resources().LoadIcon(kIconProgram));
}

CMainFrame::~CMainFrame() {
    // The view owns its widget: it goes before the frame's children do.
    m_view.reset();
    // Still set only when the window goes without an accepted close, since closeEvent removes the
    // icon and clears the flag.
    if (m_trayShown)
        NotifyTrayIcon(kTrayDelete, GetHandle(), kTrayCallbackMessage, 0, kTrayIconId, {});
    PopModalDialog(this);
    ReleaseHandle();
}

bool CMainFrame::Create() {
    if (!CreateBars())
        return false;
    CreateAddressBar();
    CreateStatusBar();
    AddFrameCommands();
    AddDownloadCommands();
    CreateView();
    // The frame stays at the bottom of the modal stack for its whole life: "no dialog open" is
    // "the frame is the top".
    PushModalDialog(this);
    // The flag keeps whether the icon was really added; hiding, minimising and the icon's removal
    // all depend on it.
    m_trayShown = NotifyTrayIcon(kTrayAdd, GetHandle(), kTrayCallbackMessage, kIconProgram,
                                 kTrayIconId, kTrayTip);
    RefillAddressList();
    m_addressBar->GetCombo()->setFocus();
    return true;
}

bool CMainFrame::CreateBars() {
    if (!LoadMenuBar(kMenuMain) || !LoadAccelerators(kAcceleratorMain))
        return false;
    m_toolBar = LoadToolBar(kToolBarMain);
    if (m_toolBar == nullptr)
        return false;
    m_toolBar->setObjectName(QStringLiteral("MainToolBar"));
    addToolBar(m_toolBar);
    // The view-list button runs its command when clicked and shows the view modes from its
    // arrow.
    QAction* viewList = Actions().FindAction(kCommandViewList);
    auto* button = qobject_cast<QToolButton*>(m_toolBar->widgetForAction(viewList));
    QMenu* modes = FindViewListMenu();
    if (button != nullptr && modes != nullptr) {
        button->setMenu(modes);
        button->setPopupMode(QToolButton::MenuButtonPopup);
    }
    return true;
}

void CMainFrame::CreateAddressBar() {
    m_addressBar = new CAddressBar;
    m_addressToolBar = new QToolBar(QStringLiteral("Address"), this);
    m_addressToolBar->setObjectName(QStringLiteral("AddressToolBar"));
    m_addressToolBar->addWidget(m_addressBar);
    // The break puts the address bar on a row of its own instead of beside the main toolbar.
    addToolBarBreak();
    addToolBar(m_addressToolBar);
    m_addressBar->SetCommandHandler([this](uint32_t id) { ExecuteCommand(id); });
    AddBarControl(kCommandGo, m_addressBar->GetGoButton());
}

void CMainFrame::CreateStatusBar() {
    m_statusBar = new CStatusBar(this);
    m_statusBar->SetIdleText(Resources().LoadString(kStringIdleMessage));
    m_statusBar->SetIndicators(Resources().Strings(),
                               {kStringIndicatorCaps, kStringIndicatorNum, kStringIndicatorScroll});
    setStatusBar(m_statusBar);
}

void CMainFrame::CreateView() {
    if (!m_makeView)
        return;
    // Without a factory, or when it returns null, the frame runs with no view, which is why
    // closeEvent tests m_view.
    m_view = m_makeView(m_document, this);
    if (m_view == nullptr)
        return;
    setCentralWidget(m_view->GetWidget());
    SetActiveView(m_view->GetWidget());
    m_view->OnInitialUpdate();
}

void CMainFrame::RestoreWindowPlacement() {
    const QSize screen = ScreenSize();
    int32_t state = 0;
    const CPlacementRect rect =
        ParseWindowPlacement(GetSettingsStore()->GetTextValue(kSettingLayoutMainFrame),
                             screen.width(), screen.height(), state);
    // An empty or inverted rectangle is not applied, and the window keeps the geometry it has.
    // Right and bottom lie one past the last pixel, so left 100 and right 900 give a width of 800.
    if (rect.right > rect.left && rect.bottom > rect.top)
        setGeometry(rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top);
    switch (GetPlacementShowCommand(kShowShow, state)) {
    case kShowMaximized:
        showMaximized();
        break;
    case kShowMinimized:
        showMinimized();
        break;
    default:
        show();
        break;
    }
    // The idle pass follows the active window, and without a window manager this one may
    // never become active: its buttons show their states from the start anyway.
    UpdateBars();
}

void CMainFrame::SaveWindowPlacement() {
    // The first save stands: a later close does not write the placement again.
    if (m_placementSaved)
        return;
    m_placementSaved = true;
    // A maximised or minimised window is stored with the geometry it would return to. Of the two
    // states only maximised is recorded, so a window closed while minimised is saved with state 0.
    const QRect normal = isMaximized() || isMinimized() ? normalGeometry() : geometry();
    const QSize screen = ScreenSize();
    // QRect's right() is left + width - 1, so one is added to get the exclusive edge. A window at
    // left 100 and 800 wide has right() 899 and is stored with 900, which RestoreWindowPlacement
    // turns back into 800.
    const CPlacementRect rect{normal.left(), normal.top(), normal.right() + 1, normal.bottom() + 1};
    GetSettingsStore()->SetText(
        kSettingLayoutMainFrame,
        FormatWindowPlacement(rect, screen.width(), screen.height(), isMaximized() ? 1 : 0));
}

void CMainFrame::RefillAddressList() {
    // There is no box to fill until CreateAddressBar has run.
    if (m_addressBar == nullptr)
        return;
    m_addressBar->RefillAddressList(
        [](IStringSink& sink) { GetHistoryList(kAddressHistoryList)->Enumerate(sink); });
}

void CMainFrame::HideToTray() {
    // Without a notification area a hidden window could only come back through a second
    // start, so it minimises as any window does.
    if (!m_trayShown || !TrayIcon().IsAvailable()) {
        if (GetTopModalDialog() == this)
            setWindowState(windowState() | Qt::WindowMinimized);
        return;
    }
    if (isVisible() && GetTopModalDialog() == this)
        hide();
}

void CMainFrame::ShowFromTray() {
    if (isHidden())
        show();
    // Only the minimised bit is cleared, so a window that was also maximised comes back maximised.
    if (isMinimized())
        setWindowState(windowState() & ~Qt::WindowMinimized);
    // An open dialog is the top of the modal stack and is brought forward in place of the frame;
    // with an empty stack the frame is used.
    QWidget* top = GetTopModalDialog();
    if (top == nullptr)
        top = this;
    top->raise();
    top->activateWindow();
}

void CMainFrame::changeEvent(QEvent* event) {
    CFrameWindow::changeEvent(event);
    if (event->type() != QEvent::WindowStateChange || !isMinimized())
        return;
    const bool dialogOpen = GetTopModalDialog() != this;
    const bool tray = m_trayShown && TrayIcon().IsAvailable();
    if (!dialogOpen && !tray)
        return; // an ordinary minimise
    // A minimise with a dialog open does nothing; without one the window goes to the tray.
    QTimer::singleShot(0, this, [this, dialogOpen] {
        // Runs from the event loop, after the state change has been handled. dialogOpen still
        // holds what was true when the window was minimised. The minimised bit is cleared before
        // hiding, so the window does not come back minimised.
        setWindowState(windowState() & ~Qt::WindowMinimized);
        if (!dialogOpen)
            hide();
    });
}

void CMainFrame::closeEvent(QCloseEvent* event) {
    // This runs on each attempt to close, so a close put off by an open question calls it again on
    // the retry.
    if (m_services.onClosing)
        m_services.onClosing();
    if (!m_question.isNull()) {
        // The dialog's end cancels its request through the broker, so its worker goes on at
        // once; the close is tried again once the dialog's loop has returned.
        event->ignore();
        m_question->done(kEndCancel);
        QTimer::singleShot(0, this, [this] { close(); });
        return;
    }
    SaveWindowPlacement();
    if (m_view != nullptr)
        m_view->OnDestroy();
    if (m_trayShown) {
        NotifyTrayIcon(kTrayDelete, GetHandle(), kTrayCallbackMessage, 0, kTrayIconId, {});
        m_trayShown = false;
    }
    event->accept();
    if (m_services.onClosed)
        m_services.onClosed();
}

LResult CMainFrame::OnMessage(uint32_t message, WParam wParam, LParam lParam) {
    // The registered number is known only at run time and cannot be a case label, so it is tested
    // before the switch. A broadcast with some other wParam goes on to the base class.
    if (message == m_broadcastMessage) {
        if (wParam == kBroadcastHistorySaved) {
            RefillAddressList();
            return 0;
        }
        if (wParam == kBroadcastShowWindow) {
            ShowFromTray();
            return 0;
        }
    }
    switch (message) {
    case kSettingsAppliedMessage:
        return 0;
    case kUserRequestNotice:
        OnUserRequestNotice();
        return 0;
    case kTrayCallbackMessage:
        if (wParam == kTrayIconId)
            OnTrayNotice(lParam);
        return 0;
    default:
        return CFrameWindow::OnMessage(message, wParam, lParam);
    }
}

void CMainFrame::OnUserRequestNotice() {
    // With a question dialog already open, the notice is passed on to it, so a second dialog is
    // not opened on top.
    if (!m_question.isNull()) {
        PostMessage(m_question->GetHandle(), kUserRequestNotice, 0, 0);
        return;
    }
    CRequestBroker* broker = m_services.broker != nullptr ? m_services.broker : GetRequestBroker();
    // Each true result posts the notice again, so the frame keeps looking until a call returns
    // false. Posting instead of looping lets other messages be handled between two questions.
    if (RunPendingQuestion(*broker, this, m_question)) {
        // A request of the other kind, or one this dialog did not follow, may have come
        // meanwhile; its notice went to the dialog, so look again.
        PostMessage(GetHandle(), kUserRequestNotice, 0, 0);
    }
}

void CMainFrame::OnTrayNotice(LParam what) {
    if (what == kTrayDoubleClick) {
        ShowFromTray();
        return;
    }
    if (what != kTrayContextMenu)
        return;
    // Made afresh for each context click and freed when this method returns.
    std::unique_ptr<QMenu> menu(Resources().LoadPopupMenu(kMenuTray, 0, this, Actions()));
    if (menu == nullptr)
        return;
    TrackMenu(menu.get());
    if (QAction* display = Actions().FindAction(kCommandDisplayMainWindow))
        menu->setDefaultAction(display);
    if (QWidget* top = GetTopModalDialog())
        top->activateWindow();
    RunMenu(*menu, QCursor::pos());
}

void CMainFrame::RunMenu(QMenu& menu, const QPoint& position) {
    // A supplied runMenu must be done with the menu before it returns, because OnTrayNotice frees
    // it right afterwards. QMenu::exec meets this by blocking until the menu closes.
    if (m_services.runMenu)
        m_services.runMenu(menu, position);
    else
        menu.exec(position);
}

} // namespace tollaven
