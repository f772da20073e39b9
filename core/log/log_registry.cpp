#include "core/log/log_registry.h"

#include <vector>

#include "core/tasks/singleton.h"

namespace tollaven {
namespace {

constinit CLazySingleton<CLogRegistry> g_logRegistry;

bool IsUsableId(uint32_t id) {
    return id != kNoLogId && id != kLogIdNone;
}

} // namespace

CLogRegistry::~CLogRegistry() {
    for (auto& [id, log] : m_logs)
        log->Release();
    m_logs.clear();
}

CLog* CLogRegistry::AddLog(uint32_t id, CLog* log) {
    log->SetID(id);
    m_logs[id] = log;
    if (id == m_nextId)
        AdvanceNextId();
    return log;
}

void CLogRegistry::AdvanceNextId() {
    // Skips the numbers in use and the two that name no log, also when the counter wraps.
    do {
        ++m_nextId;
        if (!IsUsableId(m_nextId))
            m_nextId = 1;
    } while (m_logs.contains(m_nextId));
}

uint32_t CLogRegistry::CreateLog() {
    // Made before the lock is taken: every run of a task looks its log up under that lock, and
    // a walk makes a log for every file it fetches while the workers run.
    CLog* log = CLog::Create();
    CScopedLock lock(m_lock);
    if (m_logs.contains(m_nextId))
        AdvanceNextId();
    const uint32_t id = m_nextId;
    AddLog(id, log);
    return id;
}

CLog* CLogRegistry::GetLog(uint32_t id) {
    if (!IsUsableId(id))
        return nullptr;
    CScopedLock lock(m_lock);
    auto it = m_logs.find(id);
    CLog* log = it != m_logs.end() ? it->second : AddLog(id, CLog::Create());
    log->AddRef();
    return log;
}

CLog* CLogRegistry::TakeLog(uint32_t id) {
    auto it = m_logs.find(id);
    if (it == m_logs.end())
        return nullptr;
    CLog* log = it->second;
    m_logs.erase(it);
    return log;
}

bool CLogRegistry::RemoveLog(uint32_t id) {
    if (!IsUsableId(id))
        return false;
    CLog* log = nullptr;
    {
        CScopedLock lock(m_lock);
        log = TakeLog(id);
    }
    if (log == nullptr)
        return false;
    // The last reference deletes the log, which need not hold up the other users of the
    // registry.
    log->Release();
    return true;
}

void CLogRegistry::RemoveLogs(std::span<const uint32_t> ids) {
    if (ids.empty())
        return;
    std::vector<CLog*> removed;
    removed.reserve(ids.size());
    {
        CScopedLock lock(m_lock);
        for (uint32_t id : ids) {
            if (CLog* log = TakeLog(id))
                removed.push_back(log);
        }
    }
    for (CLog* log : removed)
        log->Release();
}

CLogRegistry* GetLogRegistry() {
    return g_logRegistry.Get();
}

void RemoveProcessLogs(std::span<const uint32_t> ids) {
    if (CLogRegistry* registry = g_logRegistry.Peek())
        registry->RemoveLogs(ids);
}

} // namespace tollaven
