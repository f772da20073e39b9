#pragma once
// The "Transfer Queue" pane: one row for every unfinished task of the transfer manager, with its
// address, state picture, sizes, progress bar, times and speed. The list is read-only: it never
// changes a task.
//
// Worker threads never touch it. The manager tells the list's observer when tasks come or go,
// and the tasks of the rows on screen tell it when they change; the observer posts a message,
// and the list handles each burst of one message once. The tasks' figures are read only for the
// rows on screen, which the list refreshes (holding those tasks and listening to them) at most
// every 100 ms; it repaints for task changes, and rebuilds for the manager's, at most every
// 100 ms as well, however fast they come. A row whose task was completed stays until it comes on
// screen.
//
// User-interface thread only.

#include <QImage>
#include <QPixmap>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "core/tasks/delayed_message_service.h"
#include "ui/controls/virtual_list_ctrl.h"
#include "ui/queue/queue_rows.h"
#include "ui/queue/queue_task_facts.h"
#include "ui/queue/throttled_action.h"

namespace tollaven {

class CQueueListObserver;
class CTransferManager;
class CTransferTask;

// The pictures of the task states side by side, 16 by 16 pixels each, picture n at x = 16 n.
inline constexpr int kQueueStateIconSize = 16;
// The least time between two refreshes of the rows on screen, and between two repaints for
// task changes.
inline constexpr int kQueueRefreshDelayMs = 100;
// Column 0 takes what the others leave of the width when rows come or go, at least this.
inline constexpr int kQueueNameMinimumWidth = 100;

class CQueueListCtrl : public CVirtualListCtrl {
public:
    // Shows the tasks of `manager` (the process-wide manager when null), which it keeps a
    // reference of.
    explicit CQueueListCtrl(CTransferManager* manager = nullptr, QWidget* parent = nullptr);
    ~CQueueListCtrl() override;

    // The base list's creation in report view, then the observer's registration with the
    // manager. The columns' ids are EQueueColumn values.
    void Create(int id, std::span<const CListColumn> columns, uint32_t extendedStyle = 0);
    // The state pictures (kQueueStateIconSize square each, side by side), drawn with their alpha.
    void SetStateImages(const QImage& strip);

    // Appends the manager's unfinished tasks that have no row yet, once its task counter moved,
    // then sorts and refreshes the rows on screen.
    void RebuildItems();
    // With a delay, a refresh that many milliseconds later (a pending one is put off); without,
    // the tasks on screen are held and listened to (those held before let go), and the rows on
    // screen whose task was completed are removed. Calls made during a refresh do nothing.
    void RefreshVisibleRows(int delayMs, bool redraw);

    // The queue's columns as the main view shows them first.
    static std::span<const CListColumn> DefaultColumns();

    // The text of a column of the task (EQueueColumn).
    static std::string GetCellText(CTransferTask& task, int column);
    // The order of two tasks by a column, as in an ascending sort (CompareQueueTasks).
    static int CompareTasks(CTransferTask& a, CTransferTask& b, int column);

    // Sorts by the column (an EQueueColumn; -1 keeps the order the tasks came in) and keeps the
    // rows so as new ones come. A click on a column's title sorts by it, again reverses.
    bool SetSortColumn(int columnId, bool ascending) override;
    int GetSortColumn() const { return m_sortColumn; }
    bool IsSortAscending() const { return m_sortAscending; }

    // The task of a row, null past the rows; no reference is added.
    CTransferTask* GetRowTask(int row) const;

protected:
    LResult OnMessage(uint32_t message, WParam wParam, LParam lParam) override;
    std::string GetItemText(int item, int subItem) override;
    int GetItemImage(int item, int subItem) override;
    bool OnCustomDrawItem(QPainter& painter, const SItemPaint& item) override;
    void OnViewScrolled() override;
    void showEvent(QShowEvent* event) override;

private:
    // The selection and current row by row number, kept across a change of the rows.
    struct SSavedSelection {
        std::vector<int> rows;
        int current = -1;
    };

    // queue_list_ctrl.cpp
    bool IsHeld(const CTransferTask* task) const;
    void ReleaseHeldTasks();
    void HoldVisibleRows(std::vector<int>& completedRows);
    void RemoveRows(const std::vector<int>& rows);
    void SortRows();
    // A refresh in kQueueRefreshDelayMs unless one is pending.
    void ScheduleRefresh();
    void Repaint();
    void OnHeaderClick(int section);
    // Column 0 takes the width the others leave; a hidden list has none to share and fits once
    // it shows.
    void FitNameColumn();
    SSavedSelection SaveSelection() const;
    // newOfOld gives each old row's new row, -1 for a removed one.
    void RestoreSelection(const SSavedSelection& saved, const std::vector<int>& newOfOld);

    // queue_list_paint.cpp
    void PaintProgress(QPainter& painter, const SItemPaint& item, const CTaskStatus& status,
                       const QColor& back, const QColor& text);
    void PaintName(QPainter& painter, const SItemPaint& item, const CTaskStatus& status,
                   const QColor& rowBack, const QColor& cellBack, const QColor& text);

    CTransferManager* const m_manager;
    CQueueListObserver* const m_observer;
    QPixmap m_stateIcons;
    // The manager's task counter at the last rebuild.
    uint32_t m_lastCounter = 0;
    int m_refreshDepth = 0;
    CQueueRows m_rows;
    // The tasks of the rows on screen at the last refresh: each with a reference and the
    // observer as its listener.
    std::vector<CTransferTask*> m_held;
    CDelayedMessage m_refresh;
    // Task changes repaint, and the manager's changes rebuild, at most every 100 ms.
    CThrottledAction m_repaint;
    CThrottledAction m_rebuild;
    bool m_fitWhenShown = false;
    int m_sortColumn = -1;
    bool m_sortAscending = true;
};

} // namespace tollaven
