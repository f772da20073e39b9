// The transfer queue list over a transfer manager that is never started: tasks made by hand go
// in and out of it, and the list follows what the manager and the tasks tell it.

#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QTest>
#include <atomic>
#include <climits>
#include <memory>
#include <thread>
#include <vector>

#include "core/base/result_code.h"
#include "net/transfer/transfer_manager.h"
#include "platform/kernel/clock.h"
#include "tests/qt_support/ui_driver.h"
#include "tests/ui/controls/list_test_support.h"
#include "tests/ui/queue/queue_test_support.h"
#include "ui/queue/queue_list_ctrl.h"
#include "ui/queue/queue_list_observer.h"

namespace tollaven {
namespace {

using testing::MakeTask;
using testing::ReferencesOf;
using testing::SFakeTask;
using testing::WaitUntil;

constexpr int64_t kGiB = int64_t{1} << 30;

// Counts the paints of a widget.
class CPaintCounter : public QObject {
public:
    explicit CPaintCounter(QWidget* widget) { widget->installEventFilter(this); }
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) {
            ++m_paints;
        }
        return false;
    }
    int m_paints = 0;
};

class QueueListTest : public ::testing::Test {
protected:
    void TearDown() override {
        m_list.reset();
        for (CTransferTask* task : m_tasks) {
            task->Release();
        }
        m_manager->Release();
    }

    // A list 900 pixels wide, shown, with room for a few rows.
    CQueueListCtrl& MakeList(int height = 240) {
        m_list = std::make_unique<CQueueListCtrl>(m_manager);
        m_list->Create(1013, testing::QueueColumns(), kListFullRowSelect);
        m_list->SetStateImages(testing::MakeStateStrip());
        m_list->resize(900, height);
        m_list->show();
        return *m_list;
    }
    // A task filed with the manager, kept by the test.
    CTransferTask* Add(const SFakeTask& facts = {}) {
        CTransferTask* task = MakeTask(facts);
        m_tasks.push_back(task);
        m_manager->AddTask(task);
        return task;
    }
    std::vector<CTransferTask*> Rows() const {
        std::vector<CTransferTask*> rows;
        for (int row = 0; row < m_list->GetItemCount(); ++row) {
            rows.push_back(m_list->GetRowTask(row));
        }
        return rows;
    }
    QAbstractItemView& View() const { return *m_list->ActiveView(); }
    // The rows on screen get their tasks held by a refresh.
    void RefreshNow() { m_list->RefreshVisibleRows(0, true); }

    CTransferManager* m_manager = new CTransferManager();
    std::vector<CTransferTask*> m_tasks;
    std::unique_ptr<CQueueListCtrl> m_list;
};

TEST_F(QueueListTest, TasksAddedAfterTheLastRebuildAreAppended) {
    CQueueListCtrl& list = MakeList();
    CTransferTask* first = Add();
    CTransferTask* second = Add();
    list.RebuildItems();
    EXPECT_EQ(Rows(), (std::vector{first, second}));
    // Completed tasks and jobs that are no transfers get no row.
    CTransferTask* completed = Add();
    completed->Complete();
    auto* other = new testing::COtherTask();
    m_manager->AddTask(other);
    other->Release();
    CTransferTask* third = Add();
    CTransferTask* fourth = Add();
    m_manager->NotifyObservers(kTransferTasksAdded);
    ASSERT_TRUE(WaitUntil([&] { return list.GetItemCount() == 4; }));
    EXPECT_EQ(Rows(), (std::vector{first, second, third, fourth}));
    // Nothing new: the counter did not move and nothing changes.
    list.RebuildItems();
    EXPECT_EQ(list.GetItemCount(), 4);
    // Each row holds its task once more than the test and the manager do.
    EXPECT_EQ(ReferencesOf(third), 3 + 1); // + held on screen
    m_list.reset();
    EXPECT_EQ(ReferencesOf(third), 2);
}

// Tasks made on several threads reach the manager out of the order of their ids: one added
// late has an id below the counter the list saw last.
TEST_F(QueueListTest, ATaskAddedAfterANewerOneStillGetsARow) {
    CQueueListCtrl& list = MakeList();
    CTransferTask* older = MakeTask({});
    m_tasks.push_back(older);
    CTransferTask* newer = Add();
    list.RebuildItems();
    ASSERT_EQ(Rows(), (std::vector{newer}));
    m_manager->AddTask(older);
    list.RebuildItems();
    EXPECT_EQ(Rows(), (std::vector{newer, older}));
}

TEST_F(QueueListTest, ACompletedTaskKeepsItsRowUntilTheRowComesInView) {
    CQueueListCtrl& list = MakeList();
    for (int i = 0; i < 100; ++i) {
        Add();
    }
    list.RebuildItems();
    ASSERT_EQ(list.GetItemCount(), 100);
    int first = 0;
    int last = -1;
    list.GetVisibleRange(first, last);
    ASSERT_LT(last, 80);
    CTransferTask* offScreen = m_tasks[80];
    offScreen->Complete();
    RefreshNow();
    QTest::qWait(250);
    EXPECT_EQ(list.GetItemCount(), 100);
    EXPECT_EQ(list.GetRowTask(80), offScreen);
    // A task on screen that completes leaves at once, and the selection stays with its tasks.
    const QModelIndex fifth = View().model()->index(5, 0);
    View().selectionModel()->setCurrentIndex(fifth, QItemSelectionModel::ClearAndSelect |
                                                        QItemSelectionModel::Rows);
    m_tasks[2]->Complete();
    ASSERT_TRUE(WaitUntil([&] { return list.GetItemCount() == 99; }));
    EXPECT_EQ(list.GetRowTask(2), m_tasks[3]);
    EXPECT_EQ(list.GetFocusedItem(), 4);
    const QModelIndexList selected = View().selectionModel()->selectedRows();
    ASSERT_EQ(selected.size(), 1);
    EXPECT_EQ(selected[0].row(), 4);
    // Scrolled into view, the completed task's row goes too.
    View().scrollTo(View().model()->index(79, 0));
    ASSERT_TRUE(WaitUntil([&] { return list.GetItemCount() == 98; }));
    for (CTransferTask* task : Rows()) {
        EXPECT_NE(task, offScreen);
    }
    EXPECT_EQ(ReferencesOf(offScreen), 2); // the test's and the manager's
}

struct SSortCase {
    int column;
    std::vector<int> ascending; // task numbers, first row first
};

TEST_F(QueueListTest, SortsByEachColumnBothWays) {
    CQueueListCtrl& list = MakeList(400);
    // Tasks 0..3: every column orders them differently; large files, unknown sizes and the
    // extreme 32-bit figures among them.
    const SFakeTask facts[] = {
        {"http://h/a", "/d/c", 3 * kGiB, 6 * kGiB, -1, 10, INT_MAX},
        {"http://h/b", "/d/a", 2 * kGiB + 600 * (kGiB >> 10), 5 * kGiB, INT_MAX, -1, -1},
        {"http://h/c", "/d/b", 100, -1, 5, 20, 30},
        {"http://h/d", "/d/d", 7 * kGiB, 7 * kGiB, 0, 0, 0},
    };
    for (const SFakeTask& f : facts) {
        Add(f);
    }
    m_tasks[0]->Queue(); // waiting
    m_tasks[1]->Queue();
    m_tasks[1]->Stop(); // stopped
    m_tasks[3]->Queue();
    m_tasks[3]->Stop();
    m_tasks[3]->SetResult(kResultStoppedByOwner); // skipped
    list.RebuildItems();
    const SSortCase cases[] = {
        {kQueueColumnName, {0, 1, 2, 3}},      {kQueueColumnLocalPath, {1, 2, 0, 3}},
        {kQueueColumnLocalSize, {2, 1, 0, 3}}, {kQueueColumnRemoteSize, {2, 1, 0, 3}},
        {kQueueColumnProgress, {2, 0, 1, 3}},  {kQueueColumnTime, {1, 3, 0, 2}},
        {kQueueColumnTimeLeft, {1, 3, 2, 0}},  {kQueueColumnSpeed, {0, 3, 2, 1}},
        {kQueueColumnStatus, {2, 3, 1, 0}},
    };
    for (const SSortCase& c : cases) {
        SCOPED_TRACE(c.column);
        std::vector<CTransferTask*> expected;
        for (int task : c.ascending) {
            expected.push_back(m_tasks[static_cast<size_t>(task)]);
        }
        ASSERT_TRUE(list.SetSortColumn(c.column, true));
        EXPECT_EQ(Rows(), expected);
        list.SetSortColumn(c.column, false);
        EXPECT_EQ(Rows(), std::vector(expected.rbegin(), expected.rend()));
    }
    // A click on a title sorts by its column, a second one the other way; new rows take their
    // place in the order.
    QHeaderView* header = list.Header();
    const QPoint progress(header->sectionViewportPosition(4) + 10, header->height() / 2);
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, progress);
    EXPECT_EQ(list.GetSortColumn(), kQueueColumnProgress);
    EXPECT_TRUE(list.IsSortAscending());
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, progress);
    EXPECT_FALSE(list.IsSortAscending());
    CTransferTask* most = Add({"http://h/e", "/d/e", 60, 100});
    list.RebuildItems();
    EXPECT_EQ(Rows(), (std::vector{m_tasks[3], most, m_tasks[1], m_tasks[0], m_tasks[2]}));
}

TEST_F(QueueListTest, DrawsTheStatePictureBeforeTheName) {
    CQueueListCtrl& list = MakeList();
    Add();
    Add()->Queue();
    list.RebuildItems();
    ProcessEvents();
    // Row 1: the current row 0 wears the style's focus frame over it.
    const QRect cell = View().visualRect(View().model()->index(1, 0));
    // The rows are as high as the pictures need.
    EXPECT_GE(cell.height(), kQueueStateIconSize);
    const QPoint centre(cell.left() + 2 + kQueueStateIconSize / 2, cell.center().y());
    const int waiting = GetQueueStateText(CTaskStatus{0, kTaskQueued}, nullptr);
    const QColor drawn = PixelOf(View().viewport(), centre);
    const QColor expected = testing::StateStripColor(waiting);
    EXPECT_NEAR(drawn.red(), expected.red(), 8);
    EXPECT_NEAR(drawn.green(), expected.green(), 8);
    EXPECT_NEAR(drawn.blue(), expected.blue(), 8);
}

// Four workers tell 1 000 changes of the tasks on screen at once: the list repaints a few times,
// at most once per 100 ms that the burst lasts.
TEST_F(QueueListTest, ABurstOfChangesCostsAFewRepaints) {
    CQueueListCtrl& list = MakeList();
    for (int i = 0; i < 8; ++i) {
        Add();
    }
    list.RebuildItems();
    RefreshNow();
    ProcessEvents();
    CPaintCounter counter(View().viewport());
    const int64_t start = GetMillisecondsSinceStart();
    std::vector<std::thread> workers;
    for (int w = 0; w < 4; ++w) {
        workers.emplace_back([this, w] {
            for (int i = 0; i < 250; ++i) {
                m_tasks[static_cast<size_t>(w * 2 + i % 2)]->SetProgress(i, 1000, i, i, i);
            }
        });
    }
    for (std::thread& worker : workers) {
        worker.join();
    }
    // The repaint that waits for the end of its 100 ms comes in this time.
    QTest::qWait(3 * kQueueRefreshDelayMs);
    const int64_t lasted = GetMillisecondsSinceStart() - start;
    EXPECT_GE(counter.m_paints, 1);
    EXPECT_LE(counter.m_paints, 2 + lasted / kQueueRefreshDelayMs);
    EXPECT_EQ(View().model()->index(0, 4).data().toString(), QStringLiteral("25 %"));
}

// Workers keep telling changes while the list is destroyed; afterwards nothing of theirs
// reaches the list or keeps hold of its tasks (ASan and TSan watch the rest).
TEST_F(QueueListTest, AListDestroyedWhileWorkersNotifyHearsNothingMore) {
    CQueueListCtrl& list = MakeList();
    for (int i = 0; i < 8; ++i) {
        Add();
    }
    list.RebuildItems();
    RefreshNow();
    std::atomic<bool> stop{false};
    std::atomic<int> rounds{0};
    std::vector<std::thread> workers;
    for (int w = 0; w < 4; ++w) {
        workers.emplace_back([&, w] {
            for (int i = 0; !stop.load(); ++i) {
                m_tasks[static_cast<size_t>(w * 2)]->SetProgress(i, 1 << 20, i, i, i);
                m_manager->NotifyObservers(i % 2);
                rounds.fetch_add(1);
            }
        });
    }
    ASSERT_TRUE(WaitUntil([&] { return rounds.load() > 2000; }));
    m_list.reset();
    const int atDestruction = rounds.load();
    ASSERT_TRUE(WaitUntil([&] { return rounds.load() > atDestruction + 2000; }));
    ProcessEvents();
    stop.store(true);
    for (std::thread& worker : workers) {
        worker.join();
    }
    for (CTransferTask* task : m_tasks) {
        EXPECT_EQ(ReferencesOf(task), 2); // the test's and the manager's
    }
}

TEST(QueueListObserver, PostsNothingOnceDetached) {
    testing::CMessageRecorder list;
    auto* observer = new CQueueListObserver(list.GetHandle());
    CTransferTask* task = MakeTask({});
    task->AddListener(observer);
    task->Queue();
    EXPECT_TRUE(observer->OnQueueChanged(kTransferTasksAdded));
    ASSERT_TRUE(list.WaitForCount(2));
    EXPECT_EQ(list.m_messages[0],
              (SRecordedMessage{kQueueTaskChangedMessage, task->GetId(), kTaskQueued}));
    EXPECT_EQ(list.m_messages[1],
              (SRecordedMessage{kQueueTasksChangedMessage, kTransferTasksAdded, 0}));
    std::atomic<bool> detached{false};
    std::atomic<int> after{0};
    std::vector<std::thread> workers;
    for (int w = 0; w < 4; ++w) {
        workers.emplace_back([&] {
            for (int i = 0; i < 2000 || after.load() < 2000; ++i) {
                const bool wasDetached = detached.load();
                const bool kept = observer->OnTaskChanged(task, kTaskChangedProgress);
                EXPECT_TRUE(!wasDetached || !kept);
                after.fetch_add(wasDetached ? 1 : 0);
            }
        });
    }
    QTest::qWait(1);
    observer->Detach();
    detached.store(true);
    ProcessEvents();
    const size_t atDetach = list.m_messages.size();
    for (std::thread& worker : workers) {
        worker.join();
    }
    ProcessEvents();
    EXPECT_EQ(list.m_messages.size(), atDetach);
    // The task drops the detached observer the next time it tells its listeners.
    task->SetProgress(1, 2, 3, 4, 5);
    observer->Release();
    task->Release();
}

} // namespace
} // namespace tollaven
