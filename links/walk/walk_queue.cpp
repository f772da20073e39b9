/*
 * Keeps ids in a flat array with separate read and write indexes, so taking one moves no memory.
 * Append and Take both call Compact, which resets a drained queue to zero; Append also grows the
 * array or slides it.
 */
#include "links/walk/walk_queue.h"

#include <algorithm>

namespace tollaven {

void CWalkQueue::MoveToFront() {
    std::copy(m_ids.get() + m_read, m_ids.get() + m_write, m_ids.get());
    m_write -= m_read;
    m_read = 0;
}

void CWalkQueue::Compact(uint32_t limit) {
    if (m_read == m_write)
        m_read = m_write = 0;
    else if (m_read > limit)
        MoveToFront();
}

void CWalkQueue::Append(const uint32_t* ids, uint32_t count) {
    if (ids == nullptr || count == 0)
        return;
    Compact(kCompactLimit);
    // Growing adds 32768 plus count, so one growth suffices; sliding zeroes m_read, so a second
    // pass can only grow.
    while (m_write + count >= m_capacity) {
        if (m_read <= m_capacity / 2) {
            const uint32_t capacity = m_capacity + kGrowStep + count;
            auto grown = std::make_unique<uint32_t[]>(capacity);
            std::copy(m_ids.get(), m_ids.get() + m_write, grown.get());
            m_ids = std::move(grown);
            m_capacity = capacity;
        } else {
            MoveToFront();
        }
    }
    std::copy(ids, ids + count, m_ids.get() + m_write);
    m_write += count;
}

bool CWalkQueue::Take(uint32_t& id) {
    if (m_read == m_write)
        return false;
    id = m_ids[m_read++];
    Compact(kCompactLimit);
    return true;
}

void CWalkQueue::Clear() {
    m_ids.reset();
    m_capacity = m_read = m_write = 0;
}

} // namespace tollaven
