#include "tests/ui/queue/queue_test_support.h"

#include <QPainter>

#include "net/resource/remote_property_ids.h"
#include "net/resource/remote_resource.h"
#include "ui/queue/queue_list_ctrl.h"
#include "ui/queue/queue_task_facts.h"

namespace tollaven::testing {

std::span<const CListColumn> QueueColumns() {
    return CQueueListCtrl::DefaultColumns();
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
