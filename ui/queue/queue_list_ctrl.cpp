/*
 * Keeps the rows in step with the manager's unfinished tasks by way of posted messages. News of
 * the task set leads through m_rebuild to RebuildItems, which appends, sorts and refreshes; news
 * of a task on screen leads to a repaint, and to a refresh as well if a held task was completed.
 * RefreshVisibleRows exchanges the tasks in m_held for those now in view and removes completed
 * rows. The views know rows by number only, so sorting and removing both yield a table from old to
 * new rows that carries the selection over.
 */
#include "ui/queue/queue_list_ctrl.h"

#include <QAbstractItemView>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <algorithm>

#include "net/transfer/transfer_manager.h"
#include "net/transfer/transfer_task.h"
#include "platform/window/list_columns.h"
#include "ui/queue/queue_list_observer.h"

namespace tollaven {

// The sizes and the speed are a little wider than their first table had them: "Remote Size" and
// "31.79 KB/s" were cut in the desktop's font.
std::span<const CListColumn> CQueueListCtrl::DefaultColumns() {
    // Static because the returned span only points at the array.
    static const CListColumn columns[] = {
        {0, "Name", kQueueColumnName, kColumnLeft, 360, 360, 0, true, true},
        {0, "Local Path", kQueueColumnLocalPath, kColumnLeft, 160, 160, 1, true, true},
        {0, "Local Size", kQueueColumnLocalSize, kColumnRight, 80, 80, 2, true, true},
        {0, "Remote Size", kQueueColumnRemoteSize, kColumnRight, 86, 86, 3, true, true},
        {0, "Progress", kQueueColumnProgress, kColumnCentre, 56, 56, 4, true, true},
        {0, "Time", kQueueColumnTime, kColumnLeft, 70, 70, 5, true, true},
        {0, "Time Left", kQueueColumnTimeLeft, kColumnLeft, 70, 70, 6, true, true},
        {0, "Speed", kQueueColumnSpeed, kColumnLeft, 84, 84, 7, true, true},
        {0, "Status", kQueueColumnStatus, kColumnLeft, 120, 120, 8, true, true},
    };
    return columns;
}

CQueueListCtrl::CQueueListCtrl(CTransferManager* manager, QWidget* parent)
    : CVirtualListCtrl(parent), m_manager(manager != nullptr ? manager : GetTransferManager()),
      m_observer(new CQueueListObserver(GetHandle())),
      m_repaint(this, kQueueRefreshDelayMs, [this] { ActiveView()->viewport()->update(); }),
      m_rebuild(this, kQueueRefreshDelayMs, [this] { RebuildItems(); }) {
    // Balanced by the Release at the end of the destructor, which keeps the manager usable
    // throughout the list's life.
    m_manager->AddRef();
    // The name column's place for the state picture, which sets the rows' height; the picture
    // itself is drawn over it.
    QPixmap room(kQueueStateIconSize, kQueueStateIconSize);
    room.fill(Qt::transparent);
    SetImages({room});
    Header()->setSectionsClickable(true);
    connect(Header(), &QHeaderView::sectionClicked, this,
            [this](int section) { OnHeaderClick(section); });
}

CQueueListCtrl::~CQueueListCtrl() {
    // No worker reaches the list from here on, whatever it is about to tell.
    m_observer->Detach();
    m_manager->RemoveObserver(m_observer);
    // Uses both the observer and the held tasks, so it has to come before the rows are cleared and
    // the observer is released.
    ReleaseHeldTasks();
    m_refresh.Cancel();
    // The views forget the rows before the rows let go of their tasks.
    SetItemCountEx(0);
    m_rows.Clear();
    m_observer->Release();
    m_manager->Release();
}

void CQueueListCtrl::Create(int id, std::span<const CListColumn> columns, uint32_t extendedStyle) {
    CVirtualListCtrl::Create(id, columns, kListViewReport, extendedStyle);
    // Registered only after the base list is created, so that news from the manager finds a list
    // with its columns in place.
    m_manager->AddObserver(m_observer);
}

void CQueueListCtrl::SetStateImages(const QImage& strip) {
    m_stateIcons = QPixmap::fromImage(strip);
    ActiveView()->viewport()->update();
}

CTransferTask* CQueueListCtrl::GetRowTask(int row) const {
    return row >= 0 && row < m_rows.Count() ? m_rows.At(row) : nullptr;
}

std::string CQueueListCtrl::GetCellText(CTransferTask& task, int column) {
    return GetQueueCellText(task, column);
}

int CQueueListCtrl::CompareTasks(CTransferTask& a, CTransferTask& b, int column) {
    return CompareQueueTasks(ReadQueueTaskFacts(a, column), ReadQueueTaskFacts(b, column), column);
}

std::string CQueueListCtrl::GetItemText(int item, int subItem) {
    CTransferTask* task = GetRowTask(item);
    if (task == nullptr || !Columns().IsValid(subItem)) {
        return {};
    }
    // subItem is the column's position in the list, while the text is chosen by the column's id.
    return GetCellText(*task, Columns().Column(subItem).m_id);
}

int CQueueListCtrl::GetItemImage(int, int subItem) {
    // Image 0 is the transparent picture set in the constructor; the other columns have none.
    return subItem == 0 ? 0 : -1;
}

// Rows.

void CQueueListCtrl::RebuildItems() {
    const uint32_t counter = m_manager->GetQueueStamp(0);
    if (counter == m_lastCounter) {
        return;
    }
    // The counter was read before the tasks are fetched. If it moves in between, the next call
    // sees a different value and fetches again, so a task added meanwhile is not lost.
    m_lastCounter = counter;
    // Every task the manager holds, not only those after the counter seen last: a task that
    // goes back into the queue keeps its old id, and tasks made on several threads are added
    // out of the order of their ids, so "after the counter" would miss both. The rows know
    // their tasks and skip those they have.
    std::vector<ITaskItem*> tasks;
    m_manager->GetTasksAfter(0, tasks, true);
    const int before = m_rows.Count();
    for (ITaskItem* item : tasks) {
        auto* task = dynamic_cast<CTransferTask*>(item);
        if (task == nullptr || item->IsCompleted()) {
            // The tasks arrive with a reference each. A skipped one is released here; for an
            // appended one that is left to m_rows.
            item->Release();
            continue;
        }
        m_rows.Append(task);
    }
    if (m_rows.Count() == before) {
        return;
    }
    // The order matters: the views must know the new count before rows are redrawn, and the sort
    // must come before the refresh, which holds tasks by the row they stand in.
    SetItemCountEx(m_rows.Count(), kItemCountKeepRows);
    SortRows();
    RefreshVisibleRows(0, false);
    PostMessage(GetHandle(), kQueueRowsChangedMessage, 0, 0);
    Repaint();
}

void CQueueListCtrl::RefreshVisibleRows(int delayMs, bool redraw) {
    if (m_refreshDepth > 0) {
        return;
    }
    // Restarting the delay means that a run of scroll steps is followed by one refresh after the
    // last of them. If the message cannot be posted, the refresh is done at once.
    if (delayMs > 0 &&
        m_refresh.Post(delayMs, GetHandle(), kQueueRefreshMessage, 0, 0, /*restart=*/true)) {
        return;
    }
    // Changing the rows below may scroll the view and lead back here through OnViewScrolled; the
    // raised depth makes such a call return.
    ++m_refreshDepth;
    m_refresh.Cancel();
    ReleaseHeldTasks();
    std::vector<int> completed;
    // Completed rows are only collected during the walk and removed after it, since removing one
    // at once would shift the numbers of the rows still to be visited.
    HoldVisibleRows(completed);
    if (!completed.empty()) {
        RemoveRows(completed);
        PostMessage(GetHandle(), kQueueRowsChangedMessage, 0, 0);
    }
    --m_refreshDepth;
    if (redraw) {
        Repaint();
    }
}

void CQueueListCtrl::HoldVisibleRows(std::vector<int>& completedRows) {
    if (m_rows.Count() == 0) {
        return;
    }
    int first = 0;
    int last = -1;
    GetVisibleRange(first, last);
    // The row half in view below the last whole one counts as well.
    last = std::min(last + 1, m_rows.Count() - 1);
    // If rows 5 to 14 are wholly in view and there are 15 rows, last is min(15, 14) = 14, so the
    // extra row does not run past the end.
    for (int row = first; row <= last; ++row) {
        CTransferTask* task = m_rows.At(row);
        if (task->IsCompleted()) {
            completedRows.push_back(row);
            continue;
        }
        // This reference is separate from the row's own, so the task outlives its row until
        // ReleaseHeldTasks has taken the observer off it.
        task->AddRef();
        task->AddListener(m_observer);
        m_held.push_back(task);
    }
}

bool CQueueListCtrl::IsHeld(const CTransferTask* task) const {
    return std::find(m_held.begin(), m_held.end(), task) != m_held.end();
}

void CQueueListCtrl::ReleaseHeldTasks() {
    for (CTransferTask* task : m_held) {
        // The listener goes first, because the Release after it may drop the last reference.
        task->RemoveListener(m_observer);
        task->Release();
    }
    m_held.clear();
}

void CQueueListCtrl::RemoveRows(const std::vector<int>& rows) {
    // The selection is saved by old row numbers, so this must precede the change to m_rows. The
    // given rows must be ascending, without duplicates and not empty: the loop below passes
    // through them once, and rows.front() is read.
    const SSavedSelection saved = SaveSelection();
    std::vector<int> newOfOld(static_cast<size_t>(m_rows.Count()));
    size_t next = 0;
    int kept = 0;
    for (int row = 0; row < m_rows.Count(); ++row) {
        const bool removed = next < rows.size() && rows[next] == row;
        next += removed ? 1 : 0;
        // Removing rows 1 and 3 of five gives 0, -1, 1, -1, 2: each kept row takes the next free
        // number.
        newOfOld[static_cast<size_t>(row)] = removed ? -1 : kept++;
    }
    m_rows.Remove(rows);
    // Rows leave from the middle, but the views hear of them as leaving at the end: the rows
    // from the first removed one on are asked again, and the selection moves with its tasks.
    SetItemCountEx(m_rows.Count(), kItemCountKeepRows);
    RedrawItems(rows.front(), m_rows.Count() - 1);
    RestoreSelection(saved, newOfOld);
}

void CQueueListCtrl::SortRows() {
    if (m_sortColumn < 0 || m_rows.Count() < 2) {
        return;
    }
    // The figures are read once per row before sorting. Tasks can change while they are compared,
    // and a comparison that changed its answer midway would break the sort.
    std::vector<SQueueTaskFacts> facts;
    facts.reserve(static_cast<size_t>(m_rows.Count()));
    for (int row = 0; row < m_rows.Count(); ++row) {
        facts.push_back(ReadQueueTaskFacts(*m_rows.At(row), m_sortColumn));
    }
    const int sign = m_sortAscending ? 1 : -1;
    const int column = m_sortColumn;
    const SSavedSelection saved = SaveSelection();
    // a and b are row numbers from before the sort, which is why they can index facts. Equal rows
    // compare as 0, which is not below 0 for either sign, so neither is put before the other. When
    // descending, a result of 1 becomes -1 and puts a first.
    const std::vector<int> newOfOld = m_rows.Sort([&](int a, int b) {
        return sign * CompareQueueTasks(facts[static_cast<size_t>(a)],
                                        facts[static_cast<size_t>(b)], column) <
               0;
    });
    RedrawItems(0, m_rows.Count() - 1);
    RestoreSelection(saved, newOfOld);
}

bool CQueueListCtrl::SetSortColumn(int columnId, bool ascending) {
    m_sortColumn = columnId < 0 ? -1 : columnId;
    m_sortAscending = ascending;
    // Stays -1 when no column shown has the sorted id; the rows are sorted by that id all the
    // same.
    int section = -1;
    for (int i = 0; i < Columns().Count(); ++i) {
        if (Columns().Column(i).m_id == m_sortColumn) {
            section = i;
        }
    }
    SetHeaderSortBitmap(*Header(), section,
                        m_sortColumn < 0
                            ? std::nullopt
                            : std::optional(ascending ? Qt::AscendingOrder : Qt::DescendingOrder));
    SortRows();
    Repaint();
    return true;
}

void CQueueListCtrl::OnHeaderClick(int section) {
    if (!Columns().IsValid(section)) {
        return;
    }
    const int column = Columns().Column(section).m_id;
    // A newly chosen column starts ascending, whatever the direction of the one before.
    SetSortColumn(column, column == m_sortColumn ? !m_sortAscending : true);
}

// Selection.

CQueueListCtrl::SSavedSelection CQueueListCtrl::SaveSelection() const {
    SSavedSelection saved;
    const QItemSelectionModel* model = ActiveView()->selectionModel();
    if (model == nullptr) {
        return saved;
    }
    for (const QItemSelectionRange& range : model->selection()) {
        for (int row = range.top(); row <= range.bottom(); ++row) {
            saved.rows.push_back(row);
        }
    }
    const QModelIndex current = model->currentIndex();
    saved.current = current.isValid() ? current.row() : -1;
    return saved;
}

void CQueueListCtrl::RestoreSelection(const SSavedSelection& saved,
                                      const std::vector<int>& newOfOld) {
    QItemSelectionModel* model = ActiveView()->selectionModel();
    if (model == nullptr || (saved.rows.empty() && saved.current < 0)) {
        return;
    }
    const auto moved = [&](int row) {
        return row >= 0 && row < static_cast<int>(newOfOld.size())
                   ? newOfOld[static_cast<size_t>(row)]
                   : -1;
    };
    std::vector<int> rows;
    for (int row : saved.rows) {
        if (moved(row) >= 0) {
            rows.push_back(moved(row));
        }
    }
    // A sort can scatter the selected rows, and the loop below finds runs only in ascending
    // numbers. Rows 7, 2 and 3 become 2, 3, 7 and are selected as two ranges, 2 to 3 and 7.
    std::sort(rows.begin(), rows.end());
    const QAbstractItemModel* items = ActiveView()->model();
    const int lastColumn = std::max(0, items->columnCount() - 1);
    QItemSelection selection;
    for (size_t i = 0; i < rows.size();) {
        size_t end = i + 1;
        while (end < rows.size() && rows[end] == rows[end - 1] + 1) {
            ++end;
        }
        selection.select(items->index(rows[i], 0), items->index(rows[end - 1], lastColumn));
        i = end;
    }
    model->select(selection, QItemSelectionModel::ClearAndSelect);
    const int current = moved(saved.current);
    // NoUpdate moves the current row without touching the selection just made. If the current row
    // was removed, the invalid index leaves the list without one.
    model->setCurrentIndex(current >= 0 ? items->index(current, 0) : QModelIndex(),
                           QItemSelectionModel::NoUpdate);
}

// Messages.

LResult CQueueListCtrl::OnMessage(uint32_t message, WParam wParam, LParam lParam) {
    switch (message) {
    case kQueueTasksChangedMessage:
        // Drops the other waiting messages of this kind, so a burst is handled once. They are
        // removed before the work, not after, so that one posted during the work still gets its
        // turn.
        RemovePostedMessages(GetHandle(), message);
        m_rebuild.Request();
        return 0;
    case kQueueRefreshMessage:
        RemovePostedMessages(GetHandle(), message);
        RefreshVisibleRows(0, true);
        return 0;
    case kQueueTaskChangedMessage:
        RemovePostedMessages(GetHandle(), message);
        // A task on screen that was completed leaves without waiting for a scroll.
        if (std::any_of(m_held.begin(), m_held.end(),
                        [](const CTransferTask* task) { return task->IsCompleted(); })) {
            ScheduleRefresh();
        }
        m_repaint.Request();
        return 0;
    case kQueueRowsChangedMessage:
        RemovePostedMessages(GetHandle(), message);
        FitNameColumn();
        return 0;
    default:
        return CVirtualListCtrl::OnMessage(message, wParam, lParam);
    }
}

void CQueueListCtrl::FitNameColumn() {
    m_fitWhenShown = !isVisible();
    if (!m_fitWhenShown) {
        FitHeaderSectionToRest(*Header(), ActiveView()->viewport()->width(), 0,
                               kQueueNameMinimumWidth);
    }
}

void CQueueListCtrl::showEvent(QShowEvent* event) {
    CVirtualListCtrl::showEvent(event);
    if (m_fitWhenShown) {
        // Posted so that the fit runs after the show event is done. The list is visible by then,
        // and FitNameColumn clears the flag.
        PostMessage(GetHandle(), kQueueRowsChangedMessage, 0, 0);
    }
}

void CQueueListCtrl::OnViewScrolled() {
    RefreshVisibleRows(kQueueRefreshDelayMs, true);
}

void CQueueListCtrl::ScheduleRefresh() {
    // Unlike a scroll, a pending refresh is not put off here: with a steady flow of task changes
    // it would otherwise keep moving away and completed rows would stay.
    if (!m_refresh.IsPending()) {
        m_refresh.Post(kQueueRefreshDelayMs, GetHandle(), kQueueRefreshMessage, 0, 0,
                       /*restart=*/false);
    }
}

void CQueueListCtrl::Repaint() {
    // Goes through the same action as the repaints for task changes, not through a second path to
    // the viewport.
    m_repaint.RunNow();
}

} // namespace tollaven
