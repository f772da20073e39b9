#include "core/tasks/task_thread.h"

#include <cstdlib>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/kernel/thread.h"

namespace tollaven {
namespace {

struct STaskThreads {
    std::mutex mutex;
    std::vector<std::unique_ptr<CThread>> threads; // guarded by mutex
};

// How long the exit waits for each task thread that has not ended yet.
constexpr uint32_t kExitWaitMs = 1000;

void JoinTaskThreadsAtExit();

// Never destroyed: a thread may still be ending when the process exits.
STaskThreads& TaskThreads() {
    static STaskThreads* threads = [] {
        auto* made = new STaskThreads;
        std::atexit(&JoinTaskThreadsAtExit);
        return made;
    }();
    return *threads;
}

// Every task has been stopped by now, so the threads have ended or are about to; joining them
// is what keeps them from being left behind. One that is still busy after a second is a task
// nobody stopped: it is left alone rather than holding up the exit.
void JoinTaskThreadsAtExit() {
    STaskThreads& all = TaskThreads();
    std::vector<std::unique_ptr<CThread>> threads;
    {
        std::lock_guard lock(all.mutex);
        threads.swap(all.threads);
    }
    for (auto& thread : threads) {
        if (thread->IsCurrentThread() || !thread->WaitForEnd(kExitWaitMs)) {
            (void)thread.release();
        }
    }
}

// Takes out the threads that have ended, other than the calling one.
std::vector<std::unique_ptr<CThread>> TakeEnded(STaskThreads& all) {
    std::vector<std::unique_ptr<CThread>> ended;
    std::lock_guard lock(all.mutex);
    for (auto it = all.threads.begin(); it != all.threads.end();) {
        if (!(*it)->IsCurrentThread() && (*it)->WaitForEnd(0)) {
            ended.push_back(std::move(*it));
            it = all.threads.erase(it);
        } else {
            ++it;
        }
    }
    return ended;
}

} // namespace

pid_t StartTaskThread(void (*procedure)(void* parameter), void* parameter) {
    STaskThreads& all = TaskThreads();
    // Joined as this goes out of scope; they have ended, so that takes no time.
    auto ended = TakeEnded(all);
    auto thread = std::make_unique<CThread>([procedure, parameter] { procedure(parameter); });
    if (!thread->Start(kPriorityLowest, true)) {
        return 0;
    }
    const pid_t id = thread->GetThreadId();
    CThread* started = thread.get();
    {
        std::lock_guard lock(all.mutex);
        all.threads.push_back(std::move(thread));
    }
    started->Resume();
    return id;
}

} // namespace tollaven
