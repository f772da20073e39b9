#include "viewers/loaders/background_loader.h"

#include <algorithm>

#include "core/tasks/task_thread.h"

namespace tollaven {
namespace {

// The key maps start with room for this many keys, as many as a list of one folder shows.
constexpr size_t kKeyMapBuckets = 113;

} // namespace

CBackgroundLoader::CBackgroundLoader() {
    m_urgent.byKey.reserve(kKeyMapBuckets);
    m_normal.byKey.reserve(kKeyMapBuckets);
}

CBackgroundLoader::~CBackgroundLoader() {
    // Owners stop the loader first; this only makes sure nothing is left queued.
    StopAndWait();
    CancelAll();
}

int32_t CBackgroundLoader::AddRef() {
    return m_references.fetch_add(1, std::memory_order_relaxed) + 1;
}

int32_t CBackgroundLoader::Release() {
    const int32_t left = m_references.fetch_sub(1, std::memory_order_acq_rel) - 1;
    if (left != 0)
        return left;
    // Deleting joins the thread: one still finishing the work in hand after a Stop is waited
    // for on a task thread, never by the owner (the user-interface thread, as a rule).
    if (IsRunning() && StartTaskThread(&DeleteOnTaskThread, this) != 0)
        return 0;
    delete this;
    return 0;
}

void CBackgroundLoader::DeleteOnTaskThread(void* loader) {
    auto* stopped = static_cast<CBackgroundLoader*>(loader);
    // The thread ends before any destructor runs: it still calls the derived class's parts.
    stopped->StopAndWait();
    delete stopped;
}

void CBackgroundLoader::Stop() {
    RequestStop();
    {
        CScopedLock lock(m_lock);
        m_startWanted = false;
    }
    // An access to the owner's things that began before the request ends before Stop returns;
    // none begins after it.
    CScopedLock wait(m_ownerAccess);
}

void CBackgroundLoader::AddRequest(ILoadRequest* request, bool urgent, bool start) {
    if (request == nullptr)
        return;
    request->OnBegin();
    const uint32_t key = request->GetKey();
    std::vector<ILoadRequest*> replaced;
    {
        CScopedLock lock(m_lock);
        SQueue& same = urgent ? m_urgent : m_normal;
        SQueue& other = urgent ? m_normal : m_urgent;
        bool queued = false;
        if (auto found = other.byKey.find(key); found != other.byKey.end()) {
            // Urgent work moves out of the normal list whatever object it is; normal work
            // queued urgently already stays there when it is the same object.
            if (!urgent && found->second == request) {
                m_next = 0;
                queued = true;
            } else {
                RemoveFromQueue(other, found->second, replaced);
            }
        }
        if (!queued) {
            if (auto found = same.byKey.find(key); found != same.byKey.end()) {
                if (found->second == request) {
                    // Queued again: its item may have changed, so the pass starts over.
                    m_next = 0;
                    queued = true;
                } else {
                    RemoveFromQueue(same, found->second, replaced);
                    if (m_next > 0)
                        --m_next;
                }
            }
        }
        if (!queued) {
            request->AddRef();
            same.byKey[key] = request;
            same.requests.push_back(request);
            // A new urgent request is handed out next, however far the pass has gone.
            if (urgent && m_next >= m_urgent.requests.size())
                m_next = m_urgent.requests.size() - 1;
        }
        // Under the lock: the thread decides to end under it too, so no request is left
        // behind by a thread that was just ending. A stopped thread still at work cannot take
        // the request: it starts the next thread as it ends.
        if (start && !IsRunning())
            Start();
        else if (start && IsStopRequested())
            m_startWanted = true;
    }
    for (ILoadRequest* old : replaced)
        old->Release();
}

bool CBackgroundLoader::IsQueued(uint32_t key) {
    CScopedLock lock(m_lock);
    return m_urgent.byKey.count(key) != 0 || m_normal.byKey.count(key) != 0;
}

void CBackgroundLoader::CancelRequests(bool urgentList) {
    std::vector<ILoadRequest*> dropped;
    {
        CScopedLock lock(m_lock);
        SQueue& queue = urgentList ? m_urgent : m_normal;
        dropped.swap(queue.requests);
        queue.byKey.clear();
        m_next = 0;
    }
    CancelAndRelease(dropped);
}

void CBackgroundLoader::CancelAll() {
    CancelRequests(true);
    CancelRequests(false);
}

std::vector<uint32_t> CBackgroundLoader::GetQueuedKeys(bool urgentList) {
    CScopedLock lock(m_lock);
    std::vector<uint32_t> keys;
    for (ILoadRequest* request : (urgentList ? m_urgent : m_normal).requests)
        keys.push_back(request->GetKey());
    return keys;
}

size_t CBackgroundLoader::GetNextIndex() {
    CScopedLock lock(m_lock);
    return m_next;
}

void CBackgroundLoader::Work(const std::vector<CLoadRequestRef>& batch) {
    for (const CLoadRequestRef& request : batch) {
        if (IsStopRequested())
            return;
        request->Run();
    }
}

CLoadRequestRef CBackgroundLoader::NextRequest() {
    CScopedLock lock(m_lock);
    ILoadRequest* request = nullptr;
    if (m_next < m_urgent.requests.size())
        request = m_urgent.requests[m_next];
    else if (m_next - m_urgent.requests.size() < m_normal.requests.size())
        request = m_normal.requests[m_next - m_urgent.requests.size()];
    if (request == nullptr)
        return nullptr;
    ++m_next;
    request->AddRef();
    return CLoadRequestRef(request);
}

int32_t CBackgroundLoader::ThreadLoop() {
    for (;;) {
        ServePass();
        // After a stop the lists hold only what came after it, which nobody has served yet.
        const bool settledAny = !IsStopRequested() && RemoveFinished();
        {
            CScopedLock lock(m_lock);
            const bool empty = m_urgent.requests.empty() && m_normal.requests.empty();
            if (IsStopRequested() || empty)
                return EndRun(empty);
        }
        // Whatever is left waits for something outside the loader (an icon source, a file
        // still being written); asking again at once would only burn the processor.
        if (!settledAny)
            GetStopEvent().Wait(kIdlePassWaitMs);
    }
}

void CBackgroundLoader::ServePass() {
    while (!IsStopRequested()) {
        std::vector<CLoadRequestRef> batch;
        while (batch.size() < kBatchSize) {
            CLoadRequestRef request = NextRequest();
            if (request == nullptr)
                break;
            batch.push_back(std::move(request));
        }
        if (batch.empty())
            return;
        Work(batch);
    }
}

int32_t CBackgroundLoader::EndRun(bool queueEmpty) {
    OnRunEnd();
    OnThreadExit(0);
    if (m_startWanted && !queueEmpty) {
        m_startWanted = false;
        // This thread is done with the loader: the new one retires it, to be joined later.
        Start();
    }
    return 0;
}

bool CBackgroundLoader::RemoveFinished() {
    std::vector<ILoadRequest*> dropped;
    {
        CScopedLock lock(m_lock);
        for (SQueue* queue : {&m_urgent, &m_normal}) {
            // One compacting pass: a list of thousands of settled thumbnails empties in
            // linear time.
            size_t kept = 0;
            for (ILoadRequest* request : queue->requests) {
                if (request->IsSettled() == 0) {
                    queue->requests[kept++] = request;
                    continue;
                }
                queue->byKey.erase(request->GetKey());
                dropped.push_back(request);
            }
            queue->requests.resize(kept);
        }
        m_next = 0;
    }
    CancelAndRelease(dropped);
    return !dropped.empty();
}

void CBackgroundLoader::RemoveFromQueue(SQueue& queue, ILoadRequest* request,
                                        std::vector<ILoadRequest*>& dropped) {
    auto at = std::find(queue.requests.begin(), queue.requests.end(), request);
    if (at != queue.requests.end())
        queue.requests.erase(at);
    auto entry = queue.byKey.find(request->GetKey());
    if (entry != queue.byKey.end() && entry->second == request)
        queue.byKey.erase(entry);
    dropped.push_back(request);
}

void CBackgroundLoader::CancelAndRelease(const std::vector<ILoadRequest*>& dropped) {
    for (ILoadRequest* request : dropped) {
        request->OnCancel();
        request->Release();
    }
}

} // namespace tollaven
