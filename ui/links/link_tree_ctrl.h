#pragma once
// The "Transfer Folders" pane: the walker project's nodes that pass the tree's view filter, as a
// tree filled lazily (a level is listed when its parent is refreshed or opened), with each
// node's system icon, state icon, status colour and name, kept current while a walk changes
// thousands of nodes a second. The selected node becomes the link list's current node.
//
// Nodes tell the tree of their changes through a forwarder (link_tree_forwarder.h), which posts;
// the tree refreshes after 30 or 300 ms, never more than once per delay however many changes
// come. Every message that names a node carries its id and looks it up when it arrives.
// User-interface thread only.

#include <QPointer>
#include <cstdint>
#include <string>
#include <unordered_set>
#include <vector>

#include "core/tasks/delayed_message_service.h"
#include "links/tree/link_view_filter.h"
#include "platform/shell/system_image_list.h"
#include "ui/controls/virtual_tree_ctrl.h"
#include "ui/links/link_pane_partners.h"
#include "ui/links/link_tree_model.h"

class QDialog;

namespace tollaven {

class CCopyItemsJob;
class CLinkItem;
class CLinkTreeForwarder;
class CShellInfoLoader;
class CWalkProject;

inline constexpr int kLinkTreeCtrlId = 1012;
// Messages of the tree to itself.
inline constexpr uint32_t kLinkTreeRefreshMessage = 2725;   // wParam: refresh all
inline constexpr uint32_t kLinkTreeSelectionMessage = 2726; // wParam: the selected node's id
inline constexpr uint32_t kLinkTreeCopyPollMessage = 2730;
inline constexpr uint32_t kLinkTreeExpandMessage = 2741; // wParam: node id, lParam: 2 expand
// Status colours in the tree: a setting with no key of its own, off unless set.
inline constexpr uint16_t kSettingTreeStatusColors = 4112;
// The height of a row's icon strip.
inline constexpr int kLinkTreeIconStripHeight = 19;

class CLinkTreeCtrl : public CVirtualTreeCtrl, public ILinkTreePartner, private ILinkTreeRows {
public:
    explicit CLinkTreeCtrl(QWidget* parent = nullptr);
    ~CLinkTreeCtrl() override;

    // The control id, and the system icons warmed up.
    void Create(int id = kLinkTreeCtrlId);
    // Both hold a counted reference; `reset` runs Reset(true), `redraw` redraws.
    void SetProject(CWalkProject* project, bool reset);
    void SetShellLoader(CShellInfoLoader* loader, bool redraw);
    void SetPartnerList(ILinkListPartner* list) { m_partner = list; }
    CWalkProject* GetProject() const { return m_project; }

    // Children are sorted by name when the tree's sort flag is set.
    void SetSortChildren(bool on) { m_sortChildren = on; }
    // Duplicates are left out of the tree.
    void SetHideRepeating(bool on) { m_hideRepeating = on; }
    // Names without a duplicate's occurrence number.
    void SetExactNames(bool on) { m_exactNames = on; }
    CLinkViewFilter& GetViewFilter() { return m_filter; }

    // Without a project nothing. With `clear` every row goes first; then everything is
    // refreshed at once and, after a clear, the project's current start item is selected.
    void Reset(bool clear);
    // With a delay, a refresh is scheduled; one already scheduled that comes as soon stays, so
    // a steady stream of changes never postpones it. Without, every row (`all`) or the rows on
    // screen are refreshed now: rows whose nodes the project no longer holds go with their
    // subtrees; with nothing selected the first row is selected.
    void Refresh(bool all, int delayMs = 0);
    // -1 when the project no longer holds the node, else whether it changed since the tree
    // last looked; a node whose children changed is filled again.
    int RefreshItem(uint32_t id);
    // Lists the children of a row (kLinkTreeRoot: the start items) as the project has them.
    void FillChildren(uint32_t parentId);
    void SortChildren(uint32_t id, bool byKind);

    // ILinkTreePartner.
    int SelectItemById(uint32_t nodeId) override;
    int SelectParent() override;
    // The node of the selected row, of a row (no reference added), or null.
    CLinkItem* GetSelectedLinkItem() const;
    CLinkItem* GetLinkItem(uint32_t id) const { return m_model->GetItem(id); }
    uint32_t GetSelectedId() const { return m_model->IdOf(currentIndex()); }
    // Selects and shows a row that exists.
    bool SelectRow(uint32_t id);
    // Hands the selected node to the list after the delay, or at once.
    void UpdateSelection(int delayMs);

    // Item commands on the selected node: 1 when done (the project is woken).
    int DownloadSelected();
    int FetchInfoSelected();
    int RefreshSelected();
    int StopSelected();
    bool CanDownload() const;
    bool CanFetchInfo() const;
    bool CanStop() const;
    // Whether the selected node has local content; `multiple` for a listing or local folder.
    bool CanSaveTo(bool& multiple, std::string& address) const;
    // Copies the selected node's local files into the folder on the copy worker while the
    // dialog runs (it ends with 2 when the copy was stopped, 1 when done); 1 when handed over.
    int SaveTo(const std::string& folder, uint32_t flags, QDialog* dialog);
    // Ctrl+C: the selected node's address as text.
    bool CopyAddress();
    // Enter or a double click.
    bool ActivateSelected(bool byEnter);
    // Re-reads "Thumbnails/System Icon"; redraws.
    void ReloadSettings();

    // The tree walked by other components: rows in depth-first order.
    size_t GetItemCount() const { return m_model->GetRowCount(); }
    uint32_t GetFirstItem() const { return m_model->NextRow(kLinkTreeRoot, true); }
    uint32_t GetNextItem(uint32_t id) const { return m_model->NextRow(id, true); }
    std::string GetItemText(uint32_t id) const;

    CLinkTreeModel& GetModel() { return *m_model; }

    // The rows are the link tree's own model, by node id: the owner-data tree's item keys mean
    // nothing here.
    void ResetItems() = delete;
    bool RelistChildren(TreeItemKey) = delete;
    TreeItemKey ItemOf(const QModelIndex&) const = delete;
    QModelIndex IndexOf(TreeItemKey) const = delete;

protected:
    LResult OnMessage(uint32_t message, WParam wParam, LParam lParam) override;
    bool OnCustomDrawItem(QPainter& painter, const SItemPaint& item) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void startDrag(Qt::DropActions supportedActions) override;

private:
    // ILinkTreeRows.
    QString GetRowText(CLinkItem& item) override;
    void FillRow(uint32_t id) override;
    int GetRowHeight() const override;

    // Redraw stays off while refreshes and fills nest, and comes back with one repaint.
    class CRedrawPause {
    public:
        explicit CRedrawPause(CLinkTreeCtrl& tree);
        ~CRedrawPause();

    private:
        CLinkTreeCtrl& m_tree;
    };

    void Observe(CLinkItem* item);
    void Unobserve(CLinkItem* item);
    void RemoveAllRows();
    void FillTopLevelIfChanged();
    std::vector<uint32_t> VisibleRows() const;
    // The visible rows with every parent of theirs, each once, a parent before its children.
    std::vector<uint32_t> VisibleRowsAndTheirParents() const;
    void AddNewRows(uint32_t parentId, const std::vector<CLinkItem*>& items);
    void ExpandLater(uint32_t id);
    void ExpandNow(uint32_t id);
    void OnExpanded(const QModelIndex& index);
    void OnCurrentChanged(const QModelIndex& current);
    void OnItemsChanged();
    void OnCopyPoll();
    // The node of the selected row with a reference, or null.
    CLinkItem* TakeSelected() const;
    template <typename Command>
    int RunOnSelected(Command command);
    // Draws the system icon and the state icon side by side.
    void DrawItemIcons(QPainter& painter, CLinkItem& item, const QRect& strip);
    void DrawStatusIcon(QPainter& painter, CLinkItem& item, const QRect& square);

    CLinkTreeModel* m_model;
    CWalkProject* m_project = nullptr;         // counted
    CShellInfoLoader* m_shellLoader = nullptr; // counted
    ILinkListPartner* m_partner = nullptr;
    CLinkTreeForwarder* m_forwarder;
    CLinkViewFilter m_filter;
    bool m_hideRepeating = false;
    bool m_exactNames = false;
    bool m_sortChildren = false;
    bool m_systemIcons = true;
    // The stamps of the newest change seen by the last refresh, and of this one so far.
    uint32_t m_seenStamp = 0;
    uint32_t m_seenChildrenStamp = 0;
    uint32_t m_newestStamp = 0;
    uint32_t m_newestChildrenStamp = 0;
    int m_redrawPauses = 0;
    CDelayedMessage m_refreshMessage;
    int64_t m_refreshDueMs = 0;
    bool m_refreshAll = false;
    CDelayedMessage m_selectionMessage;
    CDelayedMessage m_copyPollMessage;
    // Rows to expand once their processing brings children, by node id.
    std::unordered_set<uint32_t> m_pendingExpansions;
    bool m_handlingExpansion = false;
    bool m_fillingForExpansion = false;
    bool m_mousePressed = false;
    CSystemImageLists m_systemImages;
    CCopyItemsJob* m_copyJob = nullptr;
    QPointer<QDialog> m_copyDialog;
};

} // namespace tollaven
