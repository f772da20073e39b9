// The queue list's cell texts and its order of two tasks by each column.

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <string>

#include "tests/ui/queue/queue_test_support.h"
#include "ui/queue/queue_list_ctrl.h"
#include "ui/queue/queue_task_facts.h"

namespace tollaven {
namespace {

constexpr int64_t kGiB = int64_t{1} << 30;

SQueueTaskFacts Sizes(int64_t local, int64_t remote) {
    SQueueTaskFacts facts;
    facts.status.localBytes = local;
    facts.status.remoteBytes = remote;
    return facts;
}

SQueueTaskFacts Figures(int32_t elapsed, int32_t left, int32_t speed) {
    SQueueTaskFacts facts;
    facts.status.elapsedSeconds = elapsed;
    facts.status.secondsLeft = left;
    facts.status.speed = speed;
    return facts;
}

SQueueTaskFacts Text(const std::string& text) {
    SQueueTaskFacts facts;
    facts.text = text;
    return facts;
}

struct SCompareCase {
    const char* what;
    int column;
    SQueueTaskFacts a;
    SQueueTaskFacts b;
    int expected; // the sign
};

TEST(QueueTaskCompare, OrdersTwoTasksByEachColumn) {
    const SCompareCase cases[] = {
        {"name by bytes", kQueueColumnName, Text("http://a/x"), Text("http://b/x"), -1},
        {"name, case matters", kQueueColumnName, Text("http://B/"), Text("http://a/"), -1},
        {"name, bytes above 127 after ASCII", kQueueColumnName, Text("\xc3\xa9"), Text("z"), 1},
        {"same name", kQueueColumnName, Text("x"), Text("x"), 0},
        {"local path", kQueueColumnLocalPath, Text("/tmp/b"), Text("/tmp/a"), 1},
        {"status text", kQueueColumnStatus, Text("waiting"), Text("working"), -1},
        {"local sizes over 4 GiB", kQueueColumnLocalSize, Sizes(6 * kGiB, 0), Sizes(5 * kGiB, 0),
         1},
        {"unknown remote size first", kQueueColumnRemoteSize, Sizes(0, -1), Sizes(0, 0), -1},
        {"remote sizes over 4 GiB", kQueueColumnRemoteSize, Sizes(0, 5 * kGiB), Sizes(0, 6 * kGiB),
         -1},
        {"remote sizes apart by more than 32 bits", kQueueColumnRemoteSize, Sizes(0, 1),
         Sizes(0, INT64_MAX), -1},
        // 3 GiB of 6 GiB is 50 %, 2.6 GiB of 5 GiB 52 %: the products (2^61 and more) overflow
        // 64 bits.
        {"progress of files over 4 GiB", kQueueColumnProgress, Sizes(3 * kGiB, 6 * kGiB),
         Sizes(2 * kGiB + 600 * (kGiB >> 10), 5 * kGiB), -1},
        {"the same progress of two large files", kQueueColumnProgress, Sizes(3 * kGiB, 6 * kGiB),
         Sizes(5 * (kGiB >> 1), 5 * kGiB), 0},
        {"a finished 6 GiB file after a half of 5 GiB", kQueueColumnProgress,
         Sizes(6 * kGiB, 6 * kGiB), Sizes(5 * (kGiB >> 1), 5 * kGiB), 1},
        {"unknown remote size before a known one", kQueueColumnProgress, Sizes(100, -1),
         Sizes(0, 100), -1},
        {"a known remote size after an unknown one", kQueueColumnProgress, Sizes(0, 100),
         Sizes(100, -1), 1},
        {"remote size 0 counts as unknown", kQueueColumnProgress, Sizes(0, 0), Sizes(5, 10), -1},
        {"two unknown remote sizes tie", kQueueColumnProgress, Sizes(7, -1), Sizes(0, 0), 0},
        {"elapsed", kQueueColumnTime, Figures(-1, 0, 0), Figures(INT_MAX, 0, 0), -1},
        {"elapsed, the other way", kQueueColumnTime, Figures(INT_MAX, 0, 0), Figures(INT_MIN, 0, 0),
         1},
        {"time left unknown against the longest", kQueueColumnTimeLeft, Figures(0, -1, 0),
         Figures(0, INT_MAX, 0), -1},
        {"time left, the other way", kQueueColumnTimeLeft, Figures(0, INT_MAX, 0),
         Figures(0, -1, 0), 1},
        {"speed unknown against the fastest", kQueueColumnSpeed, Figures(0, 0, -1),
         Figures(0, 0, INT_MAX), -1},
        {"equal speeds", kQueueColumnSpeed, Figures(0, 0, 5), Figures(0, 0, 5), 0},
        {"a column with no order", 42, Text("a"), Text("b"), 0},
    };
    for (const SCompareCase& c : cases) {
        SCOPED_TRACE(c.what);
        const int forward = CompareQueueTasks(c.a, c.b, c.column);
        const int backward = CompareQueueTasks(c.b, c.a, c.column);
        EXPECT_EQ((forward > 0) - (forward < 0), c.expected);
        EXPECT_EQ((backward > 0) - (backward < 0), -c.expected);
    }
}

TEST(QueueTaskTexts, ShowsEachColumnOfATask) {
    testing::SFakeTask facts;
    facts.url = "http://alice:secret@127.0.0.1:8080/files/big.iso";
    facts.localPath = "/home/alice/Downloads/big.iso";
    facts.localBytes = 1536 * 1024;
    facts.remoteBytes = 6 * kGiB;
    facts.speed = 102400;
    facts.elapsedSeconds = 3725;
    facts.secondsLeft = 90061;
    CTransferTask* task = testing::MakeTask(facts);
    const std::string name = CQueueListCtrl::GetCellText(*task, kQueueColumnName);
    EXPECT_NE(name.find("alice@127.0.0.1:8080/files/big.iso"), std::string::npos) << name;
    EXPECT_EQ(name.find("secret"), std::string::npos) << name;
    const std::pair<int, std::string> expected[] = {
        {kQueueColumnLocalPath, "/home/alice/Downloads/big.iso"},
        {kQueueColumnLocalSize, "1.50 MB"},
        {kQueueColumnRemoteSize, "6.00 GB"},
        {kQueueColumnProgress, "0 %"},
        {kQueueColumnTime, "1:02:05"},
        {kQueueColumnTimeLeft, "25:01:01"},
        {kQueueColumnSpeed, "0.10 MB/s"},
        {kQueueColumnStatus, "new"},
        {99, ""},
    };
    for (const auto& [column, text] : expected) {
        EXPECT_EQ(CQueueListCtrl::GetCellText(*task, column), text) << column;
    }
    task->Release();
}

TEST(QueueTaskTexts, FiguresNotKnownYetShowAQuestionMark) {
    CTransferTask* task = testing::MakeTask({});
    for (int column :
         {kQueueColumnRemoteSize, kQueueColumnProgress, kQueueColumnTimeLeft, kQueueColumnSpeed}) {
        EXPECT_EQ(CQueueListCtrl::GetCellText(*task, column), "?") << column;
    }
    EXPECT_EQ(CQueueListCtrl::GetCellText(*task, kQueueColumnLocalSize), "0 Bytes");
    EXPECT_EQ(CQueueListCtrl::GetCellText(*task, kQueueColumnTime), "0:00:00");
    task->Queue();
    EXPECT_EQ(CQueueListCtrl::GetCellText(*task, kQueueColumnStatus), "waiting");
    task->Stop();
    EXPECT_EQ(CQueueListCtrl::GetCellText(*task, kQueueColumnStatus), "stopped");
    task->Complete();
    EXPECT_EQ(CQueueListCtrl::GetCellText(*task, kQueueColumnStatus), "deleted");
    task->Release();
}

} // namespace
} // namespace tollaven
