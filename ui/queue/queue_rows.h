#pragma once
// The rows of the transfer queue list: one task per row, each row holding a reference to its
// task from the moment it is appended until it is removed. Every way a row goes (a completed
// task dropped, the rows cleared, the store destroyed) passes through the one remove path,
// which releases that reference. It also knows which tasks it holds, so that a task the
// manager lists again is not given a second row. User-interface thread only.

#include <functional>
#include <span>
#include <unordered_set>
#include <vector>

namespace tollaven {

class CTransferTask;

class CQueueRows {
public:
    CQueueRows() = default;
    ~CQueueRows();
    CQueueRows(const CQueueRows&) = delete;
    CQueueRows& operator=(const CQueueRows&) = delete;

    int Count() const { return static_cast<int>(m_rows.size()); }
    CTransferTask* At(int row) const { return m_rows[static_cast<size_t>(row)]; }
    bool Contains(const CTransferTask* task) const { return m_tasks.count(task) != 0; }

    // Takes over the caller's reference of the task; false (the reference released) when the
    // task has a row already.
    bool Append(CTransferTask* task);
    // Removes the rows, given in ascending order, releasing their references.
    void Remove(std::span<const int> rows);
    void Clear();
    // Orders the rows stably by `less` over their current indexes; returns each old row's new
    // index.
    std::vector<int> Sort(const std::function<bool(int, int)>& less);

private:
    std::vector<CTransferTask*> m_rows;
    std::unordered_set<const CTransferTask*> m_tasks;
};

} // namespace tollaven
