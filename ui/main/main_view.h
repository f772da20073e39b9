#pragma once
// The main window's body, the one view of the queue document: the link tree, the link list, the
// transfer queue, the content pane and the rate graph laid out by the pane splitter under their
// captions. Item commands go to the pane that has the keyboard focus; the content pane shows
// the item chosen in the list; the rate graph follows the received bytes once a second; and
// what the window keeps (the queue, the list's view mode, both column layouts, the splitter's
// proportions) is saved when it closes. User-interface thread only.

#include <QPointer>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "platform/window/command_target.h"
#include "platform/window/window.h"
#include "ui/links/link_list_ctrl.h"
#include "ui/options/options_dlg.h"
#include "viewers/loaders/background_loader.h"

class QMenu;

namespace tollaven {

class CDownloaderDoc;
class CLinkTreeCtrl;
class CPaneSplitterWnd;
class CPictureWnd;
class CPropertyMap;
class CQueueListCtrl;
class CShellInfoLoader;
class CSiteItem;
class CTextImageView;
class CThroughputSampler;
class CTransferManager;
class CViewTitleItem;

inline constexpr int kRateGraphControlId = 1015;
inline constexpr int kQueueListControlId = 1013;
inline constexpr int kContentPaneControlId = 1014;

// Messages of the view besides the settings applied (kSettingsAppliedMessage): the
// once-a-second tick, a pane's focus moved.
inline constexpr uint32_t kRateTickMessage = 2725;
inline constexpr int kRateTickMs = 1000;
// The rate graph's height in pixels; its width is the sampler's slot count.
inline constexpr int kRateGraphHeight = 36;

// The captions of the panes.
inline constexpr const char* kQueueTitle = "Transfer Queue";
inline constexpr const char* kFoldersTitle = "Transfer Folders";
inline constexpr const char* kContentTitle = "Selected Item Content";
// What the content pane shows when it shows no item.
inline constexpr const char* kMultipleItemsText = "\tMultiple items selected.";
inline constexpr const char* kNotAvailableText = "\tNot available.";

// What the view works with; null members are the process's own.
struct SMainViewServices {
    CPropertyMap* settings = nullptr;
    CThroughputSampler* sampler = nullptr;
    CTransferManager* manager = nullptr;
};

// The panes a command can act on.
enum class EViewPane : uint8_t { kTree, kList, kQueue, kContent, kOther };

// The next view mode of the "view list" button: 0 to 5 in turn and back to 0, anything else 3.
int NextListViewMode(int mode);
// The view mode the settings hold, within 0..5 (anything else is Details).
int StoredListViewMode(int32_t stored);

class CDownloaderView : public CWindow<QWidget>, public CCommandTarget, private IListOwner {
public:
    // The popup of menu 143 at an index, made for the parent; the frame supplies it.
    using PopupSource = std::function<QMenu*(int popupIndex, QWidget* parent)>;
    // Runs a context menu at a global position; the default is QMenu::exec.
    using MenuRunner = std::function<void(QMenu& menu, const QPoint& globalPosition)>;

    explicit CDownloaderView(CDownloaderDoc& document, const SMainViewServices& services = {},
                             QWidget* parent = nullptr);
    ~CDownloaderView() override;
    CDownloaderView(const CDownloaderView&) = delete;
    CDownloaderView& operator=(const CDownloaderView&) = delete;

    // After the document was made, opened or emptied: the panes are made the first time, the
    // project is bound every time (the previous one's queue saved first).
    void OnInitialUpdate();
    // Cancels the tick and saves the queue and what the window keeps; the destructor runs it
    // when nobody did.
    void OnDestroy();

    // A new walk: 1 when the project took the site item (the tree then selects it).
    int AddStartItem(CSiteItem* site);
    bool IsNewStartUrl(std::string_view address) const;

    // What the content pane shows for an item id (-1 as unsigned: several selected).
    void ShowItemContent(uint32_t id);
    // While locked, the locked item is shown whatever is selected.
    void SetSelectionLock(bool locked, uint32_t id);
    uint32_t GetShownItemId() const { return m_shownId; }

    // Redraws the rate graph from the sampler (what the tick runs).
    void DrawRateGraph();

    // Which pane holds the focus.
    EViewPane GetFocusedPane() const;
    // The caption that shows the focused pane's highlight; empty when none.
    std::string GetHighlightedTitle() const;
    std::string GetContentTitle() const;

    void SetPopupSource(PopupSource source) { m_popupSource = std::move(source); }
    void SetMenuRunner(MenuRunner runner) { m_menuRunner = std::move(runner); }
    // Opens the context menu of the focused pane: from the keyboard at the pane's top-left
    // corner plus 5 pixels, else at the global position. False when the pane has none.
    bool OpenContextMenu(const QPoint& globalPosition, bool fromKeyboard);

    CLinkListCtrl* GetLinkList() const { return m_list; }
    CLinkTreeCtrl* GetLinkTree() const { return m_tree; }
    CQueueListCtrl* GetQueueList() const { return m_queue; }
    CTextImageView* GetContentPane() const { return m_content; }
    CPictureWnd* GetRateGraph() const { return m_graph; }
    CPaneSplitterWnd* GetSplitter() const { return m_splitter; }
    CDownloaderDoc& GetDocument() const { return m_document; }

protected:
    LResult OnMessage(uint32_t message, WParam wParam, LParam lParam) override;
    void focusInEvent(QFocusEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    // IListOwner: the list's active item changed.
    void OnActiveItem(uint32_t id) override { ShowItemContent(id); }

    // Panes and layout (main_view.cpp).
    void CreatePanes();
    void CreateSplitter();
    void BindProject();
    void UpdateTitleHighlight();
    void SaveWindowLayout();
    QWidget* PaneWidget(EViewPane pane) const;
    CPropertyMap& Settings() const;

    // Commands (main_view_commands.cpp).
    void AddItemCommands();
    void AddViewModeCommands();
    void RunDelete();
    void RunProperties();
    void RunSaveTo();
    void RunItemCommand(int (CLinkTreeCtrl::*treeCommand)(),
                        int (CLinkListCtrl::*listCommand)(bool));
    void Autosave();
    bool HasSelection(EViewPane pane) const;

    // The content pane (main_view_content.cpp).
    void ShowNotAvailable();
    bool ShowDownloadedItem(CLinkItem& item, const std::string& extension);

    CDownloaderDoc& m_document;
    SMainViewServices m_services;
    CWalkProject* m_project = nullptr; // counted
    CLoaderRef<CShellInfoLoader> m_shellLoader;
    CPictureWnd* m_graph = nullptr;
    CLinkListCtrl* m_list = nullptr;
    CLinkTreeCtrl* m_tree = nullptr;
    CQueueListCtrl* m_queue = nullptr;
    CTextImageView* m_content = nullptr;
    CPaneSplitterWnd* m_splitter = nullptr;
    CViewTitleItem* m_foldersTitle = nullptr; // owned by the splitter
    CViewTitleItem* m_contentTitle = nullptr; // owned by the splitter
    bool m_selectionLocked = false;
    uint32_t m_lockedId = 0;
    uint32_t m_shownId = 0;
    uint32_t m_shownStamp = 0;
    uint32_t m_tick = 0;
    bool m_created = false;
    bool m_destroyed = false;
    PopupSource m_popupSource;
    MenuRunner m_menuRunner;
};

} // namespace tollaven
