#pragma once
// The base of every object that owns one long-lived background thread: the transfer
// scheduler, a site walker, the background loaders. It starts and stops that thread and tells
// the thread's body whether it should end.
//
// Stop waits until the thread has ended and joins it; called on the thread itself it only asks
// for the stop, since a thread cannot wait for its own end. The destructor joins too, but by
// then the derived part is gone, so owners must call Stop first (asserted in debug builds).
// An object must not be destroyed on its own thread.

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "core/base/stop_signal.h"
#include "platform/kernel/critical_section.h"
#include "platform/kernel/event.h"
#include "platform/kernel/thread.h"

namespace tollaven {

class CWorkerThread : public IStopSignal {
public:
    CWorkerThread();
    ~CWorkerThread() override;
    CWorkerThread(const CWorkerThread&) = delete;
    CWorkerThread& operator=(const CWorkerThread&) = delete;

    // True from construction until Start, and from a stop request on.
    bool IsStopRequested() override;
    // Requests a stop, then waits for the thread to end (re-signalling the stop event every
    // 100 ms) and joins it. No time limit: Run is relied on to end. Returns at once when no
    // thread was started.
    virtual void Stop();
    // Runs Run on a new thread at m_priority. False when the thread is still running or the
    // system refuses a new one. An object may be started again once its Run has ended.
    virtual bool Start();

    // Sets the stop flag and the stop event, then calls OnStopRequested.
    void RequestStop();
    // From Start until Run calls OnThreadExit (or returns without it).
    bool IsRunning();
    // Every Run ends with it: the thread no longer counts as running, so a new Start may
    // follow at once. Returns code.
    int32_t OnThreadExit(int32_t code);

protected:
    // What else a stop needs, for instance closing a connection the thread is blocked on.
    // Called on the thread that asks for the stop.
    virtual void OnStopRequested() = 0;
    // The thread's body; its result is the thread's exit code.
    virtual int32_t Run() = 0;

    // Manual reset: set by every stop request, reset by Start, for Run to wait on.
    CEvent& GetStopEvent() { return m_stopEvent; }

    // The priority that Start gives the next thread.
    EThreadPriority m_priority = kPriorityLowest;

private:
    void ThreadEntry();
    bool IsRunningLocked();
    // Joins the threads that Start replaced, except the calling one; without waitForRunning
    // only those that have already ended.
    void JoinRetired(bool waitForRunning);

    // Guards m_thread, m_hasThread and m_retired.
    CCriticalSection m_lock;
    std::atomic<int32_t> m_stopFlag{1};
    CEvent m_stopEvent{true, false};
    // Shared so that Stop can wait on a thread that a concurrent Start replaces.
    std::shared_ptr<CThread> m_thread;
    // Cleared by OnThreadExit: the thread has finished its work, though it may still be
    // returning.
    bool m_hasThread = false;
    // Threads replaced by Start, not joined yet.
    std::vector<std::shared_ptr<CThread>> m_retired;
};

} // namespace tollaven
