#pragma once
// The "Selected Item Content" pane: the children of the node chosen in the link tree, in six
// view modes (large and small icons, list, details, thumbnails, thumbnail details), sorted by any
// column and kept current while a walk changes them.
//
// The model answers from a vector of node ids that a refill builds; every row is looked up in
// the project when it is painted, so a node that left the project paints nothing and costs
// nothing. A refill of the same node never resets the model: rows are added or taken at the end
// and the selection and current row are put back by node id. Only the rows whose nodes changed
// since the last refill are asked again.
//
// Worker threads (the walker, the loaders) reach the list only through the observer
// forwarders, which post messages under the list lock; everything else runs on the
// user-interface thread.

#include <QPixmap>
#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "core/tasks/delayed_message_service.h"
#include "links/tree/link_view_filter.h"
#include "platform/shell/system_image_list.h"
#include "ui/controls/virtual_list_ctrl.h"
#include "ui/links/link_list_observer.h"
#include "ui/links/link_pane_partners.h"
#include "ui/links/pending_item_notices.h"
#include "ui/links/thumbnail_cache.h"
#include "viewers/loaders/background_loader.h"

class QDialog;
class QMimeData;
class QProxyStyle;

namespace tollaven {

class CContentLoader;
class IImageDecoder;
class CCopyItemsJob;
class CLinkItem;
class CLinkStats;
class CRequestBroker;
class CShellInfoLoader;
class CWalkProject;

// The six view modes; the number is what the settings keep.
enum ELinkListMode : int {
    kLinkListLargeIcons = 0,
    kLinkListSmallIcons = 1,
    kLinkListList = 2,
    kLinkListDetails = 3,
    kLinkListThumbnails = 4,
    kLinkListThumbDetails = 5,
};

// Private messages of the list to itself.
inline constexpr uint32_t kLinkListRefillMessage = 2725;
inline constexpr uint32_t kLinkListUpdateMessage = 2726; // wParam 0 active item, 1 redraw
inline constexpr uint32_t kLinkListItemMessage = 2727;   // wParam item id, lParam code
inline constexpr uint32_t kLinkListArrangeMessage = 2728;
inline constexpr uint32_t kLinkListCopyPollMessage = 2730;

// Refill flags.
inline constexpr uint32_t kRefillRebuild = 1;
inline constexpr uint32_t kRefillResort = 2;
inline constexpr uint32_t kRefillReprocess = 4;

// The control id of the pane and the strings of its column titles.
inline constexpr int kLinkListControlId = 1011;

// What the owner hears of the list.
class IListOwner {
public:
    // The item whose details the owner shows changed; -1 (as unsigned) for none.
    virtual void OnActiveItem(uint32_t id) = 0;

protected:
    ~IListOwner() = default;
};

// The name of a decoded picture's format by its number ("???" for any number it does not know).
const char* GetImageFormatName(int32_t format);

class CLinkListCtrl : public CVirtualListCtrl, public ILinkListPartner {
public:
    explicit CLinkListCtrl(QWidget* parent = nullptr);
    ~CLinkListCtrl() override;

    // The eight columns of the pane: Name, #, Size, Time, Progress, Type, Status, Tag.
    static std::span<const CListColumn> DefaultColumns();

    // Takes the columns, reads the font height and the settings, then SetViewMode(mode).
    void Create(int id, std::span<const CListColumn> columns, int mode);

    // The project holds the nodes listed; `refill` refills at once.
    void SetProject(CWalkProject* project, bool refill);
    CWalkProject* GetProject() const { return m_project; }
    void SetShellLoader(CShellInfoLoader* loader, bool redraw);
    void SetTreePartner(ILinkTreePartner* tree) { m_tree = tree; }
    void SetOwner(IListOwner* owner) { m_owner = owner; }
    // The strip of 16 x 16 state pictures (picture n at x = 16 n) the rows show when the
    // "Thumbnails/State Icon" setting is on.
    void SetStateImages(const QPixmap& strip);
    // The header's sort arrows: bitmap resources for ascending and descending whose pixels of
    // the key colour (0x00RRGGBB) take the header's button colour; 0 ids show no arrow.
    void SetSortBitmaps(uint32_t ascendingId, uint32_t descendingId, uint32_t keyColor);
    // The decoder of the thumbnail loader made by the next SetViewMode; null is the program's
    // own. Another one must outlive the loader's thread.
    void SetThumbnailDecoder(IImageDecoder* decoder) { m_thumbnailDecoder = decoder; }
    // Who answers the copy's replace questions; null is the process's request broker.
    void SetCopyAsker(CRequestBroker* asker) { m_copyAsker = asker; }

    // ILinkListPartner.
    void SetCurrentNode(CLinkItem* node, int delayMs) override;
    void SelectAllAndFocus() override;
    CLinkItem* GetCurrentNode() const { return m_currentNode; }

    // Copies the filter; true (and a refill) when it differs from the one in use.
    bool SetFilter(const CLinkViewFilter& filter, int delayMs);
    void SetViewMode(int mode);
    int GetViewMode() const { return m_mode; }
    // Reads the settings again; a change that alters the items' sizes rebuilds the mode.
    void ReloadSettings();
    void SetHideRepeating(bool on);
    bool GetHideRepeating() const { return m_hideRepeating; }
    void SetExactSizes(bool on);
    // Status colours on the rows (on at start): the setting that turns them off has no key of
    // its own, so the owner says.
    void SetStatusColors(bool on);

    // Adds the flags; with a delay the refill comes by message, else it runs now.
    void Refill(int delayMs, uint32_t flags);
    void RedrawVisible(int delayMs);
    void UpdateActiveItem(int delayMs);
    void SetActiveItem(uint32_t id);
    uint32_t GetActiveItemId() const;

    // The rows: node ids in display order.
    const std::vector<uint32_t>& GetListedIds() const { return m_ids; }
    // The node of a row, with a reference for the caller; null when gone.
    CLinkItem* GetLinkItem(int index) const;
    CLinkItem* GetFocusedLinkItem() const;
    // The selected rows in ascending order.
    std::vector<int> GetSelectedIndexes() const;
    // How many selected rows hold a node of the project, without walking the selection: the
    // command states ask it after every input.
    size_t GetSelectedCount() const { return m_countedSelected.size(); }
    int FindIndexById(uint32_t id) const;
    // Selects and focuses that row only and shows it; false when absent.
    bool SelectItemById(uint32_t id);
    // The records counting every listed node and the selected ones.
    CLinkStats* GetListedStats() const { return m_listedStats; }
    CLinkStats* GetSelectedStats() const { return m_selectedStats; }

    // Item commands over the selected rows, or all with `all`; the number that accepted.
    int DownloadItems(bool all);
    int FetchInfoItems(bool all);
    int RefreshItems(bool all);
    int StopItems(bool all);
    // CanDownload asks whether any node can be fetched, CanFetchInfo whether any can be
    // downloaded: the crossed names are the commands' own.
    bool CanDownload(bool all) const;
    bool CanFetchInfo(bool all) const;
    bool CanStop(bool all) const;
    bool CanOpen(bool all) const;
    bool HasLocalPath(bool all) const;
    int OpenItems(bool all, int most);
    int OpenContainingFolders(bool all, int most);
    bool CanSaveTo(bool all, bool& multiple, std::string& address) const;
    // Copies the nodes' local files into the folder on the copy worker while the dialog runs
    // modally (null: the list's own progress dialog); the number of nodes handed over.
    int SaveTo(bool all, const std::string& folder, QDialog* dialog = nullptr);
    bool IsCopyRunning() const { return m_copyJob != nullptr; }
    // The addresses, one a line ("\r\n" between), on the clipboard.
    bool CopyAddresses(bool all);
    // Enter or a double click: refresh, download or show in the tree. True when handled.
    bool ActivateItem();
    // What a drag of the selection carries: the local files as URLs; null when none.
    std::unique_ptr<QMimeData> MakeDragData() const;

    int GetSortColumn() const { return m_sortColumn; }
    int GetSortDirection() const { return m_sortDirection; }
    // The column id at the sort position.
    int GetSortColumnId() const;
    // As a click on the header: the same column flips the direction, another one sorts up.
    void ClickColumn(int column);
    bool SetSortColumn(int columnId, bool ascending) override;
    bool AutoSizeColumn(int column) override;

    // The thumbnails and the loader that fills them (null outside modes 4 and 5).
    CThumbnailCache& GetThumbnailCache() { return m_cache; }
    CContentLoader* GetContentLoader() const { return m_contentLoader.get(); }
    const SThumbnailSize& GetThumbnailSize() const { return m_thumbSize; }
    // The picture size of a row in this mode (the image list's) and the icon spacing (empty:
    // the view's default).
    QSize GetImageSize() const { return m_imageSize; }
    QSize GetIconSpacing() const { return m_spacing; }
    // The mouse-over text of a row.
    std::string GetTipText(int item) override;

protected:
    LResult OnMessage(uint32_t message, WParam wParam, LParam lParam) override;
    void OnViewScrolled() override;
    bool OnCustomDrawItem(QPainter& painter, const SItemPaint& item) override;
    std::string GetItemText(int item, int subItem) override;
    int GetItemImage(int item, int subItem) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    friend class CLinkListObserver;
    // Called by the forwarders on any thread, under the list lock: records or posts only.
    void OnItemChanged(ELinkListObserverRole role, CBaseDataItem* item, int code);
    // Posts the node's change, or merges it into the one already posted for the node.
    void PostItemNotice(uint32_t id, int code);
    void OnItemNotified(uint32_t id, int code);
    void OnSelectionChanged();

    // Refill (link_list_refill.cpp).
    void RunFill(uint32_t flags);
    void EmptyList();
    void Rebuild(CLinkItem* node);
    void UpdateChanged(CLinkItem* node);
    std::vector<CLinkItem*> CollectChildren(CLinkItem* node, uint32_t& stamp);
    void SortItems(std::vector<CLinkItem*>& items) const;
    void ApplyIds(std::vector<uint32_t> ids, bool keepRows);
    void RestoreSelection(const std::unordered_set<uint32_t>& selected, uint32_t current);
    std::unordered_set<uint32_t> SelectedIds(uint32_t& current) const;
    void SyncListed(const std::vector<CLinkItem*>& items);
    void UnobserveAll();
    void UpdateVisibleItems();
    void UpdateItem(CLinkItem& item, bool visible);
    void ObserveVisible(const std::vector<CLinkItem*>& visible);
    void SyncSelectedStats();
    void ReleaseSelectedStats();
    void UpdateSortArrow();

    // Modes and settings (link_list_ctrl.cpp).
    void ReadSettings();
    void ApplyModeGeometry();
    void StopContentLoader();

    // Painting (link_list_paint.cpp).
    QColor RowBackground(const CLinkItem& item, bool selected) const;
    void PaintReportCell(QPainter& painter, const SItemPaint& paint, CLinkItem& item);
    void PaintIconItem(QPainter& painter, const SItemPaint& paint, CLinkItem& item);
    void DrawItemIcons(QPainter& painter, CLinkItem& item, QPoint topLeft, bool large) const;
    void DrawStateIcon(QPainter& painter, const CLinkItem& item, QPoint topLeft) const;
    void DrawFocus(QPainter& painter, const SItemPaint& paint) const;

    // Thumbnails (link_list_thumbnails.cpp).
    void DrawThumbnailCell(QPainter& painter, const SItemPaint& paint, CLinkItem& item,
                           const QRect& box);
    void DrawInfoLine(QPainter& painter, CLinkItem& item, const QRect& rect) const;
    std::string GetInfoLine(CLinkItem& item) const;

    // Commands (link_list_commands.cpp).
    std::vector<CLinkItem*> CommandItems(bool all) const;
    // Calls `visit` with each node a command acts on until it answers false; false when it did.
    bool VisitCommandItems(bool all, const std::function<bool(CLinkItem&)>& visit) const;
    // Whether a node a command acts on passes `test`.
    bool AnyCommandItem(bool all, const std::function<bool(CLinkItem&)>& test) const;
    bool OnKeyPress(QKeyEvent& event);
    bool OnViewportMouse(QEvent& event);
    void OnBackspace();
    void SelectRange(int to, int mark);
    void StartDrag();
    void PollCopy();
    void UpdateWaitCursor();
    // The report view, as the header's owner, and both views.
    QAbstractItemView* ReportItemView() const;
    std::array<QAbstractItemView*, 2> Views() const;

    CWalkProject* m_project = nullptr;
    CShellInfoLoader* m_shellLoader = nullptr;
    ILinkTreePartner* m_tree = nullptr;
    IListOwner* m_owner = nullptr;
    CLinkItem* m_currentNode = nullptr; // counted, observed
    CLinkItem* m_activeItem = nullptr;  // counted, observed
    std::vector<uint32_t> m_ids;
    std::unordered_map<uint32_t, int> m_rows; // id -> row
    std::unordered_set<uint32_t> m_listed;    // observed by the listed forwarder, counted
    std::unordered_set<uint32_t> m_visible;   // observed by the visible forwarder
    std::unordered_set<uint32_t> m_countedSelected;
    CLinkViewFilter m_filter;
    std::atomic<bool> m_hideRepeating{false};
    bool m_exactSizes = false;
    int m_sortColumn = 0;
    int m_sortDirection = 1;
    uint32_t m_newestStamp = 0;
    uint32_t m_childrenStamp = 0;
    uint32_t m_pendingFlags = 0;
    int m_fillDepth = 0;
    bool m_resetRows = true; // the next rebuild starts the model afresh (another node)
    std::atomic<int> m_mode{kLinkListDetails};
    SThumbnailSize m_thumbSize;
    int m_fontHeight = 18;
    QSize m_imageSize;
    QSize m_spacing;
    bool m_systemIcon = true;
    bool m_systemIconInThumb = true;
    bool m_stateIcon = false;
    bool m_showName = true;
    bool m_showInfo = true;
    bool m_statusColors = true;
    bool m_tips = true;
    CSystemImageLists m_imageLists;
    CThumbnailCache m_cache;
    CLoaderRef<CContentLoader> m_contentLoader;
    CLinkStats* m_listedStats;
    CLinkStats* m_selectedStats;
    CDelayedMessage m_refillMessage;
    CDelayedMessage m_activeMessage;
    CDelayedMessage m_redrawMessage;
    CDelayedMessage m_arrangeMessage;
    std::atomic<bool> m_redrawPosted{false};
    CPendingItemNotices m_pendingNotices;
    CLinkListObserver* m_observers[4] = {};
    QPixmap m_stateImages;
    QProxyStyle* m_headerStyle = nullptr;
    uint32_t m_sortBitmaps[2] = {0, 0};
    uint32_t m_sortKeyColor = 0;
    CRequestBroker* m_copyAsker = nullptr;
    IImageDecoder* m_thumbnailDecoder = nullptr;
    CCopyItemsJob* m_copyJob = nullptr;
    QDialog* m_copyDialog = nullptr;
    bool m_sized = false;
    QPoint m_pressPoint{-1, -1};
    int m_selectionMark = -1;
};

} // namespace tollaven
