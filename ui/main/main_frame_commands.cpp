// The frame's own commands: the address bar, the three download commands, Settings, the web
// page and support mail, the tray's "Display Main Window", the bar toggle, and the panes that
// Tab, Shift+Tab, F6 and Shift+F6 move between.

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QMenuBar>
#include <QToolBar>

#include "core/settings/app_identity.h"
#include "core/shell/shell_execute.h"
#include "core/shell/system_version.h"
#include "links/site/site_item.h"
#include "platform/window/menu_search.h"
#include "res/resource_ids.h"
#include "ui/controls/hover_button.h"
#include "ui/main/address_bar.h"
#include "ui/main/main_frame.h"
#include "ui/main/product_mail.h"
#include "ui/options/show_options_dialog.h"

namespace tollaven {

// Ties command ids to lambdas that call the method doing the work, with a second lambda where the
// command has a state to show. Both kinds read the bars and the view when they run, not when they
// are registered.
void CMainFrame::AddFrameCommands() {
    AddCommandHandler(
        kCommandGo, [this] { OnAddressEnter(); },
        [this](CCommandState& state) {
            // m_view is tested first, so without a view the address bar is not asked for its text.
            state.Enable(m_view != nullptr && !m_addressBar->GetAddressText().empty());
        });
    AddCommandHandler(
        kCommandShellBar, [this] { m_addressToolBar->setVisible(!m_addressToolBar->isVisible()); },
        [this](CCommandState& state) { state.SetCheck(m_addressToolBar->isVisible() ? 1 : 0); });
    AddCommandHandler(kCommandFocusAddress, [this] { OnFocusAddress(); });
    AddCommandHandler(kCommandNextPane, [this] { OnNextPane(); });
    AddCommandHandler(kCommandPrevPane, [this] { OnPrevPane(); });
    // F6 and Shift+F6 move as Tab and Shift+Tab do: there is no split window of their own.
    AddCommandHandler(kCommandNextWindowPane, [this] { OnNextPane(); });
    AddCommandHandler(kCommandPrevWindowPane, [this] { OnPrevPane(); });
    AddCommandHandler(kCommandSettings, [this] { ShowOptionsDialog(this); });
    AddCommandHandler(kCommandVisitWebsite, [this] { OnVisitWebsite(); });
    AddCommandHandler(kCommandRequestSupport, [this] { OnRequestSupport(); });
    AddCommandHandler(kCommandDisplayMainWindow, [this] { ShowFromTray(); });
    AddCommandHandler(kCommandAppExit, [this] { close(); });
}

// The three commands differ only in the kind they pass: start returns a handler that holds its
// kind by value. The address is read from the bar when the command runs, so text typed after
// registration counts. The second argument is true here and false in OnAddressEnter.
void CMainFrame::AddDownloadCommands() {
    const auto start = [this](int32_t kind) {
        return [this, kind] { StartDownload(m_addressBar->GetAddressText(), true, kind); };
    };
    AddCommandHandler(kCommandDownloadFile, start(kDownloadKindFile));
    AddCommandHandler(kCommandDownloadPage, start(kDownloadKindPage));
    AddCommandHandler(kCommandDownloadSite, start(kDownloadKindSite));
}

// A typed address is walked as a site: the page and what it links to, as the download folder
// keeps them.
void CMainFrame::OnAddressEnter() {
    StartDownload(m_addressBar->GetAddressText(), false, kDownloadKindSite);
}

void CMainFrame::OnFocusAddress() {
    m_addressBar->GetCombo()->setFocus(Qt::ShortcutFocusReason);
}

void CMainFrame::OnVisitWebsite() {
    std::string page;
    GetAppIdentity()->GetPath(kIdentityProductPage, page);
    // An openUrl service, when set, takes the place of the browser call, so whoever supplies it
    // receives the page address and no browser is started from here.
    if (m_services.openUrl)
        m_services.openUrl(page);
    else
        OpenUrlInBrowser(page, nullptr);
}

void CMainFrame::OnRequestSupport() {
    std::string support;
    GetAppIdentity()->GetPath(kIdentitySupportAddress, support);
    const QString mail = BuildSupportMailAddress(support, GetWindowsVersionText());
    if (m_services.openUrl)
        m_services.openUrl(mail.toStdString());
    else
        ShellOpen(mail.toStdString(), nullptr);
}

// Goes down two levels, from the menu bar to the view menu and from there to its view list. Null
// when either is not found, so callers must test the result.
QMenu* CMainFrame::FindViewListMenu() const {
    QMenu* view = FindSubMenuByText(*menuBar(), "view");
    return view != nullptr ? FindSubMenuByText(*view, "view list") : nullptr;
}

// Tests the address bar before the view, so the combo and the Go button are recognised even while
// m_view is null. Focus in no known pane, or no focus widget at all, gives kOther.
EFramePane CMainFrame::GetFocusedPane() const {
    const QWidget* focus = QApplication::focusWidget();
    if (focus == nullptr)
        return EFramePane::kOther;
    QComboBox* combo = m_addressBar->GetCombo();
    // The keyboard focus may sit on a child of the combo, such as its edit line, so descendants
    // count as the combo too.
    if (focus == combo || combo->isAncestorOf(focus))
        return EFramePane::kAddressCombo;
    if (focus == m_addressBar->GetGoButton())
        return EFramePane::kGoButton;
    if (m_view == nullptr)
        return EFramePane::kOther;
    const std::pair<EViewPaneRole, EFramePane> panes[] = {
        {EViewPaneRole::kLinkTree, EFramePane::kLinkTree},
        {EViewPaneRole::kLinkList, EFramePane::kLinkList},
        {EViewPaneRole::kQueue, EFramePane::kQueue},
    };
    for (const auto& [role, pane] : panes) {
        const QWidget* widget = m_view->GetPane(role);
        if (widget != nullptr && (focus == widget || widget->isAncestorOf(focus)))
            return pane;
    }
    return EFramePane::kOther;
}

// Needs m_view for the three view panes; OnNextPane and OnPrevPane test it before calling.
// kGoButton and kOther have no case of their own and land on the address combo.
void CMainFrame::SetFocusToPane(EFramePane pane) {
    QWidget* target = nullptr;
    switch (pane) {
    case EFramePane::kLinkTree:
        target = m_view->GetPane(EViewPaneRole::kLinkTree);
        break;
    case EFramePane::kLinkList:
        target = m_view->GetPane(EViewPaneRole::kLinkList);
        break;
    case EFramePane::kQueue:
        target = m_view->GetPane(EViewPaneRole::kQueue);
        break;
    default:
        target = m_addressBar->GetCombo();
        break;
    }
    if (target != nullptr)
        target->setFocus(Qt::TabFocusReason);
}

// The order of the panes lives in NextPane; this feeds it the pane focused now. No position is
// stored, so the walk goes on correctly after a mouse click moved the focus.
void CMainFrame::OnNextPane() {
    if (m_view != nullptr)
        SetFocusToPane(NextPane(GetFocusedPane()));
}

void CMainFrame::OnPrevPane() {
    if (m_view != nullptr)
        SetFocusToPane(PrevPane(GetFocusedPane()));
}

} // namespace tollaven
