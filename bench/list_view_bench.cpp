// The owner-data list in report view beside a bare QTreeView over a trivial table model, in
// the same run, at 1 000 and 1 000 000 rows (Qt's offscreen platform, 800 x 600, shown):
// setting the count, the first paint after it, one page down and the scroll to the end, each
// with the paint it causes. Goal: within 1.2x of the bare view, setting the count under 1 ms
// and one paint under 5 ms whatever the row count.
//
// A first run (Release, 8 cores shared with other builds): setting the count about 2 us for
// both at either size; a page down or the scroll to the end about 1.7 ms for both at either
// size; the first paint after a new count 1.9 ms (bare 1.7) at 1 000 rows but 54 ms (bare 50) at
// 1 000 000, where the tree view lays out an entry per row before it paints, owner data or not.
//
// A program of its own: it needs the QApplication that the other benchmarks do without.
#include <benchmark/benchmark.h>

#include <QAbstractTableModel>
#include <QImage>
#include <QScrollBar>
#include <QTreeView>
#include <memory>
#include <string>

#include "bench/qt_bench_main.h"
#include "ui/controls/virtual_list_ctrl.h"

namespace {

using namespace tollaven;

const CListColumn kColumns[] = {
    {0, "Name", 0, kColumnLeft, 200, 200, 0, true, true},
    {0, "Size", 5, kColumnRight, 80, 80, 0, true, true},
    {0, "Type", 8, kColumnLeft, 120, 120, 0, true, true},
};

std::string CellText(int row, int column) {
    return column == 0   ? "page-" + std::to_string(row) + ".html"
           : column == 1 ? std::to_string(row * 37 % 100000)
                         : "HTML document";
}

class CBenchList final : public CVirtualListCtrl {
protected:
    std::string GetItemText(int item, int subItem) override { return CellText(item, subItem); }
};

// The reference: a table model that makes its texts the same way.
class CBareModel final : public QAbstractTableModel {
public:
    void SetCount(int count) {
        beginResetModel();
        m_count = count;
        endResetModel();
    }
    int rowCount(const QModelIndex& parent) const override {
        return parent.isValid() ? 0 : m_count;
    }
    int columnCount(const QModelIndex& parent) const override { return parent.isValid() ? 0 : 3; }
    QVariant data(const QModelIndex& index, int role) const override {
        return role == Qt::DisplayRole
                   ? QString::fromStdString(CellText(index.row(), index.column()))
                   : QVariant();
    }

private:
    int m_count = 0;
};

// One list of either kind, shown, with what the benchmarks do to it.
class CSubject {
public:
    explicit CSubject(bool owner) {
        if (owner) {
            auto list = std::make_unique<CBenchList>();
            list->Create(1, kColumns);
            m_view = list->ReportView();
            m_list = std::move(list);
            m_top = m_list.get();
        } else {
            m_bare = std::make_unique<QTreeView>();
            m_bare->setModel(&m_model);
            m_bare->setRootIsDecorated(false);
            m_bare->setUniformRowHeights(true);
            m_view = m_bare.get();
            m_top = m_bare.get();
        }
        m_top->resize(800, 600);
        m_top->show();
        m_image = QImage(m_view->viewport()->size(), QImage::Format_RGB32);
    }
    void SetCount(int count) {
        if (m_list) {
            m_list->SetItemCountEx(count);
        } else {
            m_model.SetCount(count);
        }
    }
    void Paint() { m_view->viewport()->render(&m_image); }
    QScrollBar& Bar() { return *m_view->verticalScrollBar(); }

private:
    CBareModel m_model;
    std::unique_ptr<CBenchList> m_list;
    std::unique_ptr<QTreeView> m_bare;
    QWidget* m_top = nullptr;
    QAbstractItemView* m_view = nullptr;
    QImage m_image;
};

void SetCount(benchmark::State& state, bool owner) {
    CSubject subject(owner);
    const int rows = static_cast<int>(state.range(0));
    for (auto _ : state) {
        subject.SetCount(rows);
        state.PauseTiming();
        subject.SetCount(0);
        state.ResumeTiming();
    }
}

void FirstPaint(benchmark::State& state, bool owner) {
    CSubject subject(owner);
    const int rows = static_cast<int>(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        subject.SetCount(0);
        subject.SetCount(rows);
        state.ResumeTiming();
        subject.Paint();
    }
}

void PageDown(benchmark::State& state, bool owner) {
    CSubject subject(owner);
    subject.SetCount(static_cast<int>(state.range(0)));
    subject.Paint();
    for (auto _ : state) {
        QScrollBar& bar = subject.Bar();
        bar.setValue(bar.value() + bar.pageStep() > bar.maximum() ? 0
                                                                  : bar.value() + bar.pageStep());
        subject.Paint();
    }
}

void ScrollToEnd(benchmark::State& state, bool owner) {
    CSubject subject(owner);
    subject.SetCount(static_cast<int>(state.range(0)));
    subject.Paint();
    for (auto _ : state) {
        state.PauseTiming();
        subject.Bar().setValue(0);
        subject.Paint();
        state.ResumeTiming();
        subject.Bar().setValue(subject.Bar().maximum());
        subject.Paint();
    }
}

#define TOLLAVEN_LIST_BENCH(function)                                                              \
    BENCHMARK_CAPTURE(function, owner_data_list, true)                                             \
        ->Arg(1000)                                                                                \
        ->Arg(1000000)                                                                             \
        ->Unit(benchmark::kMicrosecond);                                                           \
    BENCHMARK_CAPTURE(function, bare_tree_view, false)                                             \
        ->Arg(1000)                                                                                \
        ->Arg(1000000)                                                                             \
        ->Unit(benchmark::kMicrosecond)

TOLLAVEN_LIST_BENCH(SetCount);
TOLLAVEN_LIST_BENCH(FirstPaint);
TOLLAVEN_LIST_BENCH(PageDown);
TOLLAVEN_LIST_BENCH(ScrollToEnd);

} // namespace

int main(int argc, char** argv) {
    return tollaven::bench::RunWindowBenchmarks(argc, argv);
}
