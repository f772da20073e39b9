#include "platform/kernel/thread.h"

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cassert>
#include <cerrno>
#include <system_error>

#include "platform/kernel/event.h"

namespace tollaven {

struct CThread::SShared {
    explicit SShared(std::function<void()> bodyToRun) : body(std::move(bodyToRun)) {}

    std::function<void()> body;
    EThreadPriority priority = kPriorityNormal;
    std::atomic<pid_t> threadId{0};
    // Set by the destructor of a thread that was never resumed: wake up, but skip the body.
    std::atomic<bool> cancelled{false};
    CEvent ready{true, false};   // the thread has its id and priority
    CEvent resumed{true, false}; // the body may run (or, when cancelled, be skipped)
    CEvent ended{true, false};   // the body has returned or was skipped
};

namespace {

constexpr int kLowestNiceRaise = 10;
constexpr int kBelowNormalNiceRaise = 5;
constexpr int kMaxNice = 19;

// Linux keeps a nice value per thread, so setpriority on our own tid lowers this thread only.
// A priority is relative to the process, as the main thread's nice value gives it, not to the
// thread that starts the new one: a new thread inherits its creator's nice value, and a bulk
// thread started by another bulk thread (a pool worker started by the scheduler) would otherwise
// sink to the very bottom, below everything it works for. A thread can only be lowered (raising
// needs privileges), so one started from a lower thread keeps that thread's value.
// Failure is ignored: a thread that keeps its creator's priority still does its work.
void ApplyPriority(EThreadPriority priority) {
    int raise = 0;
    if (priority == kPriorityLowest) {
        raise = kLowestNiceRaise;
    } else if (priority == kPriorityBelowNormal) {
        raise = kBelowNormalNiceRaise;
    }
    if (raise == 0) {
        return;
    }
    const pid_t self = gettid();
    errno = 0;
    const int current = getpriority(PRIO_PROCESS, static_cast<id_t>(self));
    if (current == -1 && errno != 0) {
        return;
    }
    errno = 0;
    const int process = getpriority(PRIO_PROCESS, static_cast<id_t>(getpid()));
    if (process == -1 && errno != 0) {
        return;
    }
    const int wanted = std::min(process + raise, kMaxNice);
    if (wanted > current) {
        (void)setpriority(PRIO_PROCESS, static_cast<id_t>(self), wanted);
    }
}

} // namespace

CThread::CThread(std::function<void()> body)
    : m_shared(std::make_shared<SShared>(std::move(body))) {}

CThread::~CThread() {
    std::lock_guard lock(m_threadMutex);
    if (!m_thread.joinable()) {
        return;
    }
    if (IsCurrentThread()) {
        assert(!"a CThread must not be destroyed by its own body");
        // Release builds only: joining oneself cannot end and terminating would lose the user's
        // work. The shared part keeps alive everything the thread still touches.
        m_thread.detach();
        return;
    }
    CancelIfSuspended();
    m_thread.join();
}

bool CThread::Start(EThreadPriority priority, bool suspended) {
    if (IsCurrentThread()) {
        return false;
    }
    std::lock_guard lock(m_threadMutex);
    if (m_started.load()) {
        return false;
    }
    m_shared->priority = priority;
    try {
        m_thread = std::thread(&CThread::Run, m_shared);
    } catch (const std::system_error&) {
        return false;
    }
    m_started.store(true);
    m_shared->ready.Wait(kInfinite);
    if (!suspended) {
        Resume();
    }
    return true;
}

void CThread::Resume() {
    m_shared->resumed.Set();
}

void CThread::Join() {
    if (IsCurrentThread()) {
        return;
    }
    std::lock_guard lock(m_threadMutex);
    if (m_thread.joinable()) {
        m_thread.join();
    }
}

bool CThread::WaitForEnd(uint32_t timeoutMs) {
    if (!m_started.load() || IsCurrentThread()) {
        return false;
    }
    return m_shared->ended.Wait(timeoutMs);
}

bool CThread::IsRunning() const {
    return m_started.load() && !m_shared->ended.Wait(0);
}

pid_t CThread::GetThreadId() const {
    return m_shared->threadId.load();
}

bool CThread::IsCurrentThread() const {
    const pid_t id = GetThreadId();
    return id != 0 && id == gettid();
}

void CThread::CancelIfSuspended() {
    if (!m_shared->resumed.Wait(0)) {
        m_shared->cancelled.store(true);
        m_shared->resumed.Set();
    }
}

void CThread::Run(std::shared_ptr<SShared> shared) {
    shared->threadId.store(gettid());
    ApplyPriority(shared->priority);
    shared->ready.Set();
    shared->resumed.Wait(kInfinite);
    if (!shared->cancelled.load()) {
        shared->body();
    }
    shared->ended.Set();
}

} // namespace tollaven
