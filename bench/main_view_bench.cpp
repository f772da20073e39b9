// The main view over an opened queue of 100 000 nodes (Qt's offscreen platform, 1000 x 700,
// shown), timed as the longest gap of a 1 ms timer on the user-interface thread (goal: under
// 16 ms), reported as the counter longest_stall_ms:
// - Choose: a page of 1 000 links is chosen in the tree, then one of its links in the list (the
//   list fills, the content pane shows the chosen node), each in turn for 20 pages;
// - Walk: with a page of 1 000 links listed and active, a walk simulated on a thread of its own
//   changes 10 000 nodes a second for 3 seconds (a third of them on the listed page, and the page
//   itself after each change, as its counts follow its links).
// Opening the queue and the view's first show with its panes filled are timed too (open_ms,
// first_paint_ms): they run once, before the window takes input.
//
//   build/release/bench/main_view_bench
//
// A first run (Release, quiet machine): opening 170-293 ms, the first show with its panes
// filled 43-57 ms; the longest stall 6-11 ms while choosing and 5-7 ms during the walk.
//
// A program of its own: it needs the QApplication that the other benchmarks do without.
#include <benchmark/benchmark.h>

#include <QElapsedTimer>
#include <QTemporaryDir>
#include <algorithm>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "app/downloader_doc.h"
#include "bench/bench_queue.h"
#include "bench/event_loop_stall.h"
#include "bench/qt_bench_main.h"
#include "core/settings/property_map.h"
#include "net/transfer/throughput_sampler.h"
#include "net/transfer/transfer_manager.h"
#include "platform/kernel/archive.h"
#include "platform/kernel/atomic_file.h"
#include "ui/links/link_list_ctrl.h"
#include "ui/links/link_tree_ctrl.h"
#include "ui/main/main_view.h"

namespace {

using namespace tollaven;

constexpr int kNodes = 100000;

// The opened queue and the view over it, made once.
struct SBigView {
    SBigView() {
        CWalkProject* built = bench::BuildProject(kNodes);
        std::string bytes;
        CArchiveWriter writer(bytes);
        built->Serialize(writer);
        built->Release();
        const std::string path = folder.filePath("queue.tvn").toStdString();
        WriteFileAtomically(path, bytes, 0600);

        QElapsedTimer clock;
        clock.start();
        document.GetProject()->HoldWake(true);
        document.OnOpenDocument(path);
        openMs = static_cast<double>(clock.nsecsElapsed()) / 1e6;
        clock.restart();
        view = std::make_unique<CDownloaderView>(document,
                                                 SMainViewServices{&settings, &sampler, manager});
        view->resize(1000, 700);
        view->OnInitialUpdate();
        view->show();
        // The panes' first fill and paint, all of them posted by the show.
        for (int i = 0; i < 20; ++i) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        }
        firstPaintMs = static_cast<double>(clock.nsecsElapsed()) / 1e6;

        CLinkItem* start =
            document.GetProject()->FindItem(document.GetProject()->GetLastStartId(), false);
        for (int32_t i = 0; i < start->GetChildCount(); ++i) {
            pages.push_back(static_cast<CLinkItem*>(start->GetChild(i, false)));
        }
    }
    ~SBigView() {
        view.reset();
        document.GetProject()->Close();
        manager->Release();
    }

    QTemporaryDir folder;
    CPropertyMap settings{true};
    CThroughputSampler sampler{CThroughputSampler::kDefaultSlots};
    CTransferManager* manager = new CTransferManager();
    CDownloaderDoc document;
    std::unique_ptr<CDownloaderView> view;
    std::vector<CLinkItem*> pages;
    double openMs = 0;
    double firstPaintMs = 0;
};

SBigView& BigView() {
    static SBigView* view = new SBigView();
    return *view;
}

void Choose(benchmark::State& state) {
    SBigView& big = BigView();
    CLinkTreeCtrl& tree = *big.view->GetLinkTree();
    CLinkListCtrl& list = *big.view->GetLinkList();
    double longest = 0;
    for (auto _ : state) {
        size_t step = 0;
        CLinkItem* page = nullptr;
        QElapsedTimer waited;
        longest = std::max(longest, bench::LongestStall([&] {
                               // Each choice waits until the list shows what it asked for (at most
                               // 2 s).
                               if (page != nullptr && waited.elapsed() < 2000 &&
                                   list.GetListedIds().size() !=
                                       static_cast<size_t>(page->GetChildCount()))
                                   return true;
                               if (step >= 40)
                                   return false;
                               if (step % 2 == 0) {
                                   page = big.pages[(step / 2) * 3 % big.pages.size()];
                                   tree.SelectItemById(page->GetId());
                               } else {
                                   const std::vector<uint32_t> listed = list.GetListedIds();
                                   if (!listed.empty())
                                       list.SelectItemById(listed[listed.size() / 2]);
                               }
                               waited.start();
                               ++step;
                               return true;
                           }));
    }
    state.counters["longest_stall_ms"] = longest;
    state.counters["open_ms"] = big.openMs;
    state.counters["first_paint_ms"] = big.firstPaintMs;
}

void Walk(benchmark::State& state) {
    SBigView& big = BigView();
    CLinkItem* shown = big.pages[big.pages.size() / 2];
    big.view->GetLinkTree()->SelectItemById(shown->GetId());
    std::vector<CLinkItem*> links;
    for (int32_t i = 0; i < shown->GetChildCount(); ++i) {
        links.push_back(static_cast<CLinkItem*>(shown->GetChild(i, false)));
    }
    std::vector<CLinkItem*> others;
    for (CLinkItem* page : big.pages) {
        for (int32_t i = 0; i < page->GetChildCount(); i += 7) {
            others.push_back(static_cast<CLinkItem*>(page->GetChild(i, false)));
        }
    }
    double longest = 0;
    for (auto _ : state) {
        std::mt19937 random(7);
        const int32_t statuses[] = {kLinkStatusWaiting, kLinkStatusProcessing, kLinkStatusStopped};
        const auto change = [&](int64_t count) {
            const std::vector<CLinkItem*>& pool = count % 3 == 0 ? links : others;
            pool[random() % pool.size()]->SetStatus(statuses[count % 3]);
            if (count % 3 == 0)
                shown->SetSize(20000 + count % 1000, 1);
        };
        longest = std::max(longest, bench::LongestStallDuringChanges(10, 3000, change));
    }
    state.counters["longest_stall_ms"] = longest;
}

BENCHMARK(Choose)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(Walk)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    return tollaven::bench::RunWindowBenchmarks(argc, argv);
}
