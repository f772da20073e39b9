#include "core/tasks/worker_thread.h"

#include <cassert>

namespace tollaven {
namespace {

// How often Stop signals the stop event again while it waits.
constexpr uint32_t kStopResignalMs = 100;

} // namespace

CWorkerThread::CWorkerThread() = default;

CWorkerThread::~CWorkerThread() {
    std::shared_ptr<CThread> thread;
    std::vector<std::shared_ptr<CThread>> retired;
    {
        CScopedLock lock(m_lock);
        assert(!IsRunningLocked() && "stop a worker thread before destroying its owner");
        thread = std::move(m_thread);
        retired = std::move(m_retired);
        m_hasThread = false;
    }
    // Release builds only get here with a running thread after a missed Stop: ask it to end
    // (OnStopRequested belongs to the derived part, which is gone) and join it.
    m_stopFlag.store(1);
    m_stopEvent.Set();
    thread.reset();
    retired.clear();
}

bool CWorkerThread::IsStopRequested() {
    return m_stopFlag.load() != 0;
}

void CWorkerThread::RequestStop() {
    m_stopFlag.store(1);
    m_stopEvent.Set();
    OnStopRequested();
}

void CWorkerThread::Stop() {
    RequestStop();
    std::shared_ptr<CThread> thread;
    bool startedMeanwhile = false;
    {
        CScopedLock lock(m_lock);
        if (m_thread == nullptr || m_thread->IsCurrentThread()) {
            return;
        }
        thread = m_thread;
        startedMeanwhile = m_stopFlag.load() == 0;
    }
    // A Start on another thread between the request above and the lock cleared the flag and
    // began a run the request never reached: waiting for that run would wait for it to end by
    // itself, so it is asked to stop as well.
    if (startedMeanwhile) {
        RequestStop();
    }
    while (!thread->WaitForEnd(kStopResignalMs)) {
        m_stopEvent.Set();
    }
    thread->Join();
    JoinRetired(true);
}

bool CWorkerThread::Start() {
    {
        CScopedLock lock(m_lock);
        if (IsRunningLocked()) {
            return false;
        }
        m_stopFlag.store(0);
        m_stopEvent.Reset();
        auto thread = std::make_shared<CThread>([this] { ThreadEntry(); });
        // Suspended until the handle is stored: an early OnThreadExit must find it.
        if (!thread->Start(m_priority, true)) {
            m_stopFlag.store(1);
            return false;
        }
        // The previous thread may still be returning from Run after its OnThreadExit; it is
        // joined later, so that Start never waits for that tail.
        if (m_thread != nullptr) {
            m_retired.push_back(std::move(m_thread));
        }
        m_thread = thread;
        m_hasThread = true;
        thread->Resume();
    }
    JoinRetired(false);
    return true;
}

bool CWorkerThread::IsRunning() {
    CScopedLock lock(m_lock);
    return IsRunningLocked();
}

int32_t CWorkerThread::OnThreadExit(int32_t code) {
    CScopedLock lock(m_lock);
    // The tail of a thread that was already replaced must not end its successor.
    if (m_thread == nullptr || m_thread->IsCurrentThread() || !m_thread->IsRunning()) {
        m_hasThread = false;
    }
    return code;
}

void CWorkerThread::ThreadEntry() {
    (void)Run();
}

bool CWorkerThread::IsRunningLocked() {
    return m_hasThread && m_thread != nullptr && m_thread->IsRunning();
}

void CWorkerThread::JoinRetired(bool waitForRunning) {
    std::vector<std::shared_ptr<CThread>> joinable;
    {
        CScopedLock lock(m_lock);
        for (auto it = m_retired.begin(); it != m_retired.end();) {
            const bool canJoin =
                !(*it)->IsCurrentThread() && (waitForRunning || (*it)->WaitForEnd(0));
            if (canJoin) {
                joinable.push_back(std::move(*it));
                it = m_retired.erase(it);
            } else {
                ++it;
            }
        }
    }
    // Joined here, as the last references go, outside the lock: a tail may still take it.
}

} // namespace tollaven
