#pragma once
// The process's logs by number. A task keeps only its log's number; the user interface and the
// task find the log through the registry.

#include <cstdint>
#include <span>
#include <unordered_map>

#include "core/log/log.h"
#include "platform/kernel/critical_section.h"

namespace tollaven {

// Numbers that never name a log: "no log yet" and "no log wanted".
constexpr uint32_t kNoLogId = 0;
constexpr uint32_t kLogIdNone = 0xFFFFFFFF;

class CLogRegistry {
public:
    CLogRegistry() = default;
    // Releases every log it holds.
    ~CLogRegistry();
    CLogRegistry(const CLogRegistry&) = delete;
    CLogRegistry& operator=(const CLogRegistry&) = delete;

    // Makes a log under the next free number and returns the number.
    uint32_t CreateLog();
    // The log of `id` with a reference added for the caller, who releases it; made when the
    // registry holds none. Null for 0 and 0xFFFFFFFF.
    CLog* GetLog(uint32_t id);
    // Drops the registry's reference of the log; false when it holds none (or for 0 and
    // 0xFFFFFFFF).
    bool RemoveLog(uint32_t id);
    // RemoveLog for each of `ids` under one hold of the lock; numbers it holds no log of are
    // passed over.
    void RemoveLogs(std::span<const uint32_t> ids);

private:
    // Files `log` (the registry's reference) under `id`; callers hold the lock.
    CLog* AddLog(uint32_t id, CLog* log);
    // Takes the log of `id` out of the map with the registry's reference; null when there is
    // none. Callers hold the lock.
    CLog* TakeLog(uint32_t id);
    void AdvanceNextId();

    // Lock order: this lock, then a log's own lock (a new log gets its number under both).
    CCriticalSection m_lock;
    uint32_t m_nextId = 1;
    // Hashed: every task finds its log here at each run, among as many logs as tasks.
    std::unordered_map<uint32_t, CLog*> m_logs;
};

// The process-wide registry, made on first use.
CLogRegistry* GetLogRegistry();
// RemoveLogs on the process-wide registry when it exists: a log to let go of was made there, so
// without a registry (none made yet, or already gone at the program's end) there is none.
void RemoveProcessLogs(std::span<const uint32_t> ids);

} // namespace tollaven
