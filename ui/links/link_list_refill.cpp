// The link list's refill: the children of the current node become the rows (node ids), sorted,
// with the selection and the current row kept by node id; between rebuilds only the rows whose
// nodes changed are asked again. Also the observed and counted sets that follow the rows, the
// active item and sorting.

#include <QAbstractItemView>
#include <QFontMetrics>
#include <QHeaderView>
#include <QListView>
#include <algorithm>

#include "links/tree/link_item.h"
#include "links/tree/link_item_texts.h"
#include "links/tree/link_sort.h"
#include "links/tree/link_stats.h"
#include "links/walk/walk_project.h"
#include "ui/controls/selected_rows.h"
#include "ui/links/item_load_request.h"
#include "ui/links/link_list_ctrl.h"
#include "viewers/loaders/content_loader.h"

namespace tollaven {

namespace {

// The children a view lists: those its filter accepts, without duplicates when repeating
// links are hidden.
class CListedFilter final : public IDataItemFilter {
public:
    CListedFilter(const CLinkViewFilter& filter, bool hideRepeating)
        : m_filter(filter), m_hideRepeating(hideRepeating) {}
    bool Accepts(CBaseDataItem* item) override {
        const CLinkItem* node = CLinkItem::FromItem(item);
        // A repeated link is shown by its primary node, not by whichever comes first, so the
        // choice does not hang on the order of the children.
        return node != nullptr && m_filter.Accept(*node) && (!m_hideRepeating || node->IsPrimary());
    }

private:
    const CLinkViewFilter& m_filter;
    bool m_hideRepeating;
};

// The references in the array pass to the returned vector, which the caller gives up with
// ReleaseAll; an item that is no link node loses its reference here.
std::vector<CLinkItem*> ToLinkItems(CDataItemArray& items) {
    std::vector<CLinkItem*> nodes;
    nodes.reserve(items.size());
    for (CBaseDataItem* item : items) {
        if (CLinkItem* node = CLinkItem::FromItem(item))
            nodes.push_back(node);
        else
            item->Release();
    }
    return nodes;
}

void ReleaseAll(const std::vector<CLinkItem*>& items) {
    for (CLinkItem* item : items)
        item->Release();
}

bool IsReprocessable(int32_t status) {
    switch (status) {
    case kLinkStatusStopped:
    case kLinkStatusMaxRecursion:
    case kLinkStatusFiltered:
    case kLinkStatusExternal:
    case kLinkStatusInfoOnly:
    case kLinkStatusParsed:
    case kLinkStatusDownloaded:
        return true;
    default:
        return false;
    }
}

} // namespace

void CLinkListCtrl::Refill(int delayMs, uint32_t flags) {
    // Flags add up until a refill runs: a rebuild (1) and a resort (2) asked for in turn leave 3,
    // and one refill serves both.
    m_pendingFlags |= flags;
    if (delayMs > 0) {
        // A pending refill stays: a walk that changes the node all the time still sees one
        // refill per delay.
        m_refillMessage.Post(delayMs, GetHandle(), kLinkListRefillMessage, 0, 0, false);
        return;
    }
    RunFill(0);
}

void CLinkListCtrl::RunFill(uint32_t flags) {
    // While the depth is above 0, OnViewScrolled asks for nothing, so scrolling done during the
    // refill does not call for another one. Each way out has to count it down again.
    ++m_fillDepth;
    flags |= m_pendingFlags;
    // Taken and cleared before the work, and the waiting message is cancelled, so this run answers
    // the delayed requests too. Without a project the flags are dropped as well.
    m_pendingFlags = 0;
    m_refillMessage.Cancel();
    if (m_project == nullptr) {
        --m_fillDepth;
        return;
    }
    // Requests still waiting are for rows that may be off screen now; the visible ones ask
    // again below.
    if (m_contentLoader != nullptr)
        m_contentLoader->CancelAll();
    if (m_currentNode != nullptr && m_project->IsItemMissing(m_currentNode->GetId())) {
        m_currentNode->RemoveObserver(m_observers[2]);
        m_currentNode->Release();
        m_currentNode = nullptr;
        // Whatever node comes next has nothing to do with the rows of this one, so its first
        // rebuild resets the model.
        m_resetRows = true;
    }
    if (m_currentNode == nullptr) {
        EmptyList();
        UpdateActiveItem(0);
        --m_fillDepth;
        return;
    }
    // The rows come from the node answered here, which may be another than m_currentNode; its
    // reference is given back after the rows are built.
    CLinkItem* node = m_currentNode->GetPrimaryReference();
    if ((flags & kRefillReprocess) != 0 && IsReprocessable(m_currentNode->GetStatus())) {
        node->Reprocess();
        m_project->Wake();
    }
    // Asked on its own line and not inside the condition, so m_childrenStamp moves on even when a
    // flag forces the rebuild anyway; otherwise the next refill would rebuild for the same change
    // once more.
    const bool childrenChanged = node->ChildrenChangedSince(m_childrenStamp, m_childrenStamp);
    if (childrenChanged || (flags & (kRefillRebuild | kRefillResort)) != 0)
        Rebuild(node);
    else
        UpdateChanged(node);
    node->Release();
    UpdateWaitCursor();
    --m_fillDepth;
}

void CLinkListCtrl::EmptyList() {
    UnobserveAll();
    m_ids.clear();
    m_rows.clear();
    SetItemCountEx(0);
    SyncSelectedStats();
}

std::vector<CLinkItem*> CLinkListCtrl::CollectChildren(CLinkItem* node, uint32_t& stamp) {
    CListedFilter filter(m_filter, m_hideRepeating);
    CDataItemArray items;
    node->GetChangedItems(stamp, &items, nullptr, false, &filter);
    return ToLinkItems(items);
}

void CLinkListCtrl::Rebuild(CLinkItem* node) {
    QAbstractItemView* view = ActiveView();
    // Painting stays off until rows, selection and layout agree again, so no half-built state
    // shows.
    view->setUpdatesEnabled(false);
    m_cache.PruneMissing(*m_project);
    // In Fixed mode a change of size does not lay the icons out again; the single layout after the
    // fill does it, then Adjust returns.
    IconView()->setResizeMode(QListView::Fixed);
    uint32_t current = 0;
    // Read before ApplyIds replaces m_ids, because the selection model knows only rows and the old
    // ids say which nodes they were.
    const std::unordered_set<uint32_t> selected = SelectedIds(current);
    uint32_t stamp = 0;
    std::vector<CLinkItem*> items = CollectChildren(node, stamp);
    m_newestStamp = stamp;
    // A top node without children shows itself, so that a single file's job lists something.
    CBaseDataItem* parent = node->GetParent(true);
    if (items.empty() && parent == nullptr) {
        // The vector holds a reference on each of its nodes and ReleaseAll drops one from each, so
        // the node needs one of its own here.
        node->AddRef();
        items.push_back(node);
    }
    if (parent != nullptr)
        parent->Release();
    SortItems(items);
    // Needs the nodes still held, so it comes before ReleaseAll; from there on only ids are kept.
    SyncListed(items);
    std::vector<uint32_t> ids(items.size());
    std::transform(items.begin(), items.end(), ids.begin(),
                   [](const CLinkItem* item) { return item->GetId(); });
    ReleaseAll(items);
    const bool wasEmpty = m_ids.empty();
    ApplyIds(std::move(ids), !m_resetRows);
    m_resetRows = false;
    RestoreSelection(selected, current);
    // The first row becomes current but not selected (NoUpdate), so the arrow keys have a place to
    // start from when an empty list fills.
    if (wasEmpty && !m_ids.empty() && !view->currentIndex().isValid())
        view->selectionModel()->setCurrentIndex(view->model()->index(0, 0),
                                                QItemSelectionModel::NoUpdate);
    if (GetView() != kListViewReport)
        IconView()->doItemsLayout();
    IconView()->setResizeMode(QListView::Adjust);
    view->setUpdatesEnabled(true);
    UpdateVisibleItems();
    RedrawVisible(0);
    UpdateActiveItem(0);
}

void CLinkListCtrl::UpdateChanged(CLinkItem* node) {
    uint32_t stamp = m_newestStamp;
    CDataItemArray found;
    // No filter is passed, so nodes the filter now refuses come back too; their rows could not be
    // found and taken away otherwise.
    node->GetChangedItems(stamp, &found, nullptr, false, nullptr);
    m_newestStamp = stamp;
    std::vector<CLinkItem*> changed = ToLinkItems(found);
    CListedFilter filter(m_filter, m_hideRepeating);
    std::unordered_set<uint32_t> removed;
    std::vector<uint32_t> added;
    std::vector<int> rows;
    for (CLinkItem* item : changed) {
        // Row and filter together decide: listed and accepted is redrawn, listed and refused
        // leaves, unlisted and accepted joins, and unlisted and refused is passed over.
        const int row = FindIndexById(item->GetId());
        const bool accepted = filter.Accepts(item);
        if (row >= 0 && accepted)
            rows.push_back(row);
        else if (row >= 0)
            removed.insert(item->GetId());
        else if (accepted)
            added.push_back(item->GetId());
    }
    ReleaseAll(changed);
    if (!removed.empty() || !added.empty()) {
        // Rows leave or join: the rows after them move up, new ones go to the end until the
        // next sort, and the selection follows the nodes.
        uint32_t current = 0;
        const std::unordered_set<uint32_t> selected = SelectedIds(current);
        std::vector<uint32_t> ids;
        ids.reserve(m_ids.size() + added.size());
        // With rows 5, 7, 9, node 7 refused and node 12 new, the ids become 5, 9, 12.
        std::copy_if(m_ids.begin(), m_ids.end(), std::back_inserter(ids),
                     [&](uint32_t id) { return removed.count(id) == 0; });
        ids.insert(ids.end(), added.begin(), added.end());
        std::vector<CLinkItem*> items;
        for (uint32_t id : ids) {
            // A node that has left the project is not observed or counted here, but its id stays
            // in ids and so keeps its row.
            if (CLinkItem* item = m_project->FindItem(id, true))
                items.push_back(item);
        }
        SyncListed(items);
        ReleaseAll(items);
        ApplyIds(std::move(ids), true);
        RestoreSelection(selected, current);
    } else {
        for (int row : rows)
            RedrawItems(row, row);
    }
    UpdateVisibleItems();
}

void CLinkListCtrl::SortItems(std::vector<CLinkItem*>& items) const {
    SortLinkItems(items, GetSortColumnId(), m_sortDirection);
}

void CLinkListCtrl::ApplyIds(std::vector<uint32_t> ids, bool keepRows) {
    m_ids = std::move(ids);
    m_rows.clear();
    m_rows.reserve(m_ids.size());
    // m_rows is the inverse of m_ids and has to be rebuilt with it: ids 40, 12 give row 0 for 40
    // and row 1 for 12. FindIndexById reads only this map.
    for (size_t row = 0; row < m_ids.size(); ++row)
        m_rows.emplace(m_ids[row], static_cast<int>(row));
    const int count = static_cast<int>(m_ids.size());
    if (!keepRows) {
        SetItemCountEx(count);
        return;
    }
    // The same node: rows are only added or taken at the end, so the view keeps its scroll
    // position and current row. The rows on screen are asked again; the others are when they
    // come on screen (a change over every row would have the view measure them all).
    SetItemCountEx(count, kItemCountKeepRows);
    RedrawVisible(0);
}

std::unordered_set<uint32_t> CLinkListCtrl::SelectedIds(uint32_t& current) const {
    std::unordered_set<uint32_t> ids;
    const QAbstractItemView* view = ActiveView();
    const QModelIndex focused = view->currentIndex();
    // 0 stands for no current row, and RestoreSelection then leaves the current index alone.
    current = focused.isValid() && focused.row() < static_cast<int>(m_ids.size())
                  ? m_ids[focused.row()]
                  : 0;
    for (const int row : GetSelectedRows(*view->selectionModel())) {
        if (row < static_cast<int>(m_ids.size()))
            ids.insert(m_ids[row]);
    }
    return ids;
}

void CLinkListCtrl::RestoreSelection(const std::unordered_set<uint32_t>& selected,
                                     uint32_t current) {
    QAbstractItemView* view = ActiveView();
    QItemSelectionModel* selection = view->selectionModel();
    const QAbstractItemModel* model = view->model();
    std::vector<int> wanted;
    for (uint32_t id : selected) {
        const int row = FindIndexById(id);
        if (row >= 0)
            wanted.push_back(row);
    }
    std::sort(wanted.begin(), wanted.end());
    std::vector<int> now = GetSelectedIndexes();
    if (now != wanted) {
        QItemSelection rows;
        // Neighbouring rows go in as one range: rows 2, 3, 4, 8 make 2 to 4 and 8 to 8. With i at
        // 0 the inner loop stops at end = 3, because 8 is not 4 + 1.
        for (size_t i = 0; i < wanted.size();) {
            size_t end = i + 1;
            while (end < wanted.size() && wanted[end] == wanted[end - 1] + 1)
                ++end;
            rows.select(model->index(wanted[i], 0), model->index(wanted[end - 1], 0));
            i = end;
        }
        selection->select(rows, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    }
    const int currentRow = current != 0 ? FindIndexById(current) : -1;
    // Set after the selection and with NoUpdate, so moving the current row leaves the selected
    // rows as they are.
    if (currentRow >= 0 && view->currentIndex().row() != currentRow)
        selection->setCurrentIndex(model->index(currentRow, 0), QItemSelectionModel::NoUpdate);
}

// Equal sizes with each id already known mean the same set, as long as no id comes twice in items.
void CLinkListCtrl::SyncListed(const std::vector<CLinkItem*>& items) {
    // A re-sort lists the same nodes again: then nothing is to be observed or counted anew.
    if (items.size() == m_listed.size() &&
        std::all_of(items.begin(), items.end(),
                    [&](const CLinkItem* item) { return m_listed.count(item->GetId()) != 0; }))
        return;
    std::unordered_set<uint32_t> now;
    now.reserve(items.size());
    for (CLinkItem* item : items) {
        const uint32_t id = item->GetId();
        now.insert(id);
        // Only a node new to the set gets the observer and the record, so neither is added twice
        // to one that stays.
        if (m_listed.count(id) == 0) {
            item->AddObserver(m_observers[1]);
            item->AddStats(m_listedStats);
        }
    }
    for (uint32_t id : m_listed) {
        if (now.count(id) != 0)
            continue;
        if (CLinkItem* item = m_project->FindItem(id, true)) {
            item->RemoveObserver(m_observers[1]);
            item->RemoveStats(m_listedStats);
            item->Release();
        }
    }
    m_listed = std::move(now);
}

void CLinkListCtrl::UnobserveAll() {
    std::vector<CLinkItem*> none;
    // The nodes are reached through m_project, so this has to run while the project that holds
    // them is still set. The empty list makes both calls let go of each node they can still find.
    if (m_project != nullptr) {
        SyncListed(none);
        ObserveVisible(none);
    }
    m_listed.clear();
    m_visible.clear();
}

void CLinkListCtrl::ObserveVisible(const std::vector<CLinkItem*>& visible) {
    std::unordered_set<uint32_t> now;
    for (CLinkItem* item : visible) {
        now.insert(item->GetId());
        if (m_visible.count(item->GetId()) == 0)
            item->AddObserver(m_observers[0]);
    }
    for (uint32_t id : m_visible) {
        if (now.count(id) != 0)
            continue;
        if (CLinkItem* item = m_project->FindItem(id, true)) {
            item->RemoveObserver(m_observers[0]);
            item->Release();
        }
    }
    m_visible = std::move(now);
}

void CLinkListCtrl::UpdateVisibleItems() {
    int first = 0;
    int last = -1;
    GetVisibleRange(first, last);
    std::vector<CLinkItem*> items;
    for (int row = first; row <= last; ++row) {
        if (CLinkItem* item = GetLinkItem(row))
            items.push_back(item);
    }
    // Observed before anything is requested, so a picture or icon that arrives at once already
    // finds the observer.
    ObserveVisible(items);
    for (CLinkItem* item : items)
        UpdateItem(*item, true);
    ReleaseAll(items);
}

void CLinkListCtrl::UpdateItem(CLinkItem& item, bool) {
    if (m_contentLoader != nullptr && m_currentNode != nullptr) {
        // The status is that of the chosen node, not of the row: its thumbnails wait until it has
        // been read.
        const int32_t status = m_currentNode->GetStatus();
        // A local folder's pictures are there before the folder is read to its end.
        if (status == kLinkStatusParsed || status == kLinkStatusDownloaded ||
            m_currentNode->GetProtocol() == kLinkProtocolLocal)
            RequestThumbnail(m_contentLoader.get(), &item);
    }
    if (m_systemIcon)
        RequestItemIcon(m_shellLoader, &item);
}

void CLinkListCtrl::RedrawVisible(int delayMs) {
    if (delayMs > 0) {
        m_redrawMessage.Post(delayMs, GetHandle(), kLinkListUpdateMessage, 1, 0, false);
        return;
    }
    m_redrawMessage.Cancel();
    int first = 0;
    int last = -1;
    GetVisibleRange(first, last);
    if (first <= last)
        RedrawItems(first, last);
    // Repaints the whole viewport, also the space below the last row, where rows taken away could
    // otherwise leave their picture.
    ActiveView()->viewport()->update();
}

void CLinkListCtrl::OnViewScrolled() {
    // The delayed refill carries no flags: if nothing changed it merely drops waiting loads and
    // asks for the rows now on screen.
    if (m_fillDepth == 0)
        Refill(200, 0);
}

void CLinkListCtrl::UpdateActiveItem(int delayMs) {
    if (delayMs > 0) {
        m_activeMessage.Post(delayMs, GetHandle(), kLinkListUpdateMessage, 0, 0, true);
        return;
    }
    m_activeMessage.Cancel();
    const std::vector<int> selected = GetSelectedIndexes();
    // Nothing selected and no node listed: no item (0), which the owner shows as an empty pane;
    // -1 stands for several items and would be shown as such.
    uint32_t id = 0;
    // Of several selected rows the focused one counts: with the focus on row 4 the item is
    // m_ids[4], whether or not that row is selected.
    if (selected.size() > 1) {
        const int focused = GetFocusedItem();
        id = focused >= 0 && focused < static_cast<int>(m_ids.size()) ? m_ids[focused]
                                                                      : static_cast<uint32_t>(-1);
    } else if (selected.size() == 1) {
        id = m_ids[selected[0]];
    } else if (m_currentNode != nullptr) {
        id = m_currentNode->GetId();
    }
    SetActiveItem(id);
}

void CLinkListCtrl::SetActiveItem(uint32_t id) {
    if (m_activeItem != nullptr) {
        m_activeItem->RemoveObserver(m_observers[3]);
        m_activeItem->Release();
        m_activeItem = nullptr;
    }
    if (m_project != nullptr && id != static_cast<uint32_t>(-1))
        m_activeItem = m_project->FindItem(id, true);
    if (m_activeItem != nullptr)
        m_activeItem->AddObserver(m_observers[3]);
    // The owner is told the id even when no node was found for it, and also when it is the same as
    // before.
    if (m_owner != nullptr)
        m_owner->OnActiveItem(id);
}

void CLinkListCtrl::OnSelectionChanged() {
    // Counted at once because GetSelectedCount reads this set; the active item can wait, 50 ms for
    // a single row and 200 for several or none.
    SyncSelectedStats();
    UpdateActiveItem(GetSelectedIndexes().size() == 1 ? 50 : 200);
}

void CLinkListCtrl::SyncSelectedStats() {
    if (m_project == nullptr) {
        m_countedSelected.clear();
        return;
    }
    uint32_t current = 0;
    std::unordered_set<uint32_t> counted;
    for (uint32_t id : SelectedIds(current)) {
        // A node already counted is kept without asking the project, so its record is not added
        // twice.
        if (m_countedSelected.count(id) != 0) {
            counted.insert(id);
        } else if (CLinkItem* item = m_project->FindItem(id, true)) {
            item->AddStats(m_selectedStats);
            item->Release();
            counted.insert(id);
        }
    }
    for (uint32_t id : m_countedSelected) {
        if (counted.count(id) != 0)
            continue;
        if (CLinkItem* item = m_project->FindItem(id, true)) {
            item->RemoveStats(m_selectedStats);
            item->Release();
        }
    }
    m_countedSelected = std::move(counted);
}

void CLinkListCtrl::ReleaseSelectedStats() {
    if (m_project != nullptr) {
        for (uint32_t id : m_countedSelected) {
            if (CLinkItem* item = m_project->FindItem(id, true)) {
                item->RemoveStats(m_selectedStats);
                item->Release();
            }
        }
    }
    m_countedSelected.clear();
}

CLinkItem* CLinkListCtrl::GetLinkItem(int index) const {
    // A row out of range, such as -1, answers null, so callers may pass one unchecked; a node that
    // is answered has to be released by the caller.
    if (m_project == nullptr || index < 0 || index >= static_cast<int>(m_ids.size()))
        return nullptr;
    return m_project->FindItem(m_ids[index], true);
}

CLinkItem* CLinkListCtrl::GetFocusedLinkItem() const {
    return GetLinkItem(GetFocusedItem());
}

std::vector<int> CLinkListCtrl::GetSelectedIndexes() const {
    return GetSelectedRows(*ActiveView()->selectionModel());
}

int CLinkListCtrl::FindIndexById(uint32_t id) const {
    const auto found = m_rows.find(id);
    return found != m_rows.end() ? found->second : -1;
}

bool CLinkListCtrl::SelectItemById(uint32_t id) {
    const int row = FindIndexById(id);
    if (row < 0)
        return false;
    QAbstractItemView* view = ActiveView();
    const QModelIndex index = view->model()->index(row, 0);
    view->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect |
                                                       QItemSelectionModel::Rows);
    view->scrollTo(index);
    return true;
}

// Sorting.

int CLinkListCtrl::GetSortColumnId() const {
    for (int i = 0; i < Columns().Count(); ++i) {
        // m_sortColumn is a position among the shown columns, not an index or id, and is
        // translated anew at each sort. A hidden column never matches; with no match the Name
        // column sorts.
        if (Columns().Column(i).m_visible && Columns().VisiblePosition(i) == m_sortColumn)
            return Columns().Column(i).m_id;
    }
    return kLinkColumnName;
}

void CLinkListCtrl::ClickColumn(int column) {
    if (column == m_sortColumn) {
        m_sortDirection = -m_sortDirection;
    } else {
        m_sortColumn = column;
        m_sortDirection = 1;
    }
    UpdateSortArrow();
    // Without the flag a refill over unchanged children would go to UpdateChanged, which does not
    // sort.
    Refill(0, kRefillResort);
}

bool CLinkListCtrl::SetSortColumn(int columnId, bool ascending) {
    int position = -1;
    for (int i = 0; i < Columns().Count(); ++i) {
        if (Columns().Column(i).m_id == columnId && Columns().Column(i).m_visible)
            position = Columns().VisiblePosition(i);
    }
    // A hidden or unknown column leaves position at -1: the list then sorts by position 0, still
    // in the asked direction, and the answer is false.
    m_sortColumn = std::max(position, 0);
    m_sortDirection = ascending ? 1 : -1;
    UpdateSortArrow();
    Refill(0, kRefillResort);
    return position >= 0;
}

bool CLinkListCtrl::AutoSizeColumn(int column) {
    if (!Columns().IsValid(column))
        return false;
    int width = 20;
    if (m_mode != kLinkListThumbnails) {
        const QFontMetrics metrics(font());
        const int id = Columns().Column(column).m_id;
        int widest = 0;
        for (size_t row = 0; row < m_ids.size(); ++row) {
            CLinkItem* item = GetLinkItem(static_cast<int>(row));
            if (item == nullptr)
                continue;
            const std::string text = GetLinkItemColumnText(*item, id, true);
            widest = std::max(widest, metrics.horizontalAdvance(QString::fromStdString(text)));
            item->Release();
        }
        // With a widest text of 88 the column gets 100; the first column adds its image and 12
        // more, so an image width of 18 makes 130.
        width = widest + 12;
        if (column == 0)
            width += m_imageSize.width() + 12;
    }
    Header()->resizeSection(column, width);
    return true;
}

} // namespace tollaven
