#pragma once
// What the transfer queue list shows and sorts of one task: the text of each column and the
// order of two tasks by a column. The facts are read from the task once, under its own locks,
// so that a sort compares figures that hold still while it runs.

#include <cstdint>
#include <string>

#include "core/tasks/task_item.h"

namespace tollaven {

class CTransferTask;

// The queue list's columns; the numbers are those of the stored column layouts.
enum EQueueColumn : int {
    kQueueColumnName = 0, // the address with path and user name, never the password
    kQueueColumnLocalPath = 1,
    kQueueColumnLocalSize = 2,
    kQueueColumnRemoteSize = 3,
    kQueueColumnProgress = 4,
    kQueueColumnTime = 5,
    kQueueColumnTimeLeft = 6,
    kQueueColumnSpeed = 7,
    kQueueColumnStatus = 8,
};

// The text of a figure that is not known yet (remote size, time left, speed, progress).
inline constexpr const char* kQueueUnknownText = "?";

struct SQueueTaskFacts {
    CTaskStatus status;
    // The column's text for the columns that sort by text (name, local path, status).
    std::string text;
};

// The facts a sort by the column needs.
SQueueTaskFacts ReadQueueTaskFacts(CTransferTask& task, int column);
// The text of a column from the facts (which must have been read for that column).
std::string GetQueueCellText(const SQueueTaskFacts& facts, int column);
// Reads what the column needs and gives its text; empty for a column not listed above.
std::string GetQueueCellText(CTransferTask& task, int column);
// The state text and the index of the state's picture in the state-icon strip.
int32_t GetQueueStateText(const CTaskStatus& status, std::string* text);

// Below 0 when a comes first in an ascending sort, above 0 when b does, 0 when they tie. Texts
// compare byte by byte, case mattering; sizes and figures as numbers. By progress, tasks whose
// remote size is not known yet come before the others and tie among themselves; the others
// compare by the exact ratio of local to remote size.
int CompareQueueTasks(const SQueueTaskFacts& a, const SQueueTaskFacts& b, int column);

} // namespace tollaven
