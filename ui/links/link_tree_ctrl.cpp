// The link tree's rows: refreshing them from the project, filling a level, expanding, selecting
// by id and handing the selection to the list.
#include "ui/links/link_tree_ctrl.h"

#include <QScrollBar>
#include <algorithm>
#include <unordered_map>

#include "core/settings/setting_ids.h"
#include "core/settings/settings_store.h"
#include "core/shell/icon_cache.h"
#include "links/tree/copy_items_job.h"
#include "links/tree/link_item.h"
#include "links/tree/link_item_texts.h"
#include "links/tree/link_sort.h"
#include "links/walk/walk_project.h"
#include "platform/kernel/clock.h"
#include "platform/window/control_id.h"
#include "ui/links/item_load_request.h"
#include "ui/links/link_tree_forwarder.h"
#include "viewers/loaders/shell_info_loader.h"

namespace tollaven {
namespace {

bool IsFolderType(int32_t type) {
    return type == kLinkTypeLocalFolder || type == kLinkTypeVirtualFolder;
}

// Both statuses let FillChildren act on a pending expansion; with another status the id stays in
// m_pendingExpansions for a later fill.
bool IsFetched(int32_t status) {
    return status == kLinkStatusParsed || status == kLinkStatusDownloaded;
}

// "Thumbnails/System Icon", on unless set otherwise.
bool ReadSystemIconSetting() {
    const CSettingsStore* store = GetSettingsStore();
    return !store->Has(kSettingThumbnailsSystemIcon) ||
           store->GetIntValue(kSettingThumbnailsSystemIcon) != 0;
}

// Gives back one counted reference per item; the list itself is left as it is, so its pointers
// must not be used afterwards unless something else holds the items.
void ReleaseAll(const std::vector<CLinkItem*>& items) {
    for (CLinkItem* item : items) {
        item->Release();
    }
}

} // namespace

// Pauses nest by count: a Refresh that calls FillChildren, which calls itself for a kept row,
// takes the count from 0 to 3, and only the first step turns updates off.
CLinkTreeCtrl::CRedrawPause::CRedrawPause(CLinkTreeCtrl& tree) : m_tree(tree) {
    if (m_tree.m_redrawPauses++ == 0) {
        m_tree.setUpdatesEnabled(false);
    }
}

// Only the pause that brings the count back to 0 turns updates on again, so an inner fill that
// ends early in a refresh does not paint a half-changed tree.
CLinkTreeCtrl::CRedrawPause::~CRedrawPause() {
    if (--m_tree.m_redrawPauses == 0) {
        m_tree.setUpdatesEnabled(true);
        m_tree.viewport()->update();
    }
}

namespace {

// How long after a scroll the rows come to be looked at: a drag of the scroll bar costs one look.
constexpr int kScrolledRefreshMs = 100;

} // namespace

CLinkTreeCtrl::CLinkTreeCtrl(QWidget* parent)
    : CVirtualTreeCtrl(parent), m_model(new CLinkTreeModel(*this, this)),
      m_forwarder(new CLinkTreeForwarder(GetHandle())) {
    // The folder group and the pages show, files and nodes of no known type do not.
    m_filter.SetGroupMode(kLinkViewGroupFolder, kLinkViewShow);
    m_filter.SetGroupMode(kLinkViewGroupPage, kLinkViewShow);
    m_filter.SetGroupMode(kLinkViewGroupOther, kLinkViewHide);
    m_filter.SetGroupMode(kLinkViewGroupUnknown, kLinkViewHide);
    m_systemIcons = ReadSystemIconSetting();
    setModel(m_model);
    setDragEnabled(true);
    setDragDropMode(QAbstractItemView::DragOnly);
    // Two 16 pixel icons side by side and 2 pixels more give a strip of 34 by 19.
    setIconSize(QSize(2 * 16 + 2, kLinkTreeIconStripHeight));
    connect(this, &QTreeView::expanded, this,
            [this](const QModelIndex& index) { OnExpanded(index); });
    // The view gets its selection model from setModel, so this connection has to come after that
    // call; made earlier, it would be tied to a selection model that is then replaced.
    connect(selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& current) { OnCurrentChanged(current); });
    // Rows that come on screen are looked at again: their levels may have changed while they
    // were out of sight.
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this,
            [this] { Refresh(false, kScrolledRefreshMs); });
}

CLinkTreeCtrl::~CLinkTreeCtrl() {
    // No change reaches the tree from here on; the rows let go of their nodes.
    m_forwarder->Detach();
    // Delayed messages are addressed to this window's handle, so none may be left pending when the
    // object goes.
    m_refreshMessage.Cancel();
    m_selectionMessage.Cancel();
    m_copyPollMessage.Cancel();
    if (m_copyJob != nullptr) {
        m_copyJob->Stop();
        delete m_copyJob;
    }
    // The signals are cut before the rows go: removing them can move the current row or the scroll
    // bar, and the handlers would then schedule new messages after the ones above were cancelled.
    selectionModel()->disconnect(this);
    verticalScrollBar()->disconnect(this);
    disconnect(this, &QTreeView::expanded, nullptr, nullptr);
    RemoveAllRows();
    // The view lets go of the model before it is deleted. The forwarder is released only after
    // that, as RemoveAllRows still passes it to each node's RemoveObserver.
    setModel(nullptr);
    delete m_model;
    m_forwarder->Release();
    if (m_shellLoader != nullptr) {
        m_shellLoader->Release();
    }
    if (m_project != nullptr) {
        m_project->Release();
    }
}

void CLinkTreeCtrl::Create(int id) {
    SetControlId(this, id);
    // The page and mail icons are asked once now rather than on the first paint.
    GetItemIconIndex(kLinkTypeHtml, "", true);
    GetItemIconIndex(kLinkTypeMailto, "", true);
}

// The new project is referenced before the old one is released, so passing in the project already
// held does not drop its last reference on the way. The old rows are removed while their project
// is still held. With `reset` false the tree stays empty until a later refresh, and a null project
// leaves it empty.
void CLinkTreeCtrl::SetProject(CWalkProject* project, bool reset) {
    if (project != nullptr) {
        project->AddRef();
    }
    if (m_project != nullptr) {
        RemoveAllRows();
        m_project->Release();
    }
    m_project = project;
    m_model->SetProject(project);
    if (reset) {
        Reset(true);
    }
}

// As in SetProject, the new loader gains its reference before the old one loses its own, which
// also covers the same loader being set twice.
void CLinkTreeCtrl::SetShellLoader(CShellInfoLoader* loader, bool redraw) {
    if (loader != nullptr) {
        loader->AddRef();
    }
    if (m_shellLoader != nullptr) {
        m_shellLoader->Release();
    }
    m_shellLoader = loader;
    if (redraw) {
        RedrawItems();
    }
}

// Each row's node is observed from the moment the row takes it until the row is removed or its
// node is replaced. Every AddObserver here needs its Unobserve, or a node would keep reporting to
// a tree that no longer shows it.
void CLinkTreeCtrl::Observe(CLinkItem* item) {
    item->AddObserver(m_forwarder);
}

void CLinkTreeCtrl::Unobserve(CLinkItem* item) {
    item->RemoveObserver(m_forwarder);
}

void CLinkTreeCtrl::RemoveAllRows() {
    m_model->RemoveAllRows([this](CLinkItem* item) { Unobserve(item); });
}

void CLinkTreeCtrl::Reset(bool clear) {
    if (m_project == nullptr) {
        return;
    }
    if (clear) {
        RemoveAllRows();
        m_pendingExpansions.clear();
    }
    // The stamps go back to zero before Refresh, which copies them as its starting point. Left as
    // they were, nodes unchanged since the last refresh would be passed over.
    m_seenStamp = m_seenChildrenStamp = 0;
    Refresh(true);
    if (clear) {
        // This comes after the refresh because the lookup opens ancestors from rows that exist,
        // and after a clear there are none until the top level is filled.
        SelectItemById(m_project->GetLastStartId());
    }
}

void CLinkTreeCtrl::Refresh(bool all, int delayMs) {
    if (delayMs > 0) {
        const int64_t due = GetMillisecondsSinceStart() + delayMs;
        // A request for all rows is remembered even when the pending message stays and was posted
        // for visible rows only; the immediate refresh adds this flag to its argument, so the
        // wider request is not lost.
        m_refreshAll = m_refreshAll || all;
        // A pending refresh that comes as soon stays: a steady stream of changes must not keep
        // pushing the refresh away. A sooner one takes its place.
        if (m_refreshMessage.IsPending() && m_refreshDueMs <= due) {
            return;
        }
        m_refreshDueMs = due;
        m_refreshMessage.Post(delayMs, GetHandle(), kLinkTreeRefreshMessage, m_refreshAll ? 1 : 0,
                              0, true);
        return;
    }
    // A refresh that runs now takes over the scheduled one, including its wish for all rows.
    m_refreshMessage.Cancel();
    all = all || m_refreshAll;
    m_refreshAll = false;
    if (m_project == nullptr) {
        return;
    }
    CRedrawPause pause(*this);
    // The newest stamps rise as rows are looked at, while the seen stamps stay fixed until the
    // end. If a row with stamp 45 raised the seen stamp from 40 at once, a later row with stamp 42
    // would be taken for unchanged.
    m_newestStamp = m_seenStamp;
    m_newestChildrenStamp = m_seenChildrenStamp;
    FillTopLevelIfChanged();
    if (all) {
        uint32_t id = m_model->NextRow(kLinkTreeRoot, true);
        while (id != kLinkTreeRoot) {
            if (RefreshItem(id) < 0) {
                // The next row is found before the removal, while this row still has a place in
                // the tree, and without descending, because its subtree goes with it. For a row
                // that stays, the step comes after RefreshItem, so children it has just listed are
                // visited too.
                const uint32_t next = m_model->NextRow(id, false);
                m_model->RemoveRows(m_model->GetParentId(id), {id},
                                    [this](CLinkItem* item) { Unobserve(item); });
                id = next;
            } else {
                id = m_model->NextRow(id, true);
            }
        }
    } else {
        for (uint32_t id : VisibleRowsAndTheirParents()) {
            // The ids were collected before the loop, and refreshing a parent can remove rows
            // further down the list, so each is checked again.
            if (m_model->HasRow(id) && RefreshItem(id) < 0) {
                m_model->RemoveRows(m_model->GetParentId(id), {id},
                                    [this](CLinkItem* item) { Unobserve(item); });
            }
        }
    }
    m_seenStamp = m_newestStamp;
    m_seenChildrenStamp = m_newestChildrenStamp;
    if (!currentIndex().isValid()) {
        SelectRow(m_model->NextRow(kLinkTreeRoot, true));
    }
}

std::vector<uint32_t> CLinkTreeCtrl::VisibleRows() const {
    std::vector<uint32_t> ids;
    const int bottom = viewport()->height();
    // Goes down the rows as laid out, closed levels skipped, until one starts below the view. In a
    // view 100 pixels high a row whose top is at 95 still counts, though cut off, and one at 114
    // ends the loop.
    for (QModelIndex index = indexAt(QPoint(1, 1)); index.isValid(); index = indexBelow(index)) {
        if (visualRect(index).top() >= bottom) {
            break;
        }
        ids.push_back(m_model->IdOf(index));
    }
    return ids;
}

std::vector<uint32_t> CLinkTreeCtrl::VisibleRowsAndTheirParents() const {
    // Parents first, so that a parent above the view that gained children lists them before its
    // rows on screen are looked at.
    std::vector<uint32_t> ids;
    std::unordered_set<uint32_t> seen;
    for (const uint32_t visible : VisibleRows()) {
        std::vector<uint32_t> chain;
        // The climb stops at the first id already seen, since that row's parents were added with
        // it. If rows 5 and 6 are visible under 2, which is under 1, row 5 gives 1, 2, 5 and row 6
        // adds only itself.
        for (uint32_t id = visible; id != kLinkTreeRoot && seen.insert(id).second;
             id = m_model->GetParentId(id)) {
            chain.push_back(id);
        }
        ids.insert(ids.end(), chain.rbegin(), chain.rend());
    }
    return ids;
}

// Compares the project's start items with the top rows by count and membership, so a mere change
// of order does not list them again. An empty top level is filled regardless.
void CLinkTreeCtrl::FillTopLevelIfChanged() {
    CDataItemArray roots;
    m_project->GetRootItems(roots);
    const std::vector<uint32_t>& shown = m_model->GetChildIds(kLinkTreeRoot);
    bool same = roots.size() == shown.size();
    for (size_t i = 0; same && i < roots.size(); ++i) {
        same = std::find(shown.begin(), shown.end(), roots[i]->GetId()) != shown.end();
    }
    // GetRootItems hands over a reference with each item, which is given back here once the ids
    // are compared.
    for (CBaseDataItem* root : roots) {
        root->Release();
    }
    if (!same || shown.empty()) {
        FillChildren(kLinkTreeRoot);
    }
}

int CLinkTreeCtrl::RefreshItem(uint32_t id) {
    // The lookup adds a reference, so the node stays alive through the refill below and is
    // released at the end.
    CLinkItem* node = m_project != nullptr ? m_project->FindItem(id, true) : nullptr;
    if (node == nullptr) {
        return -1;
    }
    // The project can hold another object under the same id. The row then changes over to it: the
    // new node is observed, and the old one comes back from ReplaceItem to be unobserved and
    // released.
    if (node != m_model->GetHeldItem(id)) {
        Observe(node);
        CLinkItem* old = m_model->ReplaceItem(id, node);
        Unobserve(old);
        old->Release();
    }
    const bool changed = node->ChangedSince(m_seenStamp, m_newestStamp);
    if (changed) {
        m_model->ChangedRow(id);
    }
    // A listed level is compared with the stamp it was listed at; a row not yet filled with the
    // last refresh's, as its button follows whether it has children.
    const bool refill =
        m_model->IsFilled(id)
            ? m_model->IsFilledBefore(id, node->GetChildrenStamp())
            : node->ChildrenChangedSince(m_seenChildrenStamp, m_newestChildrenStamp);
    if (refill) {
        FillChildren(id);
    }
    node->Release();
    return changed ? 1 : 0;
}

void CLinkTreeCtrl::FillRow(uint32_t id) {
    FillChildren(id);
}

// Brings one level in line with the project by node id, keeping the rows that stay so that their
// expansion and selection survive. With rows 4, 7, 9 shown and 7, 9, 12 wanted, 4 is removed, 7
// and 9 are kept and 12 is added. Each entry of `wanted` carries one reference, given back either
// when its row is matched or by ReleaseAll after the new rows are in.
void CLinkTreeCtrl::FillChildren(uint32_t parentId) {
    if (m_project == nullptr) {
        return;
    }
    CLinkItem* parent = nullptr;
    uint32_t childrenStamp = 0;
    std::vector<CLinkItem*> wanted;
    if (parentId == kLinkTreeRoot) {
        CDataItemArray roots;
        m_project->GetRootItems(roots);
        // Start items are listed without the view filter, and the references that came with the
        // array pass to `wanted`.
        for (CBaseDataItem* root : roots) {
            wanted.push_back(static_cast<CLinkItem*>(root));
        }
    } else {
        parent = m_model->GetItem(parentId);
        if (parent == nullptr) {
            return;
        }
        // The filter takes up the duplicates setting at each fill, so a change made by
        // SetHideRepeating shows in a level only when that level is listed again.
        m_filter.SetHideDuplicates(m_hideRepeating);
        // Held from reading the count to the last child, so that the indexes below stay valid
        // against changes made under the same lock.
        CScopedLock lock(GetDataItemLock());
        // Taken before the children are read: a change while they are read lists them again.
        childrenStamp = parent->GetChildrenStamp();
        const int32_t count = parent->GetChildCount();
        wanted.reserve(static_cast<size_t>(count));
        for (int32_t i = 0; i < count; ++i) {
            CLinkItem* child = CLinkItem::FromItem(parent->GetChild(i, false));
            if (child != nullptr && m_filter.Accept(*child)) {
                // GetChild was asked for no reference, so one is taken while the lock is held; the
                // child is used long after the lock is released.
                child->AddRef();
                wanted.push_back(child);
            }
        }
    }
    CRedrawPause pause(*this);
    std::unordered_map<uint32_t, size_t> wantedIndex;
    wantedIndex.reserve(wanted.size());
    for (size_t i = 0; i < wanted.size(); ++i) {
        wantedIndex.emplace(wanted[i]->GetId(), i);
    }
    // Rows to remove are only collected here, because removing them inside the loop would change
    // the id list it runs over.
    std::vector<uint32_t> gone;
    std::vector<uint32_t> kept;
    for (uint32_t id : m_model->GetChildIds(parentId)) {
        const auto found = wantedIndex.find(id);
        if (found == wantedIndex.end()) {
            gone.push_back(id);
            continue;
        }
        CLinkItem* node = wanted[found->second];
        if (node != m_model->GetHeldItem(id)) {
            Observe(node);
            CLinkItem* old = m_model->ReplaceItem(id, node);
            Unobserve(old);
            old->Release();
        }
        // An emptied entry marks a node that already has a row; what is left in `wanted`
        // afterwards is new.
        wanted[found->second] = nullptr;
        node->Release();
        kept.push_back(id);
    }
    m_model->RemoveRows(parentId, gone, [this](CLinkItem* item) { Unobserve(item); });
    std::vector<CLinkItem*> added;
    for (CLinkItem* node : wanted) {
        if (node != nullptr) {
            added.push_back(node);
        }
    }
    AddNewRows(parentId, added);
    ReleaseAll(added);
    m_model->SetFilled(parentId, childrenStamp);
    // Kept rows whose own levels were listed are listed again where their children changed.
    for (uint32_t id : kept) {
        CLinkItem* node = m_model->GetHeldItem(id);
        if (node != nullptr && m_model->IsFilledBefore(id, node->GetChildrenStamp())) {
            // The recursion goes only into kept rows that had been listed before. A row added just
            // now is filled when it is refreshed or opened.
            FillChildren(id);
        }
    }
    if (parent != nullptr) {
        const int32_t status = parent->GetStatus();
        // The id is taken out only once the node's status is a fetched one; until then it waits
        // for a later fill. The expansion is posted because this level is still being worked on.
        if (IsFetched(status) && m_pendingExpansions.erase(parentId) != 0) {
            ExpandLater(parentId);
        }
        // A parsed node shows its button by the children it really has.
        if (status == kLinkStatusParsed) {
            // Withdraws the button that AddNewRows gave an available folder in advance, so a
            // folder that turns out to be empty loses it.
            m_model->SetExpandable(parentId, false);
        }
    }
    if (m_sortChildren) {
        // Sorting comes last, as new rows are appended behind the kept ones.
        SortChildren(parentId, false);
    }
}

void CLinkTreeCtrl::AddNewRows(uint32_t parentId, const std::vector<CLinkItem*>& items) {
    if (items.empty()) {
        return;
    }
    // The rows must be in the model before the loop, which sets their expandable state by id.
    m_model->AppendRows(parentId, items, [this](CLinkItem* item) { Observe(item); });
    const bool autoExpand = GetSettingsStore()->GetIntValue(kSettingAutoExpand) > 0;
    for (CLinkItem* node : items) {
        const uint32_t id = node->GetId();
        if (IsFolderType(node->GetType()) && node->IsAvailable()) {
            // The folder gets its button before its children are known, so that the user can open
            // it and thereby have it read.
            m_model->SetExpandable(id, true);
        }
        if (m_systemIcons) {
            RequestItemIcon(m_shellLoader, node);
        }
        // New start items (and the folders above them) open by themselves once they have
        // children; deeper levels are opened by the user.
        const int32_t status = node->GetStatus();
        if (autoExpand && node->GetLevel() == 0 && node->GetChildCount() > 0 &&
            status != kLinkStatusProcessing && status != kLinkStatusParsing &&
            (parentId == kLinkTreeRoot || isExpanded(m_model->IndexOfId(parentId)))) {
            ExpandLater(id);
        }
    }
}

void CLinkTreeCtrl::SortChildren(uint32_t id, bool byKind) {
    const int column = byKind ? kLinkColumnOrder : kLinkColumnName;
    m_model->SortRows(id, [column](CLinkItem* a, CLinkItem* b) {
        // Rows without a node sort first. Two of them compare as equal, with false in both
        // directions, as a sort needs from its comparison.
        if (a == nullptr || b == nullptr) {
            return a == nullptr && b != nullptr;
        }
        return CompareLinkItems(*a, *b, column) < 0;
    });
}

void CLinkTreeCtrl::ExpandLater(uint32_t id) {
    // The 2 is the value OnMessage checks for. The row may be gone when the message arrives;
    // ExpandNow then finds no index for the id and does nothing.
    PostMessage(GetHandle(), kLinkTreeExpandMessage, id, 2);
}

void CLinkTreeCtrl::ExpandNow(uint32_t id) {
    const QModelIndex index = m_model->IndexOfId(id);
    if (!index.isValid() || isExpanded(index)) {
        return;
    }
    // The tree opens this row itself: it is filled, not processed again.
    m_fillingForExpansion = true;
    FillChildren(id);
    expand(index);
    m_fillingForExpansion = false;
}

void CLinkTreeCtrl::OnExpanded(const QModelIndex& index) {
    if (m_project == nullptr || m_handlingExpansion || m_fillingForExpansion) {
        return;
    }
    // Keeps an expansion that arises during the fill below from starting another round of
    // processing.
    m_handlingExpansion = true;
    const uint32_t id = m_model->IdOf(index);
    if (CLinkItem* node = m_model->GetItem(id); node != nullptr && node->IsAvailable()) {
        // Opened by the user: what the node holds is read again, and the row opens again once
        // that brings its children.
        m_pendingExpansions.insert(id);
        node->Reprocess();
        m_project->Wake();
    }
    FillChildren(id);
    m_handlingExpansion = false;
}

// Returns 1 when the node's row is selected, -1 when only its nearest listed ancestor could be,
// and 0 when nothing was selected.
int CLinkTreeCtrl::SelectItemById(uint32_t nodeId) {
    if (nodeId == kLinkTreeRoot || m_project == nullptr) {
        return 0;
    }
    if (m_model->GetItem(nodeId) != nullptr) {
        SelectRow(nodeId);
        return 1;
    }
    CLinkItem* node = m_project->FindItem(nodeId, true);
    if (node == nullptr) {
        return 0;
    }
    std::vector<uint32_t> ancestors;
    for (CBaseDataItem* up = node->GetParent(true); up != nullptr;) {
        ancestors.push_back(up->GetId());
        // The next parent is fetched before this one is released, so the climb holds a reference
        // at every step.
        CBaseDataItem* next = up->GetParent(true);
        up->Release();
        up = next;
    }
    node->Release();
    uint32_t deepest = kLinkTreeRoot;
    // The list runs from the nearest parent up, so it is walked backwards: opening a row lists the
    // level below it. For node 9 under 5 under 2, opening 2 brings row 5 and opening 5 brings row
    // 9. If the filter leaves out 5, row 2 is selected and -1 returned.
    for (auto it = ancestors.rbegin(); it != ancestors.rend(); ++it) {
        if (m_model->HasRow(*it)) {
            ExpandNow(*it);
            deepest = *it;
        }
    }
    if (m_model->HasRow(nodeId)) {
        SelectRow(nodeId);
        return 1;
    }
    if (deepest != kLinkTreeRoot) {
        SelectRow(deepest);
        return -1;
    }
    return 0;
}

bool CLinkTreeCtrl::SelectRow(uint32_t id) {
    const QModelIndex index = m_model->IndexOfId(id);
    if (!index.isValid()) {
        return false;
    }
    // Any closed parent is opened first, so that the row can be scrolled to. Setting the current
    // row then triggers OnCurrentChanged, which schedules the handover to the list.
    for (QModelIndex up = index.parent(); up.isValid(); up = up.parent()) {
        if (!isExpanded(up)) {
            ExpandNow(m_model->IdOf(up));
        }
    }
    setCurrentIndex(index);
    scrollTo(index);
    return true;
}

int CLinkTreeCtrl::SelectParent() {
    const uint32_t id = GetSelectedId();
    const uint32_t parent = m_model->GetParentId(id);
    if (id == kLinkTreeRoot || parent == kLinkTreeRoot) {
        return 0;
    }
    SelectRow(parent);
    // SelectRow has just scheduled a delayed handover through OnCurrentChanged; this cancels it
    // and gives the list the parent at once.
    UpdateSelection(0);
    return 1;
}

CLinkItem* CLinkTreeCtrl::GetSelectedLinkItem() const {
    return m_model->GetItem(GetSelectedId());
}

void CLinkTreeCtrl::OnCurrentChanged(const QModelIndex&) {
    UpdateSelection(m_mousePressed ? 50 : 300);
    // The flag serves one change of row, so the next one without a mouse press gets the longer
    // delay of 300 ms again.
    m_mousePressed = false;
}

void CLinkTreeCtrl::UpdateSelection(int delayMs) {
    if (delayMs > 0) {
        m_selectionMessage.Post(delayMs, GetHandle(), kLinkTreeSelectionMessage, GetSelectedId(), 0,
                                true);
        return;
    }
    m_selectionMessage.Cancel();
    if (m_partner != nullptr) {
        // With no row selected the list is given null as its current node.
        m_partner->SetCurrentNode(GetSelectedLinkItem(), 0);
    }
}

std::string CLinkTreeCtrl::GetItemText(uint32_t id) const {
    CLinkItem* item = m_model->GetItem(id);
    return item != nullptr ? item->GetDisplayName(!m_exactNames) : std::string();
}

QString CLinkTreeCtrl::GetRowText(CLinkItem& item) {
    return QString::fromStdString(item.GetDisplayName(!m_exactNames));
}

void CLinkTreeCtrl::OnItemsChanged() {
    const SLinkTreeChanges changes = m_forwarder->TakeChanges();
    if (changes.childStatus) {
        // A child's status can affect how its parent's row looks without the parent's own stamp
        // moving, so the next refresh compares from zero.
        m_seenStamp = 0;
    }
    if (changes.data) {
        Refresh(false, 300);
    }
    // When both kinds of change came, this call asks for an earlier time than the one above and
    // replaces it: 30 ms wins over 300.
    if (changes.children || changes.childStatus) {
        Refresh(false, 30);
    }
}

LResult CLinkTreeCtrl::OnMessage(uint32_t message, WParam wParam, LParam lParam) {
    switch (message) {
    case kLinkTreeRefreshMessage:
        Refresh(wParam != 0);
        return 0;
    case kLinkTreeSelectionMessage: {
        // The row chosen then may be gone: what is selected now is handed over.
        UpdateSelection(0);
        return 0;
    }
    case kLinkTreeExpandMessage:
        if (lParam == 2) {
            ExpandNow(static_cast<uint32_t>(wParam));
        }
        return 0;
    case kLinkTreeItemsChangedMessage:
        OnItemsChanged();
        return 0;
    case kLinkTreeCopyPollMessage:
        OnCopyPoll();
        return 0;
    default:
        return CVirtualTreeCtrl::OnMessage(message, wParam, lParam);
    }
}

void CLinkTreeCtrl::ReloadSettings() {
    // AddNewRows reads this flag when it asks for icons, so the new value counts for rows added
    // from now on; this function itself only redraws those already listed.
    m_systemIcons = ReadSystemIconSetting();
    RedrawItems();
}

} // namespace tollaven
