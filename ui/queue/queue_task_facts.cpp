/*
 * Turns a task into a cell's text or a place in the sort order. ReadQueueTaskFacts is the step
 * that touches the task; the formatting and the comparing then work on the copied facts alone. A
 * text column carries its string in the facts, and the other columns are worked out from the
 * status figures.
 */
#include "ui/queue/queue_task_facts.h"

#include <compare>

#include "core/text/text_format.h"
#include "links/tree/link_item_texts.h"
#include "net/transfer/transfer_task.h"

namespace tollaven {
namespace {

// Keep this in step with the branches of ReadQueueTaskFacts: a column named here but not filled
// there would show empty cells and tie in every comparison.
bool SortsByText(int column) {
    return column == kQueueColumnName || column == kQueueColumnLocalPath ||
           column == kQueueColumnStatus;
}

// The strong_ordering keeps this to types with a total order; a floating-point figure would not
// compile here.
template <typename T>
int CompareValues(T a, T b) {
    const std::strong_ordering order = a <=> b;
    return order < 0 ? -1 : order > 0 ? 1 : 0;
}

// Local over remote size, compared without dividing: the products of two 63-bit sizes need
// 126 bits, so they are taken in 128 (a 64-bit product goes wrong from about 3 GiB on).
int CompareProgress(const CTaskStatus& a, const CTaskStatus& b) {
    const bool aKnown = a.remoteBytes > 0;
    const bool bKnown = b.remoteBytes > 0;
    // A remote size of 0 would make one product 0 whatever the other task's progress, so unknown
    // sizes are settled before multiplying. False sorts before true, which puts the unknown first.
    if (!aKnown || !bKnown) {
        return CompareValues(aKnown, bKnown);
    }
    // Cross-multiplied: 1 of 3 bytes against 2 of 5 gives 1 * 5 = 5 and 2 * 3 = 6, so a comes
    // first. This keeps the order of the ratios because both remote sizes are above 0.
    const __int128 left = static_cast<__int128>(a.localBytes) * b.remoteBytes;
    const __int128 right = static_cast<__int128>(b.localBytes) * a.remoteBytes;
    return CompareValues(left, right);
}

} // namespace

// The painting of the name cell passes a null `text` and uses the index alone.
int32_t GetQueueStateText(const CTaskStatus& status, std::string* text) {
    return GetTaskStateText(status.state, status.result, status.operation, text);
}

SQueueTaskFacts ReadQueueTaskFacts(CTransferTask& task, int column) {
    SQueueTaskFacts facts;
    task.GetStatus(facts.status);
    if (column == kQueueColumnName) {
        facts.text = task.GetUrl(true, true, false);
    } else if (column == kQueueColumnLocalPath) {
        facts.text = task.GetLocalPath();
    } else if (column == kQueueColumnStatus) {
        GetQueueStateText(facts.status, &facts.text);
    }
    return facts;
}

// The figure columns never look at `facts.text`, so the progress painting can pass a status with
// an empty text.
std::string GetQueueCellText(const SQueueTaskFacts& facts, int column) {
    const CTaskStatus& status = facts.status;
    switch (column) {
    case kQueueColumnLocalSize:
        return FormatSize(status.localBytes, kSizeShort, kQueueUnknownText);
    case kQueueColumnRemoteSize:
        return FormatSize(status.remoteBytes, kSizeShort, kQueueUnknownText);
    case kQueueColumnProgress:
        return FormatPercent(status.localBytes, status.remoteBytes, kQueueUnknownText);
    case kQueueColumnTime:
        return FormatDuration(status.elapsedSeconds, kQueueUnknownText);
    case kQueueColumnTimeLeft:
        return FormatDuration(status.secondsLeft, kQueueUnknownText);
    case kQueueColumnSpeed:
        return FormatSpeed(status.speed, kQueueUnknownText);
    default:
        return SortsByText(column) ? facts.text : std::string();
    }
}

std::string GetQueueCellText(CTransferTask& task, int column) {
    return GetQueueCellText(ReadQueueTaskFacts(task, column), column);
}

int CompareQueueTasks(const SQueueTaskFacts& a, const SQueueTaskFacts& b, int column) {
    switch (column) {
    case kQueueColumnLocalSize:
        return CompareValues(a.status.localBytes, b.status.localBytes);
    case kQueueColumnRemoteSize:
        return CompareValues(a.status.remoteBytes, b.status.remoteBytes);
    case kQueueColumnProgress:
        return CompareProgress(a.status, b.status);
    case kQueueColumnTime:
        return CompareValues(a.status.elapsedSeconds, b.status.elapsedSeconds);
    case kQueueColumnTimeLeft:
        return CompareValues(a.status.secondsLeft, b.status.secondsLeft);
    case kQueueColumnSpeed:
        return CompareValues(a.status.speed, b.status.speed);
    default:
        // std::string compares its bytes as unsigned chars, as the multibyte compare did.
        return SortsByText(column) ? CompareValues(a.text.compare(b.text), 0) : 0;
    }
}

} // namespace tollaven
