// Waiting for tasks to end: on each task's own condition, never on a pool thread, which may
// have left the pool (and been reused) by the time the wait begins.
#include <algorithm>
#include <chrono>
#include <mutex>

#include "core/tasks/task_item.h"

namespace tollaven {
namespace {

using Clock = std::chrono::steady_clock;

// How often a wait asks its stop signal: often while the task waits for the scheduler, less
// often while it runs.
constexpr int64_t kQueuedStepMs = 25;
constexpr int64_t kRunningSliceMs = 300;

int64_t MillisecondsSince(Clock::time_point begin) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - begin).count();
}

bool StopAsked(IStopSignal* stop) {
    return stop != nullptr && stop->IsStopRequested();
}

} // namespace

bool ITaskItem::WaitForThread(uint32_t timeoutMs, IStopSignal* stop) {
    const bool unlimited = timeoutMs == kInfinite;
    int64_t left = unlimited ? 0 : timeoutMs;
    for (;;) {
        // Asked without the state lock: a stop signal may take locks of its own.
        if (StopAsked(stop)) {
            return false;
        }
        std::unique_lock lock(m_stateLock);
        const bool queued = m_state == kTaskQueued;
        if (!queued && m_worker == 0) {
            return true;
        }
        const int64_t slice = queued ? kQueuedStepMs : kRunningSliceMs;
        const int64_t wait = unlimited ? slice : std::min(slice, left);
        if (wait <= 0) {
            return false;
        }
        const Clock::time_point begin = Clock::now();
        m_changed.wait_for(lock, std::chrono::milliseconds(wait), [this, queued] {
            return queued ? m_state != kTaskQueued : m_worker == 0;
        });
        if (!unlimited) {
            left -= MillisecondsSince(begin);
        }
    }
}

int32_t WaitForTasks(std::span<ITaskItem* const> tasks, uint32_t timeoutMs, IStopSignal* stop) {
    const bool unlimited = timeoutMs == kInfinite;
    int64_t left = timeoutMs;
    int32_t ended = 0;
    for (ITaskItem* task : tasks) {
        if (StopAsked(stop)) {
            break;
        }
        if (task == nullptr) {
            continue;
        }
        const Clock::time_point begin = Clock::now();
        const uint32_t timeout = unlimited ? kInfinite : static_cast<uint32_t>(left);
        if (task->WaitForThread(timeout, stop)) {
            ++ended;
        }
        if (!unlimited) {
            left = std::max<int64_t>(0, left - MillisecondsSince(begin));
        }
    }
    return ended;
}

} // namespace tollaven
