#pragma once
// The transfer queue list's ear on the transfer manager and on the tasks of its visible rows.
// The manager calls it on its scheduler thread and the tasks on whatever thread changed them;
// it only posts the list a message. It holds the list's handle under one process-wide lock,
// which the list clears (Detach) before it goes, so a worker that calls in during or after the
// list's destruction finds no list and posts nothing.
//
// Lock order: the queue observer lock, then the window-handle registry's (a post is made under
// the lock). The callers may hold the manager's observer lock or a task's listener lock.

#include <atomic>
#include <cstdint>

#include "core/tasks/task_item.h"
#include "net/transfer/transfer_manager.h"
#include "platform/kernel/window_handle.h"

namespace tollaven {

// The list's private messages.
// Delayed refresh of the visible rows.
inline constexpr uint32_t kQueueRefreshMessage = 2725;
// The manager added or removed tasks: wParam the manager's code, lParam 0.
inline constexpr uint32_t kQueueTasksChangedMessage = 2726;
// A task of a visible row changed: wParam the task's id, lParam its state.
inline constexpr uint32_t kQueueTaskChangedMessage = 2727;
// Rows were added or removed.
inline constexpr uint32_t kQueueRowsChangedMessage = 2729;

class CQueueListObserver final : public ITransferObserver, public ITaskListener {
public:
    // With one reference, the caller's, posting to `list`.
    explicit CQueueListObserver(WindowHandle list);
    CQueueListObserver(const CQueueListObserver&) = delete;
    CQueueListObserver& operator=(const CQueueListObserver&) = delete;

    int32_t AddRef() override;
    // Deletes the observer at 0.
    int32_t Release() override;

    // Posts 2726 with the code. False, once detached, so that the manager drops it.
    bool OnQueueChanged(int32_t code) override;
    // Posts 2727 with the task's id and state. False, once detached, so that the task drops it.
    bool OnTaskChanged(ITaskItem* task, int32_t code) override;

    // From now on nothing is posted; a post under way when this is called has ended when it
    // returns.
    void Detach();

private:
    ~CQueueListObserver() = default;
    bool Post(uint32_t message, WParam wParam, LParam lParam);

    std::atomic<int32_t> m_refCount{1};
    WindowHandle m_list; // guarded by the queue observer lock
};

} // namespace tollaven
