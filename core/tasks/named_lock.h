#pragma once
// One lock per key text, made when a thread first asks for the key and freed when no thread
// holds it or waits for it. The FTP session serialises its logins per server with it.
//
// Lock order: the table lock, then (in Unlock only) a key's lock. Lock never holds both: the
// possibly long wait for a key happens after the table lock is released.

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <thread>

#include "platform/kernel/critical_section.h"

namespace tollaven {

class CNamedLockTable {
public:
    CNamedLockTable();
    ~CNamedLockTable();
    CNamedLockTable(const CNamedLockTable&) = delete;
    CNamedLockTable& operator=(const CNamedLockTable&) = delete;

    // Waits until no other thread holds `key`. Re-entrant: a thread that holds a key may lock
    // it again and unlocks it as often.
    void Lock(std::string_view key);
    // Gives up one hold of `key`. An unknown key, or one the calling thread does not hold,
    // is left alone (the latter asserts in debug builds).
    void Unlock(std::string_view key);

    // Keys that some thread holds or waits for.
    size_t GetKeyCount();

private:
    struct CEntry {
        CCriticalSection lock;
        int32_t users = 0; // holders and waiters, counted under the table lock
        std::atomic<std::thread::id> owner{};
        int32_t depth = 0; // touched only by the owner
    };

    CCriticalSection m_tableLock;
    std::map<std::string, std::unique_ptr<CEntry>, std::less<>> m_entries;
};

// Holds a key of a table for the lifetime of a scope.
class CNamedLockHolder {
public:
    CNamedLockHolder(CNamedLockTable& table, std::string key)
        : m_table(table), m_key(std::move(key)) {
        m_table.Lock(m_key);
    }
    ~CNamedLockHolder() { m_table.Unlock(m_key); }
    CNamedLockHolder(const CNamedLockHolder&) = delete;
    CNamedLockHolder& operator=(const CNamedLockHolder&) = delete;

private:
    CNamedLockTable& m_table;
    std::string m_key;
};

} // namespace tollaven
