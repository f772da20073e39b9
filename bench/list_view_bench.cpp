// The owner-data list in report view beside a bare QTreeView over a trivial table model, in
// the same run, at 1 000 and 1 000 000 rows (Qt's offscreen platform, 800 x 600, shown):
// setting the count, the first paint after it, one page down, the scroll to the end and 100
// rows added at the end, each with the paint it causes. Goal: within 1.2x of the bare view,
// setting the count under 1 ms and one paint under 5 ms whatever the row count. A bare
// QTableView set up as a report list would be (no row header, fixed rows) runs beside them as
// the other view the report mode could be built on.
//
// Medians of a run (Qt 6.4, Release, 8 cores shared with other builds), 1 000 / 1 000 000 rows:
//   set count    list 2.3 / 1.9 us   tree 1.9 / 1.8 us   table 3.7 us / 1.4 ms
//   first paint  list 1.9 / 23 ms    tree 1.9 / 28 ms    table 0.8 / 1.2 ms
//   page down    list 1.6 / 1.8 ms   tree 1.7 / 1.8 ms   table 0.9 / 1.0 ms
//   to the end   list 1.8 / 1.8 ms   tree 1.8 / 1.9 ms   table 0.9 / 1.0 ms
//   100 added    list 1.8 / 18 ms    tree 1.7 / 20 ms    table 0.8 / 1.2 ms
// The tree view keeps an entry per row and lays them all out again before the first paint
// after any change of the count, rows added at the end included: that is where a million
// rows cost 20 ms and more, owner data or not (the list's model answers the per-row index and
// flags questions without virtual calls, which is why it is a little under the bare tree). A
// table view keeps a header section per row instead: cheap to paint at any count, but setting
// the count builds the sections at once, 1.4 ms for a million rows.
//
// A program of its own: it needs the QApplication that the other benchmarks do without.
#include <benchmark/benchmark.h>

#include <QAbstractTableModel>
#include <QHeaderView>
#include <QImage>
#include <QScrollBar>
#include <QTableView>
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
    void AddRows(int count) {
        beginInsertRows({}, m_count, m_count + count - 1);
        m_count += count;
        endInsertRows();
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

enum class EKind { kOwnerData, kBareTree, kBareTable };

// A bare view over the trivial model, set up as a report list would be.
std::unique_ptr<QAbstractItemView> MakeBareView(EKind kind, QAbstractItemModel& model) {
    if (kind == EKind::kBareTree) {
        auto tree = std::make_unique<QTreeView>();
        tree->setModel(&model);
        tree->setRootIsDecorated(false);
        tree->setUniformRowHeights(true);
        return tree;
    }
    // The other view a report list could be: rows of one fixed height, no row header.
    auto table = std::make_unique<QTableView>();
    table->setModel(&model);
    table->verticalHeader()->hide();
    table->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    table->setShowGrid(false);
    table->setWordWrap(false);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    return table;
}

// One list of any kind, shown, with what the benchmarks do to it.
class CSubject {
public:
    explicit CSubject(EKind kind) {
        if (kind == EKind::kOwnerData) {
            auto list = std::make_unique<CBenchList>();
            list->Create(1, kColumns);
            m_view = list->ReportView();
            m_list = std::move(list);
            m_top = m_list.get();
        } else {
            m_bare = MakeBareView(kind, m_model);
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
    // Rows added at the end: the rows there keep their texts.
    void AddRows(int count) {
        if (m_list) {
            m_list->SetItemCountEx(m_list->GetItemCount() + count, kItemCountKeepRows);
        } else {
            m_model.AddRows(count);
        }
    }
    void Paint() { m_view->viewport()->render(&m_image); }
    QScrollBar& Bar() { return *m_view->verticalScrollBar(); }

private:
    CBareModel m_model;
    std::unique_ptr<CBenchList> m_list;
    std::unique_ptr<QAbstractItemView> m_bare;
    QWidget* m_top = nullptr;
    QAbstractItemView* m_view = nullptr;
    QImage m_image;
};

void SetCount(benchmark::State& state, EKind kind) {
    CSubject subject(kind);
    const int rows = static_cast<int>(state.range(0));
    for (auto _ : state) {
        subject.SetCount(rows);
        state.PauseTiming();
        subject.SetCount(0);
        state.ResumeTiming();
    }
}

void FirstPaint(benchmark::State& state, EKind kind) {
    CSubject subject(kind);
    const int rows = static_cast<int>(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        subject.SetCount(0);
        subject.SetCount(rows);
        state.ResumeTiming();
        subject.Paint();
    }
}

void PageDown(benchmark::State& state, EKind kind) {
    CSubject subject(kind);
    subject.SetCount(static_cast<int>(state.range(0)));
    subject.Paint();
    for (auto _ : state) {
        QScrollBar& bar = subject.Bar();
        bar.setValue(bar.value() + bar.pageStep() > bar.maximum() ? 0
                                                                  : bar.value() + bar.pageStep());
        subject.Paint();
    }
}

void ScrollToEnd(benchmark::State& state, EKind kind) {
    CSubject subject(kind);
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

// A growing list: 100 rows added at the end, then the paint that shows them. The count
// starts over now and then so that it stays near the benchmark's own.
void AddRowsAtTheEnd(benchmark::State& state, EKind kind) {
    CSubject subject(kind);
    const int rows = static_cast<int>(state.range(0));
    subject.SetCount(rows);
    subject.Paint();
    int added = 0;
    for (auto _ : state) {
        if (added == 1000) {
            state.PauseTiming();
            subject.SetCount(rows);
            subject.Paint();
            added = 0;
            state.ResumeTiming();
        }
        subject.AddRows(100);
        subject.Paint();
        added += 100;
    }
}

#define TOLLAVEN_LIST_BENCH_OF(function, name, kind)                                               \
    BENCHMARK_CAPTURE(function, name, kind)->Arg(1000)->Arg(1000000)->Unit(benchmark::kMicrosecond)
#define TOLLAVEN_LIST_BENCH(function)                                                              \
    TOLLAVEN_LIST_BENCH_OF(function, owner_data_list, EKind::kOwnerData);                          \
    TOLLAVEN_LIST_BENCH_OF(function, bare_tree_view, EKind::kBareTree);                            \
    TOLLAVEN_LIST_BENCH_OF(function, bare_table_view, EKind::kBareTable)

TOLLAVEN_LIST_BENCH(SetCount);
TOLLAVEN_LIST_BENCH(FirstPaint);
TOLLAVEN_LIST_BENCH(PageDown);
TOLLAVEN_LIST_BENCH(ScrollToEnd);
TOLLAVEN_LIST_BENCH(AddRowsAtTheEnd);

} // namespace

int main(int argc, char** argv) {
    return tollaven::bench::RunWindowBenchmarks(argc, argv);
}
