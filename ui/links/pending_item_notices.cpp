/*
 * Keeps one merged code per node id: Add opens or extends the entry, and Take or Drop removes it,
 * after which the next Add answers true again.
 */
#include "ui/links/pending_item_notices.h"

namespace tollaven {

bool CPendingItemNotices::Add(uint32_t id, int code) {
    const std::lock_guard<std::mutex> hold(m_lock);
    const auto [entry, added] = m_codes.try_emplace(id, code);
    // Codes 2 and then 64 wait as 66.
    if (!added)
        entry->second |= code;
    return added;
}

int CPendingItemNotices::Take(uint32_t id) {
    const std::lock_guard<std::mutex> hold(m_lock);
    const auto entry = m_codes.find(id);
    if (entry == m_codes.end())
        return 0;
    const int code = entry->second;
    m_codes.erase(entry);
    return code;
}

void CPendingItemNotices::Drop(uint32_t id) {
    const std::lock_guard<std::mutex> hold(m_lock);
    m_codes.erase(id);
}

} // namespace tollaven
