#include "core/tasks/named_lock.h"

#include <cassert>

namespace tollaven {

CNamedLockTable::CNamedLockTable() = default;

CNamedLockTable::~CNamedLockTable() {
    // Destroying the table while a thread holds or waits for a key is the caller's bug.
    assert(m_entries.empty());
}

void CNamedLockTable::Lock(std::string_view key) {
    CEntry* entry = nullptr;
    {
        CScopedLock table(m_tableLock);
        auto found = m_entries.find(key);
        if (found == m_entries.end())
            found = m_entries.emplace(std::string(key), std::make_unique<CEntry>()).first;
        entry = found->second.get();
        ++entry->users;
    }
    // The count taken above keeps the entry alive while this thread waits.
    entry->lock.Lock();
    entry->owner.store(std::this_thread::get_id(), std::memory_order_relaxed);
    ++entry->depth;
}

void CNamedLockTable::Unlock(std::string_view key) {
    CScopedLock table(m_tableLock);
    auto found = m_entries.find(key);
    if (found == m_entries.end())
        return;
    CEntry* entry = found->second.get();
    // Unlocking a key that another thread holds would break that thread's lock: refused.
    if (entry->owner.load(std::memory_order_relaxed) != std::this_thread::get_id()) {
        assert(!"Unlock of a key this thread does not hold");
        return;
    }
    if (--entry->depth == 0)
        entry->owner.store(std::thread::id(), std::memory_order_relaxed);
    --entry->users;
    entry->lock.Unlock();
    if (entry->users == 0)
        m_entries.erase(found);
}

size_t CNamedLockTable::GetKeyCount() {
    CScopedLock table(m_tableLock);
    return m_entries.size();
}

} // namespace tollaven
