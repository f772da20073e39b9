// The queue list over the real transfer manager, downloading from nginx on loopback at a
// limited rate: the rows show the transfers while they run and leave once their tasks were
// completed.

#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <functional>
#include <string>
#include <vector>

#include "core/base/result_code.h"
#include "tests/net/support/transfer_test_support.h"
#include "tests/peers/nginx_peer.h"
#include "tests/ui/queue/queue_test_support.h"
#include "ui/queue/queue_list_ctrl.h"

namespace tollaven {
namespace {

constexpr int kDownloads = 100;
// Each file takes about a second and a half at the limited rate.
constexpr int kFileBytes = 48 * 1024;

// Handles events until the condition holds; false after the engine tests' time limit.
bool WaitWithEvents(const std::function<bool()>& condition) {
    const QDeadlineTimer deadline(testing::kTransferWaitMs);
    while (!condition() && !deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return condition();
}

class QueueListTransferTest : public testing::CEngineTest {
protected:
    QueueListTransferTest() : CEngineTest("tollaven_queue_list") {}
    void Configure() override {
        // Every download at once, so that all of them run while the list shows them.
        SetSetting(kSettingMaxConnects, 200);
        SetSetting(kSettingMaxConnectsPerSite, 200);
    }

    std::string Cell(const CQueueListCtrl& list, int row, int column) const {
        return list.ActiveView()->model()->index(row, column).data().toString().toStdString();
    }

    testing::CNginxPeer m_nginx;
};

TEST_F(QueueListTransferTest, AHundredDownloadsShowWhileTheyRunAndLeaveOnceCompleted) {
    if (!testing::CNginxPeer::IsInstalled() ||
        !m_nginx.Start("location /slow/ { limit_rate 32k; }"))
        TOLLAVEN_MISSING_PEER("nginx");
    for (int i = 0; i < kDownloads; ++i) {
        m_nginx.WriteFile("slow/file" + std::to_string(i) + ".bin",
                          testing::RandomBytes(kFileBytes, static_cast<uint64_t>(i)));
    }
    CQueueListCtrl list(m_manager);
    list.Create(1013, testing::QueueColumns(), kListFullRowSelect);
    list.resize(1000, 400);
    list.show();
    std::vector<testing::CTaskPtr> tasks;
    for (int i = 0; i < kDownloads; ++i) {
        const std::string name = "file" + std::to_string(i) + ".bin";
        tasks.push_back(Queue(m_nginx.Url("/slow/" + name), m_folder / "download" / name));
    }
    // Shown while they run: every task has its row, and the rows on screen show work under way.
    ASSERT_TRUE(WaitWithEvents([&] { return list.GetItemCount() == kDownloads; }));
    ASSERT_TRUE(WaitWithEvents([&] {
        return Cell(list, 0, kQueueColumnStatus) == "working" &&
               Cell(list, 0, kQueueColumnRemoteSize) != "?" &&
               Cell(list, 0, kQueueColumnProgress) != "100 %";
    }));
    for (testing::CTaskPtr& task : tasks) {
        ASSERT_EQ(Finish(task.get()), kResultOk) << LogOf(task.get());
    }
    // Each row's progress reached its end.
    ASSERT_EQ(list.GetItemCount(), kDownloads);
    for (int row = 0; row < kDownloads; ++row) {
        EXPECT_EQ(Cell(list, row, kQueueColumnProgress), "100 %") << row;
        EXPECT_EQ(Cell(list, row, kQueueColumnStatus), "downloaded") << row;
        EXPECT_EQ(Cell(list, row, kQueueColumnLocalSize), "48.0 KB") << row;
    }
    // Completed, the rows leave as they come on screen.
    for (testing::CTaskPtr& task : tasks) {
        task->Complete();
    }
    EXPECT_TRUE(WaitWithEvents([&] { return list.GetItemCount() == 0; })) << list.GetItemCount();
}

} // namespace
} // namespace tollaven
