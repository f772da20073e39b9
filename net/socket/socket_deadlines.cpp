#include "net/socket/socket_deadlines.h"

#include "core/tasks/singleton.h"
#include "net/socket/socket_handle.h"
#include "platform/kernel/clock.h"

namespace tollaven {
namespace {

constinit CLazySingleton<CSocketDeadlineTable> g_socketDeadlines;

} // namespace

bool CSocketDeadlineTable::Set(CSocketHandle* handle, int64_t deadline) {
    CScopedLock lock(m_lock);
    if (handle == nullptr || !handle->IsValid())
        return false;
    m_deadlines[handle] = deadline;
    return true;
}

bool CSocketDeadlineTable::Clear(CSocketHandle* handle) {
    CScopedLock lock(m_lock);
    return m_deadlines.erase(handle) > 0;
}

int CSocketDeadlineTable::Sweep(int64_t now) {
    CScopedLock lock(m_lock);
    int closed = 0;
    for (auto entry = m_deadlines.begin(); entry != m_deadlines.end();) {
        if (entry->second > now) {
            ++entry;
            continue;
        }
        entry->first->Close(false);
        entry = m_deadlines.erase(entry);
        ++closed;
    }
    return closed;
}

int CSocketDeadlineTable::Sweep() {
    return Sweep(GetMillisecondsSinceStart());
}

CSocketDeadlineTable* GetSocketDeadlineTable() {
    return g_socketDeadlines.Get();
}

} // namespace tollaven
