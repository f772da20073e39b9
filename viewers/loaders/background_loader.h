#pragma once
// A worker thread that serves a deduplicated, two-priority queue of load requests and ends by
// itself when nothing is left; the next request that asks for it starts a new thread.
//
// A key is queued at most once: queuing it again moves it to the list of the new priority, and
// the newest request object of a key replaces the older one. Requests are handed out two at a
// time, urgent ones first; a request stays queued until it says it is settled, and a pass that
// settles nothing waits 50 ms before serving again, so an unsettled request never makes the
// thread spin.
//
// Lifetime: reference counted; the thread holds no reference, so an owner calls Stop before it
// releases its last reference, and never does either on the loader's own thread. Stop never
// waits for the work in hand (a decode of a large picture takes seconds): it cancels everything
// and returns, and the thread ends once that work does. What the owner holds (the thumbnail
// store, the items' observers) is reached only through UnlessStopped, so none of it is touched
// after Stop has returned. The last Release of a loader whose thread still works hands the
// deletion, which joins the thread, to a task thread of its own.
//
// Lock order: the owner-access lock, then the loader's lock, then the worker thread's own
// (start and end of the thread). Requests are told OnBegin, OnCancel and released outside the
// loader's lock; IsSettled is asked under it and may take the item lock of the data items, so
// nobody calls into a loader while holding that lock, nor calls Stop holding the store's lock.

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "core/tasks/worker_thread.h"
#include "platform/kernel/critical_section.h"
#include "viewers/loaders/load_request.h"

namespace tollaven {

class CBackgroundLoader : public CWorkerThread {
public:
    static constexpr int32_t kBatchSize = 2;
    // How long a pass that settled nothing waits before the next one.
    static constexpr uint32_t kIdlePassWaitMs = 50;

    int32_t AddRef();
    // Deletes the loader at 0; Stop must have come first. A thread still at work is joined on
    // a task thread that then deletes the loader.
    int32_t Release();

    // Asks the thread to stop and cancels every request, then returns without waiting for the
    // request being worked: the thread ends when that work does, without delivering it. A
    // request queued with `start` meanwhile is served by a new thread once the old one ends.
    void Stop() override;

    // Queues the request (the loader takes its own reference); with `start` the thread is
    // started when it does not run.
    void AddRequest(ILoadRequest* request, bool urgent, bool start);
    // Whether either list holds the key.
    bool IsQueued(uint32_t key);
    // Empties one list, telling each request OnCancel; the pass restarts at the first request.
    void CancelRequests(bool urgentList);
    // The urgent list, then the normal one.
    void CancelAll();

    // What a test or the view may look at: the keys of each list in order, and the index of
    // the next request to hand out (through the urgent list, then on through the normal one).
    std::vector<uint32_t> GetQueuedKeys(bool urgentList);
    size_t GetNextIndex();

protected:
    CBackgroundLoader();
    ~CBackgroundLoader() override;

    void OnStopRequested() override { CancelAll(); }
    int32_t Run() override { return ThreadLoop(); }
    // Stop, then waits for the thread's end: for the destructors, which must not leave the
    // thread in the parts they free.
    void StopAndWait() { CWorkerThread::Stop(); }

    // Runs `access` unless a stop has been asked for, and holds Stop back while it runs: the
    // thread reaches what its owner holds only through it. True when it ran.
    template <typename TAccess>
    bool UnlessStopped(TAccess&& access) {
        CScopedLock lock(m_ownerAccess);
        if (IsStopRequested())
            return false;
        access();
        return true;
    }

    // Works one batch; stops early when a stop is requested. The default runs each request.
    virtual void Work(const std::vector<CLoadRequestRef>& batch);
    // The request at the next index with a reference for the caller, the index moved on; null
    // when the pass has gone through both lists.
    virtual CLoadRequestRef NextRequest();
    // Called on the thread, under the loader's lock, as its run ends: what the thread kept
    // from request to request may go. No other run has begun yet.
    virtual void OnRunEnd() {}

private:
    struct SQueue {
        std::vector<ILoadRequest*> requests; // one reference each, in arrival order
        std::unordered_map<uint32_t, ILoadRequest*> byKey;
    };

    static void DeleteOnTaskThread(void* loader);
    int32_t ThreadLoop();
    // Hands out batches to Work until a pass has gone through both lists or a stop is asked.
    void ServePass();
    // Callers hold m_lock. Ends this run, and starts the next one for requests queued after a
    // stop while this run was ending.
    int32_t EndRun(bool queueEmpty);
    // Drops every settled request; true when any was dropped. Afterwards the next pass starts at
    // the first request.
    bool RemoveFinished();
    // Callers hold m_lock. Takes the request out of the queue; its reference goes to `dropped`.
    void RemoveFromQueue(SQueue& queue, ILoadRequest* request, std::vector<ILoadRequest*>& dropped);
    static void CancelAndRelease(const std::vector<ILoadRequest*>& dropped);

    std::atomic<int32_t> m_references{1};
    CCriticalSection m_ownerAccess;
    CCriticalSection m_lock;
    SQueue m_urgent;   // guarded by m_lock
    SQueue m_normal;   // guarded by m_lock
    size_t m_next = 0; // guarded by m_lock
    // A request asked for a thread while a stopped run was still ending. Guarded by m_lock.
    bool m_startWanted = false;
};

// Holds one reference of a loader: letting go stops the loader, then releases it, as an owner
// must.
template <typename TLoader>
struct SLoaderStopRelease {
    void operator()(TLoader* loader) const {
        if (loader != nullptr) {
            loader->Stop();
            loader->Release();
        }
    }
};
template <typename TLoader>
using CLoaderRef = std::unique_ptr<TLoader, SLoaderStopRelease<TLoader>>;

} // namespace tollaven
