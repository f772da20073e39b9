#pragma once
// The nodes the walker thread works on at once, each with the transfer task it waits for. The
// batch listens to those tasks: a task that reaches an end is recorded and wakes the thread, so
// that only the nodes whose task ended are looked at again and a finished slot is refilled at
// once rather than after the slowest transfer of the batch. A task that is only started wakes
// nobody (the thread's bounded wait still brings the sizes of long transfers up to date), and
// neither does an end the walker thread makes itself (it completes the tasks it looks at), so
// the thread is woken about once a file rather than three times. Nor does every end wake it while
// the engine has work enough: with more tasks in the batch than twice the connections, the
// thread sleeps on until so many ended that only that many are left, so each connection still
// has a task queued behind the one it runs when the thread comes to refill the batch. An entry
// without a task (a duplicate, a node that failed at once) leaves at the next pass, so while the
// batch holds one the thread does not sleep: a batch of such nodes never waits out the bounded
// wait. A stop and the bounded wait wake it as before, and so does a parse that ends while the
// batch has room for the links it queued: a full batch could not take them, and the pass that
// frees a place takes them from the queue.
//
// Before it sleeps, the thread looks for the ends it waits for during a short while (100 us), as
// the pool's workers look for their next job: in a walk of small files the engine ends a file
// every few tens of microseconds, while a sleeping thread takes as long again to run once woken
// on a virtual machine, and every wake costs the worker that ends a transfer a system call. The
// look adapts as the pool's does (CLookPolicy): while looks find nothing, as in a walk of large
// files, the thread mostly sleeps at once.
//
// The listener only records and sets an event, as task listeners must; under its own small lock
// nothing is taken but the event's lock and, as the event wakes the walker thread, that thread's
// wait record (the event is set and reset there), under neither of which anything is taken. Only
// the walker thread uses the batch.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

#include "core/tasks/look_policy.h"
#include "core/tasks/task_item.h"
#include "platform/kernel/event.h"

namespace tollaven {

class CLinkItem;
class CTransferTask;

class CWalkBatch {
public:
    // Made on the thread that works on the batch, which keeps no more than `capacity` entries
    // in it.
    explicit CWalkBatch(size_t capacity = SIZE_MAX);
    ~CWalkBatch();
    CWalkBatch(const CWalkBatch&) = delete;
    CWalkBatch& operator=(const CWalkBatch&) = delete;

    struct SEntry {
        CLinkItem* node = nullptr;     // referenced
        CTransferTask* task = nullptr; // referenced and listened to; null without a task
    };

    size_t GetCount() const { return m_entries.size(); }
    bool IsEmpty() const { return m_entries.empty(); }
    SEntry& operator[](size_t index) { return m_entries[index]; }

    // Takes over the node's reference and listens to its task (when it has one).
    void Add(CLinkItem* node);
    // Stops listening and releases the entry.
    void Remove(size_t index);
    // Removes the entry at once but lets go of it only at the next ReleaseLeft: the worker whose
    // end woke the thread may still be telling the task's listeners, which removing the
    // listener would wait for. A task left this way ends no more, so it is only listened to.
    void Leave(size_t index);
    // Lets go of the entries left since the last call.
    void ReleaseLeft();
    // Removes and lets go of every entry, the left ones too.
    void RemoveAll();

    // How many transfers the engine runs at once; 1 until set.
    void SetConnectionLimit(int32_t connections);
    // Waits until enough tasks of the batch reached an end (see above), `stop` is set, Wake was
    // called or `timeoutMs` passed; false on the time-out.
    bool Wait(CEvent& stop, uint32_t timeoutMs);
    // The tasks that reached an end since the last call, sorted. `waker`, when given, receives
    // the one whose end woke the thread, or the last end its look found (null if none did): its
    // worker may still be telling the task's listeners, under the task's lock, so it is best
    // looked at last.
    std::vector<ITaskItem*> TakeChanged(ITaskItem** waker = nullptr);
    // Ends a Wait in progress, or the next one, as a task end would; from any thread.
    void Wake();
    // Wake, unless the batch is full: a node queued meanwhile could not join it anyway, and the
    // pass that frees a place fills it from the queue. From any thread.
    void WakeIfRoom() {
        if (!m_full.load())
            Wake();
    }

private:
    class CListener : public ITaskListener {
    public:
        explicit CListener(CWalkBatch& batch) : m_batch(batch) {}
        int32_t AddRef() override { return 1; }
        int32_t Release() override { return 1; }
        bool OnTaskChanged(ITaskItem* task, int32_t code) override;

    private:
        CWalkBatch& m_batch;
    };

    // Room the list of recorded ends keeps (a batch's tasks all ending at once).
    static constexpr size_t kChangedRoom = 64;

    // How long the thread looks for ends before it sleeps (see above).
    static constexpr std::chrono::microseconds kLookTime{100};

    void Record(ITaskItem* task);
    bool HasEndsToWakeLocked() const;
    // Looks for enough ends for up to kLookTime; true when they came.
    bool LookForEnds();
    // Takes the entry out of the batch and returns it.
    SEntry TakeOut(size_t index);
    static void Release(const SEntry& entry, CListener& listener);
    // Sets how many ends wake the thread, from the batch's size and the connections.
    void UpdateEndsToWake();

    std::vector<SEntry> m_entries;
    std::vector<SEntry> m_left;    // taken out, still listened to and referenced
    const std::thread::id m_owner; // the thread that works on the batch
    CListener m_listener{*this};
    CEvent m_changedEvent{false, false};
    std::mutex m_changedLock;
    std::vector<ITaskItem*> m_changed;     // guarded by m_changedLock; compared, never used
    std::atomic<size_t> m_changedCount{0}; // m_changed's size, for the look without the lock
    CLookPolicy m_lookPolicy;              // only the working thread
    std::atomic<size_t> m_endsToWake{1};   // written by the working thread only
    bool m_wakeSent = false;               // a wake set since the thread last looked; m_changedLock
    bool m_looking = false;                // the thread looks for ends; m_changedLock
    std::atomic<bool> m_wakeAsked{false};  // a Wake under way, for a look to stop at
    // The end that set the wake or ended a look; m_changedLock, compared only.
    ITaskItem* m_waker = nullptr;
    size_t m_connections = 1; // only the working thread
    size_t m_taskless = 0;    // entries without a task; only the working thread
    const size_t m_capacity;
    std::atomic<bool> m_full{false}; // written by the working thread only
};

} // namespace tollaven
