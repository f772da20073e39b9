#include "links/walk/walk_parse_pool.h"

#include <chrono>
#include <system_error>

#include "links/tree/link_item.h"

namespace tollaven {

CWalkParsePool::CWalkParsePool(size_t threads, ParseProcedure parse, DoneProcedure done)
    : m_threadCount(threads == 0 ? 1 : threads), m_parse(std::move(parse)),
      m_done(std::move(done)) {}

CWalkParsePool::~CWalkParsePool() {
    {
        std::lock_guard lock(m_mutex);
        m_quit = true;
    }
    m_work.notify_all();
    // The threads leave once nothing is pending: every node handed over is parsed.
    for (std::thread& thread : m_threads)
        thread.join();
}

void CWalkParsePool::Submit(CLinkItem* node) {
    bool queued = false;
    bool wake = false;
    {
        std::lock_guard lock(m_mutex);
        m_pending.push_back(node);
        queued = StartThreadIfWanted();
        if (!queued) {
            m_pending.pop_back();
            ++m_busy;
        }
        // A busy thread takes the node when its parse ends: a wake costs the submitting
        // thread a system call, and often its processor, for nothing.
        wake = queued && m_waiting > 0;
    }
    if (wake)
        m_work.notify_one();
    if (queued)
        return;
    // Not one thread could be started: the caller parses the node itself rather than leave it
    // waiting for a thread that never comes (the walk would never end).
    ParseOne(node);
    std::lock_guard lock(m_mutex);
    EndOne();
}

bool CWalkParsePool::StartThreadIfWanted() {
    // A thread more only while every thread has a node of its own.
    if (m_threads.size() < m_threadCount && m_pending.size() + m_busy > m_threads.size()) {
        try {
            m_threads.emplace_back([this] { Serve(); });
        } catch (const std::system_error&) {
            // The threads already running serve the node.
        }
    }
    return !m_threads.empty();
}

void CWalkParsePool::ParseOne(CLinkItem* node) {
    m_parse(node);
    node->Release();
}

void CWalkParsePool::EndOne() {
    --m_busy;
    const bool idle = m_pending.empty() && m_busy == 0;
    // Told under the lock, so that an owner that saw the pool idle has heard every end.
    m_done();
    if (idle)
        m_idle.notify_all();
}

bool CWalkParsePool::IsIdle() {
    std::lock_guard lock(m_mutex);
    return m_pending.empty() && m_busy == 0;
}

bool CWalkParsePool::WaitIdle(uint32_t timeoutMs) {
    std::unique_lock lock(m_mutex);
    return m_idle.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                           [&] { return m_pending.empty() && m_busy == 0; });
}

void CWalkParsePool::Serve() {
    std::unique_lock lock(m_mutex);
    for (;;) {
        while (!m_quit && m_pending.empty()) {
            ++m_waiting;
            m_work.wait(lock);
            --m_waiting;
        }
        if (m_pending.empty())
            return; // told to quit, and nothing is left
        CLinkItem* node = m_pending.front();
        m_pending.pop_front();
        ++m_busy;
        lock.unlock();
        ParseOne(node);
        lock.lock();
        EndOne();
    }
}

} // namespace tollaven
