#include "tests/ui/queue/queue_test_support.h"

#include <QPainter>

#include "net/resource/remote_property_ids.h"
#include "net/resource/remote_resource.h"
#include "ui/queue/queue_list_ctrl.h"
#include "ui/queue/queue_task_facts.h"

namespace tollaven::testing {

std::span<const CListColumn> QueueColumns() {
    // The main view's table, with the sizes and the speed a little wider: its widths were made
    // for a narrower font than the desktop's, and "Remote Size" and "31.79 KB/s" would be cut.
    static const CListColumn columns[] = {
        {0, "Name", kQueueColumnName, kColumnLeft, 360, 360, 0, true, true},
        {0, "Local Path", kQueueColumnLocalPath, kColumnLeft, 160, 160, 1, true, true},
        {0, "Local Size", kQueueColumnLocalSize, kColumnRight, 80, 80, 2, true, true},
        {0, "Remote Size", kQueueColumnRemoteSize, kColumnRight, 86, 86, 3, true, true},
        {0, "Progress", kQueueColumnProgress, kColumnCentre, 56, 56, 4, true, true},
        {0, "Time", kQueueColumnTime, kColumnLeft, 70, 70, 5, true, true},
        {0, "Time Left", kQueueColumnTimeLeft, kColumnLeft, 70, 70, 6, true, true},
        {0, "Speed", kQueueColumnSpeed, kColumnLeft, 84, 84, 7, true, true},
        {0, "Status", kQueueColumnStatus, kColumnLeft, 120, 120, 8, true, true},
    };
    return columns;
}

QColor StateStripColor(int index) {
    return QColor::fromHsv((index * 47) % 360, 200, 220);
}

QImage MakeStateStrip() {
    constexpr int kCount = 32;
    QImage strip(kCount * kQueueStateIconSize, kQueueStateIconSize, QImage::Format_ARGB32);
    strip.fill(Qt::transparent);
    QPainter painter(&strip);
    painter.setRenderHint(QPainter::Antialiasing);
    for (int i = 0; i < kCount; ++i) {
        painter.setPen(StateStripColor(i).darker(150));
        painter.setBrush(StateStripColor(i));
        painter.drawEllipse(QRectF(i * kQueueStateIconSize + 2.5, 2.5, 11, 11));
    }
    return strip;
}

CTransferTask* MakeTask(const SFakeTask& facts) {
    auto* task = new CTransferTask();
    CRemoteResource request;
    request.SetUrl(facts.url);
    request.SetLocalPath(facts.localPath);
    // No log: a hand-made task never runs.
    request.SetInt(kPropLogId, static_cast<int32_t>(0xFFFFFFFF));
    task->SetRequest(request);
    task->SetProgress(facts.localBytes, facts.remoteBytes, facts.speed, facts.elapsedSeconds,
                      facts.secondsLeft);
    return task;
}

int32_t ReferencesOf(ITaskItem* task) {
    task->AddRef();
    return task->Release();
}

} // namespace tollaven::testing
