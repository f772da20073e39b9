#pragma once
// What the queue list's tests and demo share: its column table, a strip of state pictures,
// transfer tasks made by hand with the figures a test wants, and a task that is not a transfer.

#include <QImage>
#include <cstdint>
#include <span>
#include <string>

#include "core/tasks/task_item.h"
#include "net/transfer/transfer_task.h"
#include "ui/controls/list_column_layout.h"

namespace tollaven::testing {

// The nine columns of the main view's queue pane, in its order.
std::span<const CListColumn> QueueColumns();

// Thirty-two pictures side by side: a coloured disc per state picture, so that a test (and a
// person) tells them apart.
QImage MakeStateStrip();
// The colour of picture n's disc.
QColor StateStripColor(int index);

struct SFakeTask {
    std::string url = "http://127.0.0.1/file.bin";
    std::string localPath = "/tmp/file.bin";
    int64_t localBytes = 0;
    int64_t remoteBytes = -1;
    int32_t speed = -1;
    int32_t elapsedSeconds = 0;
    int32_t secondsLeft = -1;
};

// A task with the request and figures (state new), with one reference for the caller.
CTransferTask* MakeTask(const SFakeTask& facts);

// A queued job of another kind, which the queue list leaves out.
class COtherTask final : public ITaskItem {
public:
    std::string GetHostKey() override { return "other"; }

private:
    ~COtherTask() override = default;
};

// The reference count of the task beside the caller's look at it.
int32_t ReferencesOf(ITaskItem* task);

} // namespace tollaven::testing
