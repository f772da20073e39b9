// The link tree at the sizes of a large walk (Qt's offscreen platform, 400 x 600, shown):
// - filling a node of 100 000 children, beside appending the same rows to a bare
//   QStandardItemModel in one call in the same run (goal: within 1.5x);
// - Refresh(all) over a tree of 100 000 nodes (100 sections of 1 000 pages), with nothing
//   changed and with everything changed;
// - a walk simulated on a thread of its own that changes 10 000 nodes a second for 3 seconds
//   while the tree is shown: the longest gap of a 1 ms timer on the user-interface thread
//   (goal: under 16 ms), reported as the counter longest_stall_ms.
//
// A first run (Release, 8 cores shared with other builds, load about 14): filling 100 000
// children 36 ms beside 30 ms for the bare model (1.2x); Refresh(all) over 100 101 rows 9 ms with
// nothing changed and 89 ms with everything changed; the longest stall during the simulated walk
// 15 ms.
//
// A program of its own: it needs the QApplication that the other benchmarks do without.
#include <benchmark/benchmark.h>

#include <QStandardItemModel>
#include <QTreeView>
#include <random>
#include <vector>

#include "bench/event_loop_stall.h"
#include "bench/qt_bench_main.h"
#include "core/settings/setting_ids.h"
#include "core/settings/settings_store.h"
#include "links/remote/remote_link_item.h"
#include "links/site/site_item.h"
#include "links/walk/walk_project.h"
#include "ui/links/link_tree_ctrl.h"

namespace {

using namespace tollaven;

// A project held from walking, with a start page and the pages made below it.
class CBenchProject {
public:
    CBenchProject() : m_site(new CSiteItem("http://127.0.0.1:9/")) {
        m_site->SetInt(kSiteDownloadKind, kDownloadKindSite);
        m_project->HoldWake(true);
        m_project->AddSite(m_site, false);
        m_start = m_project->FindItem(m_project->GetLastStartId(), false);
        m_start->SetType(kLinkTypeHtml);
        m_start->SetStatus(kLinkStatusParsed);
    }
    ~CBenchProject() {
        m_project->Close();
        m_project->Release();
        m_site->Release();
    }

    // `count` pages under `parent`, hung in one step as a parse hangs them.
    std::vector<CLinkItem*> AddPages(CLinkItem* parent, const std::string& prefix, int count) {
        CDataItemArray found;
        std::vector<uint32_t> ids;
        for (int i = 0; i < count; ++i) {
            const std::string url = "http://127.0.0.1:9/" + prefix + std::to_string(i) + ".html";
            CRemoteLinkItem* page = CRemoteLinkItem::Create(m_site, false, m_project);
            page->SetUrl(url);
            page->SetName(prefix + std::to_string(i) + ".html");
            page->SetType(kLinkTypeHtml);
            page->SetLevel(parent->GetLevel() + 1, 1);
            page->SetStatus(kLinkStatusParsed);
            ids.push_back(page->GetId());
            found.push_back(page);
        }
        m_project->AddChildLinks(parent, found);
        std::vector<CLinkItem*> pages;
        for (uint32_t id : ids) {
            pages.push_back(m_project->FindItem(id, false));
        }
        return pages;
    }

    CWalkProject* m_project = CWalkProject::Create();
    CSiteItem* m_site;
    CLinkItem* m_start = nullptr;
};

void ShowTree(QWidget& tree) {
    tree.resize(400, 600);
    tree.show();
    QCoreApplication::processEvents();
}

void FillNode_LinkTree(benchmark::State& state) {
    GetSettingsStore()->SetInt(kSettingAutoExpand, 0);
    CBenchProject bench;
    bench.AddPages(bench.m_start, "page-", static_cast<int>(state.range(0)));
    CLinkTreeCtrl tree;
    ShowTree(tree);
    for (auto _ : state) {
        state.PauseTiming();
        tree.SetProject(nullptr, false);
        tree.SetProject(bench.m_project, false);
        tree.FillChildren(kLinkTreeRoot);
        tree.expand(tree.GetModel().IndexOfId(bench.m_start->GetId()));
        state.ResumeTiming();
        tree.FillChildren(bench.m_start->GetId());
        tree.viewport()->repaint();
    }
}

void FillNode_BareModel(benchmark::State& state) {
    QStandardItemModel model;
    QTreeView view;
    view.setUniformRowHeights(true);
    view.setModel(&model);
    ShowTree(view);
    const int count = static_cast<int>(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        model.clear();
        auto* top = new QStandardItem(QStringLiteral("127.0.0.1"));
        model.appendRow(top);
        view.expand(top->index());
        state.ResumeTiming();
        QList<QStandardItem*> rows;
        rows.reserve(count);
        for (int i = 0; i < count; ++i) {
            rows.push_back(new QStandardItem(QStringLiteral("page-%1.html").arg(i)));
        }
        top->appendRows(rows);
        view.viewport()->repaint();
    }
}

// 100 sections of 1 000 pages.
struct SBigTree {
    CBenchProject bench;
    std::vector<CLinkItem*> pages;
    SBigTree() {
        for (CLinkItem* section : bench.AddPages(bench.m_start, "section-", 100)) {
            const std::vector<CLinkItem*> more =
                bench.AddPages(section, "s" + std::to_string(section->GetId()) + "-", 1000);
            pages.insert(pages.end(), more.begin(), more.end());
        }
    }
};

void RefreshAll(benchmark::State& state) {
    const bool changed = state.range(0) != 0;
    GetSettingsStore()->SetInt(kSettingAutoExpand, 0);
    SBigTree big;
    CLinkTreeCtrl tree;
    ShowTree(tree);
    tree.SetProject(big.bench.m_project, true);
    for (auto _ : state) {
        if (changed) {
            tree.Reset(false);
        } else {
            tree.Refresh(true);
        }
    }
    state.counters["rows"] = static_cast<double>(tree.GetItemCount());
}

void SimulatedWalk(benchmark::State& state) {
    GetSettingsStore()->SetInt(kSettingAutoExpand, 1);
    SBigTree big;
    CLinkTreeCtrl tree;
    ShowTree(tree);
    tree.SetProject(big.bench.m_project, true);
    tree.expand(tree.GetModel().IndexOfId(big.pages.front()->GetParent(false)->GetId()));
    double longest = 0;
    for (auto _ : state) {
        std::mt19937 random(7);
        const int32_t statuses[] = {kLinkStatusWaiting, kLinkStatusProcessing, kLinkStatusParsed};
        const auto change = [&](int64_t count) {
            CLinkItem* page = big.pages[random() % big.pages.size()];
            page->SetStatus(statuses[count % 3]);
        };
        longest = std::max(longest, bench::LongestStallDuringChanges(10, 3000, change));
    }
    state.counters["longest_stall_ms"] = longest;
}

BENCHMARK(FillNode_LinkTree)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(FillNode_BareModel)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(RefreshAll)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(SimulatedWalk)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    return tollaven::bench::RunWindowBenchmarks(argc, argv);
}
