/*
 * Keeps a list of handles and deadlines, split into shards by the handle's address so that threads
 * working on different sockets seldom meet at one lock. Set and Clear touch the one shard of their
 * handle, while Sweep walks through all shards, locking one at a time.
 */
#include "net/socket/socket_deadlines.h"

#include "core/tasks/singleton.h"
#include "net/socket/socket_handle.h"
#include "platform/kernel/clock.h"

namespace tollaven {
namespace {

constinit CLazySingleton<CSocketDeadlineTable> g_socketDeadlines;

} // namespace

CSocketDeadlineTable::SShard& CSocketDeadlineTable::ShardOf(std::array<SShard, kShardCount>& shards,
                                                            const CSocketHandle* handle) {
    // Handles are heap objects: the low bits say little, so the address is mixed first.
    const auto address = reinterpret_cast<uintptr_t>(handle);
    const uint64_t mixed = (static_cast<uint64_t>(address) >> 4) * 0x9E3779B97F4A7C15ULL;
    // The top six bits give 0..63, which covers the 64 shards evenly.
    return shards[static_cast<size_t>(mixed >> 58) % kShardCount];
}

bool CSocketDeadlineTable::Set(CSocketHandle* handle, int64_t deadline) {
    if (handle == nullptr)
        return false;
    SShard& shard = ShardOf(m_shards, handle);
    CScopedLock lock(shard.lock);
    if (!handle->IsValid())
        return false;
    for (auto& entry : shard.deadlines) {
        if (entry.first == handle) {
            entry.second = deadline;
            return true;
        }
    }
    shard.deadlines.emplace_back(handle, deadline);
    return true;
}

bool CSocketDeadlineTable::Clear(CSocketHandle* handle) {
    SShard& shard = ShardOf(m_shards, handle);
    CScopedLock lock(shard.lock);
    auto& deadlines = shard.deadlines;
    for (size_t i = 0; i < deadlines.size(); ++i) {
        if (deadlines[i].first == handle) {
            // Order does not matter here, so the last entry fills the gap and nothing else has to
            // move.
            deadlines[i] = deadlines.back();
            deadlines.pop_back();
            return true;
        }
    }
    return false;
}

int CSocketDeadlineTable::Sweep(int64_t now) {
    int closed = 0;
    for (SShard& shard : m_shards) {
        CScopedLock lock(shard.lock);
        auto& deadlines = shard.deadlines;
        for (size_t i = 0; i < deadlines.size();) {
            // A deadline equal to now has passed: 5000 is closed by a sweep at 5000.
            if (deadlines[i].second > now) {
                ++i;
                continue;
            }
            // The table holds no reference, so the handle must be cleared before its owner lets go
            // of it. Closing under the lock makes a Clear from another thread wait until the sweep
            // is done with the handle.
            deadlines[i].first->Close(false);
            // The entry moved in has not been looked at yet, so i stays where it is.
            deadlines[i] = deadlines.back();
            deadlines.pop_back();
            ++closed;
        }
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
