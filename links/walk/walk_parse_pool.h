#pragma once
// The threads on which a walk parses what it fetched, so that the walker thread goes on turning
// transfer ends into new fetches while pages are parsed: parsing a page costs more than all the
// rest the walker does for it, and on one thread it bounded the whole walk.
//
// A pool lives for one run of the walker thread, which hands it Downloaded nodes; each is
// parsed (it ends Downloaded & Parsed, Stopped or Broken, its links queued) and its duplicates
// are brought up to date, then the pool tells its owner through the done callback. The threads
// start with the first node and are joined when the pool is destroyed, after every node handed
// to it was parsed.
//
// The pool's lock is never held during a parse. The done callback runs under it (so that an
// owner that finds the pool idle has been told of every parse) and may only set an event;
// callers may hold the walker's queue lock when they ask whether the pool is idle.

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace tollaven {

class CLinkItem;

class CWalkParsePool {
public:
    using ParseProcedure = std::function<void(CLinkItem* node)>;
    using DoneProcedure = std::function<void()>;

    // `parse` runs on the pool's threads, `done` after each parse.
    CWalkParsePool(size_t threads, ParseProcedure parse, DoneProcedure done);
    ~CWalkParsePool();
    CWalkParsePool(const CWalkParsePool&) = delete;
    CWalkParsePool& operator=(const CWalkParsePool&) = delete;

    // Takes over a reference of the node.
    void Submit(CLinkItem* node);
    // No node waits for a thread or is being parsed.
    bool IsIdle();
    // Waits until the pool is idle; false when `timeoutMs` passed first.
    bool WaitIdle(uint32_t timeoutMs);

private:
    void Serve();
    // Under m_mutex: starts a thread when the pending nodes want one; false when none runs.
    bool StartThreadIfWanted();
    void ParseOne(CLinkItem* node);
    // Under m_mutex, after a parse: counts it out and tells the owner.
    void EndOne();

    const size_t m_threadCount;
    const ParseProcedure m_parse;
    const DoneProcedure m_done;
    std::mutex m_mutex;
    std::condition_variable m_work;
    std::condition_variable m_idle;
    std::deque<CLinkItem*> m_pending; // guarded by m_mutex, each referenced
    size_t m_busy = 0;                // guarded by m_mutex: nodes being parsed
    size_t m_waiting = 0;             // guarded by m_mutex: threads waiting for a node
    bool m_quit = false;              // guarded by m_mutex
    std::vector<std::thread> m_threads;
};

} // namespace tollaven
