// The transfer queue list under a storm of task changes, beside a bare QTreeView that repaints
// a row for every change posted to it, in the same run (Qt's offscreen platform, 1000 x 600,
// shown): 10 000 tasks, changed 10 000 times a second for 5 s by one worker, either spread over
// all tasks or all on the rows on screen. Figures: paints, the user-interface thread's CPU time
// as a share of one core, the longest stall of the event loop (a 1 ms probe timer's longest
// gap, less its period) and the change messages the list handled after draining. Also
// RebuildItems of 10 000 tasks, beside the manager's own listing of them. Goal: UI-thread CPU
// under 10 % of one core, no stall over 16 ms, RebuildItems under 20 ms.
//
// A first run (Release, 8 cores shared with other builds, load about 12): the probe alone costs
// 5.6 % of a core; the list 8.2 % with the changes spread over all tasks and 8.7 % with all of
// them on screen (51 and 50 paints, longest stall 8.6 and 8.0 ms), the bare view 11 % and 72 %
// (210 and 3 470 paints, 20 and 8 ms). RebuildItems of 10 000 tasks sorted by name 3.9 ms,
// the manager's listing alone 0.27 ms.
//
// A program of its own: it needs the QApplication that the other benchmarks do without.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <QAbstractTableModel>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QEventLoop>
#include <QTimer>
#include <QTreeView>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

#include "bench/qt_bench_main.h"
#include "net/resource/remote_property_ids.h"
#include "net/resource/remote_resource.h"
#include "net/transfer/transfer_manager.h"
#include "net/transfer/transfer_task.h"
#include "platform/window/window_message.h"
#include "ui/queue/queue_list_ctrl.h"
#include "ui/queue/queue_list_observer.h"

namespace {

using namespace tollaven;

constexpr int kTasks = 10000;
constexpr int kChangesPerSecond = 10000;
constexpr int kStormSeconds = 5;
// The rows on screen, which the visible storm changes.
constexpr int kScreenRows = 25;

const CListColumn kColumns[] = {
    {0, "Name", kQueueColumnName, kColumnLeft, 360, 360, 0, true, true},
    {0, "Local Size", kQueueColumnLocalSize, kColumnRight, 80, 80, 1, true, true},
    {0, "Remote Size", kQueueColumnRemoteSize, kColumnRight, 86, 86, 2, true, true},
    {0, "Progress", kQueueColumnProgress, kColumnCentre, 56, 56, 3, true, true},
    {0, "Speed", kQueueColumnSpeed, kColumnLeft, 84, 84, 4, true, true},
    {0, "Status", kQueueColumnStatus, kColumnLeft, 120, 120, 5, true, true},
};

// A manager that is never started, holding the tasks the storms change.
class CSyntheticQueue {
public:
    CSyntheticQueue() {
        for (int i = 0; i < kTasks; ++i) {
            auto* task = new CTransferTask();
            CRemoteResource request;
            request.SetUrl("http://127.0.0.1/files/file-" + std::to_string(i) + ".bin");
            request.SetLocalPath("/tmp/files/file-" + std::to_string(i) + ".bin");
            request.SetInt(kPropLogId, static_cast<int32_t>(0xFFFFFFFF));
            task->SetRequest(request);
            task->Queue();
            m_manager->AddTask(task);
            m_tasks.push_back(task);
        }
    }
    ~CSyntheticQueue() {
        for (CTransferTask* task : m_tasks) {
            task->Release();
        }
        m_manager->Release();
    }
    CTransferManager* Manager() { return m_manager; }
    CTransferTask* Task(int i) { return m_tasks[static_cast<size_t>(i)]; }

private:
    CTransferManager* m_manager = new CTransferManager();
    std::vector<CTransferTask*> m_tasks;
};

// Counts the events of one type that reach an object.
class CEventCounter : public QObject {
public:
    CEventCounter(QObject* target, QEvent::Type type) : m_type(type) {
        target->installEventFilter(this);
    }
    bool eventFilter(QObject*, QEvent* event) override {
        m_count += event->type() == m_type ? 1 : 0;
        return false;
    }
    int m_count = 0;

private:
    QEvent::Type m_type;
};

int64_t ThreadCpuMicroseconds() {
    rusage usage{};
    getrusage(RUSAGE_THREAD, &usage);
    return (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1000000LL + usage.ru_utime.tv_usec +
           usage.ru_stime.tv_usec;
}

// Runs the event loop while a worker calls `change` 10 000 times a second for 5 s; reports the
// user-interface thread's CPU share and the longest stall of a 1 ms probe timer.
template <typename TChange>
void RunStorm(benchmark::State& state, TChange change) {
    QTimer probe;
    QElapsedTimer clock;
    int64_t last = 0;
    int64_t longestGap = 0;
    probe.setTimerType(Qt::PreciseTimer);
    QObject::connect(&probe, &QTimer::timeout, [&] {
        const int64_t now = clock.nsecsElapsed();
        longestGap = std::max(longestGap, now - last);
        last = now;
    });
    QEventLoop loop;
    const int64_t cpuBefore = ThreadCpuMicroseconds();
    clock.start();
    probe.start(1);
    std::thread worker([&] {
        using namespace std::chrono;
        const auto start = steady_clock::now();
        const int perMillisecond = kChangesPerSecond / 1000;
        for (int ms = 0; ms < kStormSeconds * 1000; ++ms) {
            for (int i = 0; i < perMillisecond; ++i) {
                change(ms * perMillisecond + i);
            }
            std::this_thread::sleep_until(start + milliseconds(ms + 1));
        }
        QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
    });
    loop.exec();
    worker.join();
    const double seconds = static_cast<double>(clock.nsecsElapsed()) / 1e9;
    const int64_t cpu = ThreadCpuMicroseconds() - cpuBefore;
    probe.stop();
    state.counters["ui_cpu_percent"] = 100.0 * static_cast<double>(cpu) / 1e6 / seconds;
    state.counters["longest_stall_ms"] = std::max(0.0, static_cast<double>(longestGap) / 1e6 - 1);
}

void Storm(benchmark::State& state, bool visibleOnly) {
    CSyntheticQueue queue;
    CQueueListCtrl list(queue.Manager());
    list.Create(1013, kColumns, kListFullRowSelect);
    list.resize(1000, 600);
    list.show();
    list.RebuildItems();
    list.RefreshVisibleRows(0, true);
    QCoreApplication::processEvents();
    CEventCounter paints(list.ActiveView()->viewport(), QEvent::Paint);
    CEventCounter handled(&list, EventTypeOfMessage(kQueueTaskChangedMessage));
    for (auto _ : state) {
        RunStorm(state, [&](int n) {
            const int task = visibleOnly ? n % kScreenRows : (n * 7919) % kTasks;
            queue.Task(task)->SetProgress(n, 1 << 30, n, n / 1000, n % 1000);
        });
    }
    state.counters["paints"] = paints.m_count;
    state.counters["changes_handled"] = handled.m_count;
}

// The reference: a bare tree view whose model hears of every change through a queued call and
// tells the view that the row changed.
class CBareQueueModel final : public QAbstractTableModel {
public:
    int rowCount(const QModelIndex& parent) const override { return parent.isValid() ? 0 : kTasks; }
    int columnCount(const QModelIndex& parent) const override { return parent.isValid() ? 0 : 6; }
    QVariant data(const QModelIndex& index, int role) const override {
        return role == Qt::DisplayRole
                   ? QVariant(QString::number(m_values[static_cast<size_t>(index.row())].load()))
                   : QVariant();
    }
    void Change(int row, int value) {
        m_values[static_cast<size_t>(row)].store(value);
        QMetaObject::invokeMethod(
            this, [this, row] { emit dataChanged(index(row, 0), index(row, 5)); },
            Qt::QueuedConnection);
    }

private:
    std::vector<std::atomic<int>> m_values = std::vector<std::atomic<int>>(kTasks);
};

void BareStorm(benchmark::State& state, bool visibleOnly) {
    CBareQueueModel model;
    QTreeView view;
    view.setModel(&model);
    view.setRootIsDecorated(false);
    view.setUniformRowHeights(true);
    view.resize(1000, 600);
    view.show();
    QCoreApplication::processEvents();
    CEventCounter paints(view.viewport(), QEvent::Paint);
    for (auto _ : state) {
        RunStorm(state, [&](int n) {
            model.Change(visibleOnly ? n % kScreenRows : (n * 7919) % kTasks, n);
        });
    }
    state.counters["paints"] = paints.m_count;
}

// What the probe and the worker's pacing cost alone: the storm with no list and no change.
void IdleStorm(benchmark::State& state) {
    for (auto _ : state) {
        RunStorm(state, [](int) {});
    }
}

BENCHMARK(IdleStorm)->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK_CAPTURE(Storm, queue_list_all_tasks, false)->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK_CAPTURE(BareStorm, bare_tree_view_all_tasks, false)
    ->Iterations(1)
    ->Unit(benchmark::kSecond);
BENCHMARK_CAPTURE(Storm, queue_list_rows_on_screen, true)->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK_CAPTURE(BareStorm, bare_tree_view_rows_on_screen, true)
    ->Iterations(1)
    ->Unit(benchmark::kSecond);

void RebuildItems(benchmark::State& state) {
    CSyntheticQueue queue;
    for (auto _ : state) {
        state.PauseTiming();
        auto list = std::make_unique<CQueueListCtrl>(queue.Manager());
        list->Create(1013, kColumns, kListFullRowSelect);
        list->SetSortColumn(kQueueColumnName, true);
        list->resize(1000, 600);
        list->show();
        QCoreApplication::processEvents();
        state.ResumeTiming();
        list->RebuildItems();
        state.PauseTiming();
        list.reset();
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
}
BENCHMARK(RebuildItems)->Unit(benchmark::kMillisecond);

// The reference: the manager's listing of the same tasks, with their references taken and let go.
void ListTasks(benchmark::State& state) {
    CSyntheticQueue queue;
    std::vector<ITaskItem*> tasks;
    for (auto _ : state) {
        queue.Manager()->GetTasksAfter(0, tasks, true);
        for (ITaskItem* task : tasks) {
            task->Release();
        }
    }
}
BENCHMARK(ListTasks)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    return tollaven::bench::RunWindowBenchmarks(argc, argv);
}
