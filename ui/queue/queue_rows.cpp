/*
 * Keeps the tasks in a vector for their order and in a set for the duplicate check. Append and the
 * remove path change both, while Sort only permutes the vector, so it touches neither the set nor
 * a reference.
 */
#include "ui/queue/queue_rows.h"

#include <algorithm>
#include <numeric>

#include "net/transfer/transfer_task.h"

namespace tollaven {

CQueueRows::~CQueueRows() {
    Clear();
}

bool CQueueRows::Append(CTransferTask* task) {
    if (!m_tasks.insert(task).second) {
        task->Release();
        return false;
    }
    m_rows.push_back(task);
    return true;
}

void CQueueRows::Remove(std::span<const int> rows) {
    std::vector<CTransferTask*> removed;
    removed.reserve(rows.size());
    size_t kept = 0;
    size_t next = 0;
    for (size_t row = 0; row < m_rows.size(); ++row) {
        // `next` moves on only at a match: {1, 3} out of five rows leaves 0, 2 and 4 as 0, 1 and
        // 2, but {3, 1} would remove row 3 alone.
        if (next < rows.size() && rows[next] == static_cast<int>(row)) {
            ++next;
            removed.push_back(m_rows[row]);
            continue;
        }
        m_rows[kept++] = m_rows[row];
    }
    m_rows.resize(kept);
    // The rows are consistent before any task goes: a release may be the task's last.
    for (CTransferTask* task : removed) {
        m_tasks.erase(task);
        task->Release();
    }
}

void CQueueRows::Clear() {
    std::vector<int> all(m_rows.size());
    std::iota(all.begin(), all.end(), 0);
    Remove(all);
}

std::vector<int> CQueueRows::Sort(const std::function<bool(int, int)>& less) {
    std::vector<int> order(m_rows.size());
    std::iota(order.begin(), order.end(), 0);
    // `less` gets indexes into m_rows, which must therefore stay as it is until the sort ends.
    std::stable_sort(order.begin(), order.end(), less);
    std::vector<int> newOfOld(order.size());
    std::vector<CTransferTask*> sorted(order.size());
    for (size_t i = 0; i < order.size(); ++i) {
        // The inverse of `order`: {2, 0, 1} gives {1, 2, 0}.
        newOfOld[static_cast<size_t>(order[i])] = static_cast<int>(i);
        sorted[i] = m_rows[static_cast<size_t>(order[i])];
    }
    m_rows = std::move(sorted);
    return newOfOld;
}

} // namespace tollaven
