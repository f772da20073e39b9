#pragma once
// A thread object with what the worker threads, the thread pool and the scheduler expect from
// the platform: start suspended at a priority, resume, wait for the end with a time-out, and ask
// for the thread's id.
//
// Threads are always joined, never detached: a detached thread can outlive the objects its body
// uses, which turns a clean exit into a crash. So whoever owns a CThread must make its body end
// (a stop flag and an event) before the CThread is destroyed; the destructor joins.

#include <sys/types.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

namespace tollaven {

// The values are the platform's priority numbers, so a priority kept in a 32-bit field converts
// directly. Only lowering is offered: raising a thread's priority needs privileges on Linux.
enum EThreadPriority : int32_t {
    kPriorityLowest = -2,      // the process's nice +10, for this thread only: bulk work yields to
                               // the desktop
    kPriorityBelowNormal = -1, // the process's nice +5, for this thread only
    kPriorityNormal = 0,       // the nice value of the thread that called Start()
};

class CThread {
public:
    // The body runs at most once, on the new thread.
    explicit CThread(std::function<void()> body);
    // Joins a thread that was started. A thread that was started suspended and never resumed
    // is released without running its body. Must not run on the thread itself (asserted).
    ~CThread();
    CThread(const CThread&) = delete;
    CThread& operator=(const CThread&) = delete;

    // Creates the thread; with suspended, the body waits for Resume(). Returns once the thread
    // exists and has its id and priority. False when the thread was started before or the
    // system refuses a new one.
    bool Start(EThreadPriority priority = kPriorityNormal, bool suspended = false);
    // Lets a suspended thread run its body; does nothing otherwise.
    void Resume();

    // Waits until the body has ended and the thread is gone. Called from the thread itself it
    // returns at once: joining oneself would never end; the owner's destructor joins instead.
    // A thread started suspended must be resumed first, or this waits for ever.
    void Join();
    // True when the body has finished within timeoutMs. False at once when the thread was never
    // started or when called from the thread itself, since neither can end while waiting.
    bool WaitForEnd(uint32_t timeoutMs);

    // From a successful Start() until the body has finished, suspended time included.
    bool IsRunning() const;
    // The kernel's id of the thread (gettid), as other tools show it; 0 before Start().
    pid_t GetThreadId() const;
    bool IsCurrentThread() const;

private:
    // What the thread itself touches. It is shared with the thread so that nothing it uses is
    // freed under it, should a release build ever break the destruction rule above.
    struct SShared;
    static void Run(std::shared_ptr<SShared> shared);
    void CancelIfSuspended();

    const std::shared_ptr<SShared> m_shared;
    std::atomic<bool> m_started{false};
    // Guards m_thread, which Start, Join and the destructor may reach from different threads.
    std::mutex m_threadMutex;
    std::thread m_thread;
};

} // namespace tollaven
