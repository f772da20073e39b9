// The link list over a node of 100 000 children (a project in memory, Qt's offscreen platform,
// 800 x 600, shown), each step beside the same rows in a bare QTreeView or QListView over a
// trivial model in the same run:
//   - Rebuild: the children collected, sorted and listed again (the same node, so the rows stay)
//     beside collecting the children's ids and resetting a bare view to that many rows;
//   - SortByName, SortBySize: a click that turns the order round, beside sorting the names or
//     sizes alone and telling a bare view its rows changed;
//   - Update100: 100 children change and the list asks again for those rows only, beside a bare
//     model telling the same 100 rows;
//   - PaintDetails, PaintThumbnails: one page painted, beside a bare view's page;
//   - SelectedAfterSelectAll: the selected rows read after all 100 000 were selected (1 ms on a
//     quiet machine; Qt's selectedRows() took about 75 ms).
// Goals: rebuild and sort under 100 ms, an update of 100 rows under 2 ms, a paint under 10 ms.
//
// A first run (Release, 8 cores shared with other builds): rebuild 54 ms (bare 1.9), sort by
// name 52 ms (bare 7.7) and by size 33 ms (bare 0.9), an update of 100 rows 2.4 ms (bare 0.01:
// finding the changed children looks at every child's stamp), a page in details 2.3 ms (bare
// 4.0) and in thumbnails 0.45 ms (bare 0.03).
//
// A program of its own: it needs the QApplication that the other benchmarks do without.
#include <benchmark/benchmark.h>

#include <QAbstractTableModel>
#include <QImage>
#include <QListView>
#include <QTreeView>
#include <algorithm>
#include <memory>
#include <string>

#include "bench/qt_bench_main.h"
#include "links/tree/link_item_texts.h"
#include "tests/ui/links/link_list_test_support.h"
#include "ui/links/link_list_ctrl.h"

namespace {

using namespace tollaven;

constexpr int kChildren = 100000;

// The project and its node of children, made once for the whole run.
struct SNode {
    SNode() {
        testing::SetLinkListSettings(96, 72, 6);
        std::vector<testing::SLinkChild> children;
        children.reserve(kChildren);
        for (int i = 0; i < kChildren; ++i) {
            testing::SLinkChild child;
            child.name = "page-" + std::to_string((int64_t{i} * 7919) % kChildren) + ".html";
            child.type = i % 3 == 0 ? kLinkTypeImage : kLinkTypeHtml;
            child.size = (int64_t{i} * 104729) % 1000000;
            children.push_back(child);
        }
        nodes = project.AddChildren(project.Start(), children);
    }

    testing::CMemoryProject project;
    std::vector<CLinkItem*> nodes;
};

SNode& Node() {
    static SNode node;
    return node;
}

// The reference: a model of texts made from the row number.
class CBareModel final : public QAbstractTableModel {
public:
    void SetCount(int count) {
        beginResetModel();
        m_count = count;
        endResetModel();
    }
    void Changed(int first, int last) { emit dataChanged(index(first, 0), index(last, 7)); }
    int rowCount(const QModelIndex& parent) const override {
        return parent.isValid() ? 0 : m_count;
    }
    int columnCount(const QModelIndex& parent) const override { return parent.isValid() ? 0 : 8; }
    QVariant data(const QModelIndex& index, int role) const override {
        return role == Qt::DisplayRole ? QString::number(index.row() * 37 + index.column())
                                       : QVariant();
    }

private:
    int m_count = 0;
};

// A bare view of either kind, shown.
struct SBare {
    explicit SBare(bool icons) {
        if (icons) {
            auto* list = new QListView();
            list->setViewMode(QListView::IconMode);
            list->setUniformItemSizes(true);
            list->setGridSize(QSize(124, 130));
            view.reset(list);
        } else {
            auto* tree = new QTreeView();
            tree->setRootIsDecorated(false);
            tree->setUniformRowHeights(true);
            view.reset(tree);
        }
        view->setModel(&model);
        view->resize(800, 600);
        view->show();
        model.SetCount(kChildren);
        image = QImage(view->viewport()->size(), QImage::Format_RGB32);
    }
    CBareModel model;
    std::unique_ptr<QAbstractItemView> view;
    QImage image;
};

// The link list showing the node, in a mode.
struct SList {
    explicit SList(int mode) {
        list.Create(kLinkListControlId, CLinkListCtrl::DefaultColumns(), mode);
        list.resize(800, 600);
        list.show();
        list.SetProject(Node().project.Get(), false);
        list.SetCurrentNode(Node().project.Start(), 0);
        image = QImage(list.ActiveView()->viewport()->size(), QImage::Format_RGB32);
    }
    void Paint() { list.ActiveView()->viewport()->render(&image); }
    CLinkListCtrl list;
    QImage image;
};

void Rebuild(benchmark::State& state, bool owner) {
    if (owner) {
        SList subject(kLinkListDetails);
        for (auto _ : state)
            subject.list.Refill(0, kRefillRebuild);
        return;
    }
    SBare bare(false);
    for (auto _ : state) {
        uint32_t stamp = 0;
        CDataItemArray items;
        Node().project.Start()->GetChangedItems(stamp, &items, nullptr, false, nullptr);
        std::vector<uint32_t> ids;
        ids.reserve(items.size());
        for (CBaseDataItem* item : items) {
            ids.push_back(item->GetId());
            item->Release();
        }
        bare.model.SetCount(static_cast<int>(ids.size()));
        benchmark::DoNotOptimize(ids.data());
    }
}

void Sort(benchmark::State& state, int column, bool owner) {
    if (owner) {
        SList subject(kLinkListDetails);
        const int position = column == kLinkColumnName ? 0 : 2;
        for (auto _ : state)
            subject.list.ClickColumn(position);
        return;
    }
    SBare bare(false);
    std::vector<std::string> names;
    std::vector<int64_t> sizes;
    for (CLinkItem* node : Node().nodes) {
        names.push_back(node->GetName());
        sizes.push_back(node->GetSize(0));
    }
    bool up = true;
    for (auto _ : state) {
        if (column == kLinkColumnName) {
            std::sort(names.begin(), names.end(), [&](const std::string& a, const std::string& b) {
                return up ? a < b : b < a;
            });
        } else {
            std::sort(sizes.begin(), sizes.end(),
                      [&](int64_t a, int64_t b) { return up ? a < b : b < a; });
        }
        up = !up;
        bare.model.Changed(0, kChildren - 1);
    }
}

void Update100(benchmark::State& state, bool owner) {
    if (!owner) {
        SBare bare(false);
        for (auto _ : state) {
            for (int i = 0; i < 100; ++i)
                bare.model.Changed(i * 997, i * 997);
        }
        return;
    }
    SList subject(kLinkListDetails);
    int round = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const int32_t status = ++round % 2 == 0 ? kLinkStatusWaiting : kLinkStatusProcessing;
        for (int i = 0; i < 100; ++i)
            Node().nodes[static_cast<size_t>(i) * 997]->SetStatus(status);
        state.ResumeTiming();
        subject.list.Refill(0, 0);
    }
}

void Paint(benchmark::State& state, int mode, bool owner) {
    if (owner) {
        SList subject(mode);
        subject.Paint();
        for (auto _ : state)
            subject.Paint();
        return;
    }
    SBare bare(mode == kLinkListThumbnails);
    bare.view->viewport()->render(&bare.image);
    for (auto _ : state)
        bare.view->viewport()->render(&bare.image);
}

// Reading the selection after a select-all of the 100 000 rows, as the list does on every change
// of its node and the frame's command states do several times a second.
void SelectedAfterSelectAll(benchmark::State& state) {
    SList subject(kLinkListDetails);
    subject.list.ActiveView()->selectAll();
    size_t count = 0;
    for (auto _ : state)
        count = subject.list.GetSelectedIndexes().size();
    state.counters["rows"] = static_cast<double>(count);
}

BENCHMARK_CAPTURE(Rebuild, link_list, true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Rebuild, bare_tree_view, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Sort, by_name_link_list, kLinkColumnName, true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Sort, by_name_bare, kLinkColumnName, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Sort, by_size_link_list, kLinkColumnSize, true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Sort, by_size_bare, kLinkColumnSize, false)->Unit(benchmark::kMillisecond);
BENCHMARK(SelectedAfterSelectAll)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Update100, link_list, true)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(Update100, bare_tree_view, false)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(Paint, details_link_list, kLinkListDetails, true)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(Paint, details_bare_tree_view, kLinkListDetails, false)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(Paint, thumbnails_link_list, kLinkListThumbnails, true)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(Paint, thumbnails_bare_list_view, kLinkListThumbnails, false)
    ->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv) {
    const int result = tollaven::bench::RunWindowBenchmarks(argc, argv);
    return result;
}
