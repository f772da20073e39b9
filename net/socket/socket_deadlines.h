#pragma once
// The process's table of socket deadlines: while a timed send or receive waits, its handle is
// listed with the moment its time runs out, and the transfer manager's sweep closes any socket
// whose moment has passed.
//
// The timed calls also bound their own wait (they poll with the same deadline), so a time-out
// never depends on the sweep running, even when the program is busy; the sweep is the second
// line that also catches a wait nobody bounded.

#include <array>
#include <cstdint>
#include <utility>
#include <vector>

#include "platform/kernel/critical_section.h"

namespace tollaven {

class CSocketHandle;

class CSocketDeadlineTable {
public:
    // Lists the handle (by identity; no reference is held) with its deadline on
    // GetMillisecondsSinceStart, replacing an earlier one. False, storing nothing, when the
    // handle has no socket.
    bool Set(CSocketHandle* handle, int64_t deadline);
    // False when the handle was not listed.
    bool Clear(CSocketHandle* handle);
    // Closes (without a shutdown) the socket of every handle whose deadline is not after
    // `now` and forgets those handles; the number closed.
    int Sweep(int64_t now);
    int Sweep();

private:
    // Every timed send and receive lists and unlists its handle, on all workers at once: one
    // lock for the whole table had them wait for one another. A handle always falls into the
    // same shard, and each shard has a lock of its own.
    static constexpr size_t kShardCount = 64;
    struct alignas(64) SShard {
        // Lock order: this lock, then a socket's own lock (the sweep closes sockets under it).
        // Nothing that holds a socket's lock takes this one.
        CCriticalSection lock;
        // A few entries at most: looked through in order, and kept in place between uses so
        // that listing a handle allocates nothing.
        std::vector<std::pair<CSocketHandle*, int64_t>> deadlines; // guarded by lock
    };

    static SShard& ShardOf(std::array<SShard, kShardCount>& shards, const CSocketHandle* handle);

    std::array<SShard, kShardCount> m_shards;
};

// The process-wide table, made on first use.
CSocketDeadlineTable* GetSocketDeadlineTable();

} // namespace tollaven
