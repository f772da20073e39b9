// The view's panes, their layout, its messages and what it saves when the window closes.

#include "ui/main/main_view.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QFocusEvent>
#include <QImage>
#include <QMenu>
#include <QPainter>
#include <QPixmap>

#include "app/downloader_doc.h"
#include "core/settings/setting_ids.h"
#include "core/settings/settings_store.h"
#include "core/tasks/delayed_message_service.h"
#include "links/walk/walk_project.h"
#include "net/transfer/throughput_sampler.h"
#include "net/transfer/transfer_manager.h"
#include "platform/window/runtime_class.h"
#include "res/resource_ids.h"
#include "ui/controls/focus_notice.h"
#include "ui/controls/pane_splitter_wnd.h"
#include "ui/links/link_state_icons.h"
#include "ui/links/link_tree_ctrl.h"
#include "ui/main/view_title_item.h"
#include "ui/queue/queue_list_ctrl.h"
#include "ui/queue/queue_task_facts.h"
#include "viewers/content/text_image_view.h"
#include "viewers/loaders/shell_info_loader.h"
#include "viewers/picture/picture_wnd.h"

namespace tollaven {
namespace {

// The popups of menu 143 that the panes show.
constexpr int kItemPopup = 2;
constexpr int kImagePopup = 3;
// Where a menu opened from the keyboard goes, from the pane's top-left corner.
constexpr int kKeyboardMenuOffset = 5;
// The sort arrows are drawn on magenta, as the program's other bitmaps.
constexpr uint32_t kSortBitmapKey = 0xFF00FF;

constexpr SColumnLayoutIds kListLayoutIds{
    kSettingLinkListColumnsWidth, kSettingLinkListColumnsVisible, kSettingLinkListColumnsOrder};
constexpr SColumnLayoutIds kQueueLayoutIds{kSettingTransferListColumnsWidth,
                                           kSettingTransferListColumnsVisible,
                                           kSettingTransferListColumnsOrder};

// The state pictures of link nodes side by side, 16 pixels apart, on a transparent ground.
QImage MakeStateImages() {
    // Picture i is drawn in the square that starts at x = i * 16, so picture 3 covers x 48 to 63.
    // Whoever cuts the strip must use the same index and size.
    constexpr int kSize = 16;
    QImage strip(kLinkStateIconCount * kSize, kSize, QImage::Format_ARGB32);
    // A QImage made with a size holds uninitialised pixels, so it is cleared before the icons are
    // drawn over it.
    strip.fill(Qt::transparent);
    QPainter painter(&strip);
    for (int i = 0; i < kLinkStateIconCount; ++i) {
        DrawLinkStateIcon(painter, QRect(i * kSize, 0, kSize, kSize), i);
    }
    return strip;
}

template <class TPane>
TPane* AsPane(TPane* pane, int id) {
    pane->setObjectName(QString::number(id));
    pane->setFocusPolicy(Qt::StrongFocus);
    return pane;
}

bool Holds(const QWidget* pane, const QWidget* focus) {
    return pane != nullptr && focus != nullptr && (pane == focus || pane->isAncestorOf(focus));
}

} // namespace

// Steps through the modes and wraps: 2 gives 3, 5 gives 0. A value outside the range, such as 7 or
// -1, gives Details rather than a step from an unknown mode.
int NextListViewMode(int mode) {
    if (mode < kLinkListLargeIcons || mode > kLinkListThumbDetails) {
        return kLinkListDetails;
    }
    return mode == kLinkListThumbDetails ? kLinkListLargeIcons : mode + 1;
}

int StoredListViewMode(int32_t stored) {
    return stored >= kLinkListLargeIcons && stored <= kLinkListThumbDetails ? stored
                                                                            : kLinkListDetails;
}

// Registers the commands but makes no panes: those wait for OnInitialUpdate. Until then the pane
// pointers are null and m_created is false, and whatever can run earlier must test for it.
CDownloaderView::CDownloaderView(CDownloaderDoc& document, const SMainViewServices& services,
                                 QWidget* parent)
    : CWindow<QWidget>(parent), m_document(document), m_services(services),
      m_shellLoader(new CShellInfoLoader) {
    if (m_services.settings == nullptr)
        m_services.settings = GetSettingsStore();
    if (m_services.sampler == nullptr)
        m_services.sampler = GetThroughputSampler(0);
    if (m_services.manager == nullptr)
        m_services.manager = GetTransferManager();
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_OpaquePaintEvent);
    AddItemCommands();
    AddViewModeCommands();
}

// OnDestroy comes first because SaveWindowLayout reads the panes and the splitter deleted below;
// it does nothing if it has run already. The document is held by reference and can be saved from
// here, so it must outlive the view.
CDownloaderView::~CDownloaderView() {
    OnDestroy();
    ReleaseHandle();
    // The panes go before the project they show.
    delete m_splitter;
    delete m_list;
    delete m_tree;
    delete m_queue;
    delete m_content;
    delete m_graph;
    if (m_project != nullptr)
        m_project->Release();
}

CPropertyMap& CDownloaderView::Settings() const {
    return *m_services.settings;
}

void CDownloaderView::OnInitialUpdate() {
    // A later New or Open: the document saved the old queue before it replaced it. Saving here,
    // after the replacement, would write the new queue (or an empty one over a file that just
    // failed to load) rather than keep the old one.
    if (m_project != nullptr)
        m_project->Release();
    m_project = m_document.GetProject();
    if (m_project != nullptr)
        m_project->AddRef();
    // Only the first update makes the panes and starts the tick. A later New or Open keeps both,
    // so no second tick is started whose id would overwrite m_tick and could not be cancelled.
    if (!m_created) {
        m_created = true;
        m_tick = PostDelayedMessage(GetHandle(), kRateTickMessage, 0, 0, kRateTickMs, -1);
        CreatePanes();
        CreateSplitter();
    }
    BindProject();
    // New leaves the document without a file: it gets one that holds no other queue.
    if (m_document.GetPathName().empty()) {
        m_document.SetPathName(CDownloaderDoc::PrepareNewQueueFile());
    }
    // Filled only now that BindProject has given both panes the new project and the shell loader.
    m_tree->Reset(true);
    m_list->Refill(0, kRefillRebuild);
}

void CDownloaderView::CreatePanes() {
    // The cast gives null when the factory returns nothing or an object of another class; the pane
    // is then made directly, so m_content is set from here on.
    m_content = dynamic_cast<CTextImageView*>(CreateObject(CTextImageView::kClassName, this));
    if (m_content == nullptr)
        m_content = new CTextImageView(this);
    AsPane(m_content, kContentPaneControlId)->SetOwner(GetHandle());

    m_graph = AsPane(new CPictureWnd(this), kRateGraphControlId);
    // Takes back the strong focus policy that AsPane just set: the graph has no entry in
    // EViewPane, so no command could act on it.
    m_graph->setFocusPolicy(Qt::NoFocus);
    DrawRateGraph();

    const QImage states = MakeStateImages();
    m_list = AsPane(new CLinkListCtrl(this), kLinkListControlId);
    m_list->Create(kLinkListControlId, CLinkListCtrl::DefaultColumns(),
                   StoredListViewMode(Settings().GetIntValue(kSettingListMode)));
    m_list->SetStateImages(QPixmap::fromImage(states));
    m_list->SetSortBitmaps(kBitmapSortAscending, kBitmapSortDescending, kSortBitmapKey);
    m_list->SetOwner(this);
    m_list->LoadColumnLayout(Settings(), kListLayoutIds);
    m_list->SetNotifyWindow(GetHandle());

    m_tree = AsPane(new CLinkTreeCtrl(this), kLinkTreeCtrlId);
    m_tree->Create(kLinkTreeCtrlId);
    m_tree->SetNotifyWindow(GetHandle());
    m_list->SetTreePartner(m_tree);
    m_tree->SetPartnerList(m_list);

    m_queue = AsPane(new CQueueListCtrl(m_services.manager, this), kQueueListControlId);
    m_queue->Create(kQueueListControlId, CQueueListCtrl::DefaultColumns());
    m_queue->LoadColumnLayout(Settings(), kQueueLayoutIds);
    m_queue->SetStateImages(states);
    m_queue->SetNotifyWindow(GetHandle());
}

void CDownloaderView::CreateSplitter() {
    m_splitter = new CPaneSplitterWnd(this);
    auto folders = std::make_unique<CViewTitleItem>(m_splitter, kFoldersTitle);
    auto content = std::make_unique<CViewTitleItem>(m_splitter, kContentTitle);
    // The raw pointers are taken before the items are moved into the layout, which owns them from
    // then on; they are valid only as long as the splitter lives.
    m_foldersTitle = folders.get();
    m_contentTitle = content.get();
    // The layout is built from the inside out: the left and right columns stand side by side in
    // upper, and upper stands over the queue in outer.
    auto left =
        MakeVSplit5({std::move(folders), -18}, {MakeWindowItem(m_tree), 50}, {MakeBarItem(), -6},
                    {std::move(content), -18}, {MakeWindowItem(m_content), 50});
    auto right = MakeVSplit2({MakeWindowItem(m_list), 50}, {MakeWindowItem(m_graph), -40});
    auto upper = MakeHSplit3({std::move(left), 20}, {MakeBarItem(), -6}, {std::move(right), 80});
    auto outer = MakeVSplit4({std::move(upper), 70}, {MakeBarItem(), -6},
                             {MakeCaptionItem(kQueueTitle), -18}, {MakeWindowItem(m_queue), 30});
    m_splitter->AddPane(std::move(outer), 100);
    m_splitter->LoadLayout(Settings().GetTextValue(kSettingLayoutViews));
    m_splitter->setGeometry(rect());
    // The splitter is made after the panes and, as a later child of the same view, would lie over
    // them; lowering it keeps the panes visible and within reach of the mouse.
    m_splitter->lower();
    m_splitter->show();
    m_splitter->RecalcLayout();
}

void CDownloaderView::BindProject() {
    m_list->SetProject(m_project, false);
    m_list->SetShellLoader(m_shellLoader.get(), false);
    m_tree->SetProject(m_project, false);
    m_tree->SetShellLoader(m_shellLoader.get(), false);
    // The content pane may still show an item of the previous project, so its id is forgotten and
    // the pane is emptied.
    m_shownId = 0;
    if (m_content != nullptr)
        m_content->Clear();
}

// Does its work once, whether it is called directly or first reached through the destructor;
// m_destroyed turns later calls away.
void CDownloaderView::OnDestroy() {
    if (m_destroyed)
        return;
    m_destroyed = true;
    if (m_tick != 0) {
        CancelDelayedMessage(m_tick);
        m_tick = 0;
    }
    // Without a first update there are no panes to read and no project was bound, so neither the
    // queue nor the layout is saved.
    if (!m_created)
        return;
    // The document never writes over a queue file that did not load.
    m_document.SetModifiedFlag();
    m_document.DoFileSave();
    SaveWindowLayout();
}

void CDownloaderView::SaveWindowLayout() {
    Settings().SetInt(kSettingListMode, m_list->GetViewMode());
    m_list->SaveColumnLayout(Settings(), kListLayoutIds);
    m_queue->SaveColumnLayout(Settings(), kQueueLayoutIds);
    std::string layout;
    m_splitter->SaveLayout(layout);
    Settings().SetText(kSettingLayoutViews, layout);
}

int CDownloaderView::AddStartItem(CSiteItem* site) {
    if (m_project == nullptr || site == nullptr)
        return 0;
    const int added = m_project->AddSite(site, false);
    if (added != 0) {
        // The tree is reset first so that the new start item can be found in it by its id.
        m_tree->Reset(false);
        m_tree->SelectItemById(m_project->GetLastStartId());
        Autosave();
    }
    return added;
}

bool CDownloaderView::IsNewStartUrl(std::string_view address) const {
    return m_project != nullptr && m_project->IsNewStartUrl(address);
}

LResult CDownloaderView::OnMessage(uint32_t message, WParam wParam, LParam lParam) {
    switch (message) {
    case kSettingsAppliedMessage:
        // The settings may be applied before the first update, when the list and the tree are
        // still null.
        if (m_created) {
            m_list->ReloadSettings();
            m_tree->ReloadSettings();
        }
        if (m_services.manager != nullptr)
            m_services.manager->Wake();
        return 0;
    case kRateTickMessage:
        DrawRateGraph();
        return 0;
    case kFocusChangedMessage:
        UpdateTitleHighlight();
        return 0;
    default:
        return CWindowCore::OnMessage(message, wParam, lParam);
    }
}

// A pane has the focus when the focus widget is the pane or lies inside it. Before the panes exist
// Holds gets null for each, and the answer is kOther.
EViewPane CDownloaderView::GetFocusedPane() const {
    const QWidget* focus = QApplication::focusWidget();
    if (Holds(m_tree, focus))
        return EViewPane::kTree;
    if (Holds(m_list, focus))
        return EViewPane::kList;
    if (Holds(m_queue, focus))
        return EViewPane::kQueue;
    if (Holds(m_content, focus))
        return EViewPane::kContent;
    return EViewPane::kOther;
}

QWidget* CDownloaderView::PaneWidget(EViewPane pane) const {
    switch (pane) {
    case EViewPane::kTree:
        return m_tree;
    case EViewPane::kList:
        return m_list;
    case EViewPane::kQueue:
        return m_queue;
    case EViewPane::kContent:
        return m_content;
    default:
        return nullptr;
    }
}

void CDownloaderView::UpdateTitleHighlight() {
    if (m_foldersTitle == nullptr)
        return;
    // Only the tree and the content pane have a caption that lights up; with the focus in the
    // list, the queue or elsewhere, both captions are switched off.
    const EViewPane pane = GetFocusedPane();
    m_foldersTitle->SetHighlighted(pane == EViewPane::kTree);
    m_contentTitle->SetHighlighted(pane == EViewPane::kContent);
}

// The content pane is reported by its constant, not by what its caption reads at the moment;
// GetContentTitle gives that text. Before the captions exist the result is empty.
std::string CDownloaderView::GetHighlightedTitle() const {
    if (m_foldersTitle != nullptr && m_foldersTitle->IsHighlighted())
        return m_foldersTitle->GetText();
    if (m_contentTitle != nullptr && m_contentTitle->IsHighlighted())
        return kContentTitle;
    return {};
}

std::string CDownloaderView::GetContentTitle() const {
    return m_contentTitle != nullptr ? m_contentTitle->GetText() : std::string();
}

// The view hands focus it receives on to the list, keeping the reason, so that item commands have
// a pane to act on. Before the panes exist it keeps the focus itself.
void CDownloaderView::focusInEvent(QFocusEvent* event) {
    QWidget::focusInEvent(event);
    if (m_list != nullptr)
        m_list->setFocus(event->reason());
}

void CDownloaderView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (m_splitter != nullptr)
        m_splitter->setGeometry(rect());
}

void CDownloaderView::contextMenuEvent(QContextMenuEvent* event) {
    // An ignored event goes on to the parent widget, which may have a menu of its own.
    if (!OpenContextMenu(event->globalPos(), event->reason() == QContextMenuEvent::Keyboard))
        event->ignore();
}

// The focused pane picks the popup, not the pane under the cursor. The queue has none and gives
// false, as do a missing popup source and a source that returns null.
bool CDownloaderView::OpenContextMenu(const QPoint& globalPosition, bool fromKeyboard) {
    const EViewPane pane = GetFocusedPane();
    int popup = -1;
    if (pane == EViewPane::kTree || pane == EViewPane::kList)
        popup = kItemPopup;
    else if (pane == EViewPane::kContent)
        popup = kImagePopup;
    if (popup < 0 || !m_popupSource)
        return false;
    QWidget* widget = PaneWidget(pane);
    if (pane == EViewPane::kTree && !fromKeyboard) {
        // A right click acts on the node under the cursor.
        const QModelIndex index =
            m_tree->indexAt(m_tree->viewport()->mapFromGlobal(globalPosition));
        if (index.isValid())
            m_tree->setCurrentIndex(index);
    }
    QMenu* menu = m_popupSource(popup, this);
    if (menu == nullptr)
        return false;
    // From the keyboard the menu opens inside the pane, not at the position passed in: a pane
    // whose corner is at (200, 100) on the screen shows it at (205, 105).
    const QPoint at = fromKeyboard
                          ? widget->mapToGlobal(QPoint(kKeyboardMenuOffset, kKeyboardMenuOffset))
                          : globalPosition;
    if (m_menuRunner)
        m_menuRunner(*menu, at);
    else
        menu->exec(at);
    // The popup source hands the menu over, and it is deleted as soon as the run ends, so a menu
    // runner must be finished with it before it returns.
    delete menu;
    return true;
}

} // namespace tollaven
