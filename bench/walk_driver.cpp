// A driver of the site walker for whole-program comparisons (bench/walk_compare.sh): a walk whose
// start node is a URL mask, so that one start node has every generated address as a file child,
// fetched through the walker project, the transfer manager and the HTTP session as the program
// does. It prints the wall and CPU time of the walk and the memory each fetched node holds.
//
//   walk_driver [--connections N] --out FOLDER --mask URLMASK
//   walk_driver [--connections N] --out FOLDER --site URL --recursion DEPTH
//   walk_driver --clear NODES
//
// --site mirrors a site from its start page as a site download of that "Recursion" (files keep
// the address's path below FOLDER, without the host) and counts the pages it parsed.
// After a walk it ends as the program does, and prints how long the project took to go and the
// process's services (the transfer manager, the logs, the resource-info cache) to end: both
// count in the time until the process ends.
// --clear builds a project of that many nodes (a start node and its children, none fetched) and
// prints how long Clear takes to give them back.

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "bench/driver_support.h"
#include "core/tasks/singleton.h"
#include "links/remote/remote_link_item.h"
#include "links/site/site_item.h"
#include "links/walk/walk_project.h"
#include "net/transfer/transfer_manager.h"
#include "platform/kernel/event.h"

namespace {

using namespace tollaven;
using Clock = std::chrono::steady_clock;

struct SOptions {
    int connections = 1;
    std::string out;
    std::string mask;
    std::string site;
    int recursion = 0;
    long clearNodes = 0;
};

bool ParseOptions(int argc, char** argv, SOptions& options) {
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string arg = argv[i];
        if (arg == "--connections")
            options.connections = std::atoi(argv[i + 1]);
        else if (arg == "--out")
            options.out = argv[i + 1];
        else if (arg == "--mask")
            options.mask = argv[i + 1];
        else if (arg == "--site")
            options.site = argv[i + 1];
        else if (arg == "--recursion")
            options.recursion = std::atoi(argv[i + 1]);
        else if (arg == "--clear")
            options.clearNodes = std::atol(argv[i + 1]);
        else
            return false;
    }
    return options.clearNodes > 0 ||
           (!options.out.empty() && (!options.mask.empty() || !options.site.empty()));
}

double SecondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// The resident set in bytes.
long ResidentBytes() {
    long pages = 0, resident = 0;
    std::ifstream statm("/proc/self/statm");
    statm >> pages >> resident;
    return resident * sysconf(_SC_PAGESIZE);
}

void ApplySettings(const SOptions& options) {
    bench::ApplyFreshSettings(options.connections);
}

void OnWalkEnd(void* context, int32_t code, int32_t) {
    if (code != 0)
        static_cast<CEvent*>(context)->Set();
}

// The primary nodes of the project, and those of them that were fetched and parsed: each node
// looked at, under one hold of the item lock rather than one for each question.
void CountPages(CWalkProject& project, int32_t& nodes, int32_t& parsed) {
    CScopedLock lock(GetDataItemLock());
    CDataItemArray items;
    project.GetItems(&items, nullptr);
    for (CBaseDataItem* item : items) {
        auto* node = static_cast<CLinkItem*>(item);
        if (node->IsPrimary()) {
            ++nodes;
            parsed += node->GetStatus() == kLinkStatusParsed ? 1 : 0;
        }
        item->Release();
    }
}

int RunWalk(const SOptions& options) {
    CTransferManager* manager = GetTransferManager();
    manager->Start();
    CEvent ended(true, false);
    CWalkProject* project = CWalkProject::Create();
    project->SetOwnerCallback(&OnWalkEnd, &ended);
    const bool mirror = !options.site.empty();
    auto* site = new CSiteItem(mirror ? options.site : options.mask);
    if (mirror) {
        site->SetInt(kSiteDownloadKind, kDownloadKindSite);
        site->SetInt(kSiteRecursion, options.recursion);
        site->SetInt(kSitePreservePath, 1);
    } else {
        site->SetInt(kSiteDownloadKind, kDownloadKindFile);
        site->SetInt(kSiteGenericUrl, 1);
        site->SetInt(kSitePreservePath, 0);
    }
    site->SetInt(kSitePreserveHost, 0);
    site->SetText(kSiteDestination, options.out);

    const long residentBefore = ResidentBytes();
    const auto start = Clock::now();
    const double cpuBefore = bench::CpuSeconds();
    int result = project->AddSite(site, false) == 1 ? 0 : 1;
    const double added = SecondsSince(start);
    if (result == 0)
        ended.Wait(kInfinite);
    const double wall = SecondsSince(start);
    const double cpu = bench::CpuSeconds() - cpuBefore;

    int32_t files = 0;
    int32_t fetched = 0;
    if (mirror) {
        CountPages(*project, files, fetched);
    } else {
        CScopedLock lock(GetDataItemLock());
        CLinkItem* top = project->FindItem(project->GetLastStartId(), false);
        files = top != nullptr ? top->GetChildCount() : 0;
        for (int32_t i = 0; i < files; ++i) {
            auto* child = static_cast<CLinkItem*>(top->GetChild(i, false));
            fetched += child->GetStatus() == kLinkStatusParsed ? 1 : 0;
        }
    }
    if (files == 0 || fetched != files)
        result = 1;
    const long perNode = files > 0 ? (ResidentBytes() - residentBefore) / files : 0;
    std::printf("files %d fetched %d wall %.3f s (start node and children made in %.3f s) cpu "
                "%.3f s rss/node %ld B%s\n",
                files, fetched, wall, added, cpu, perNode, result == 0 ? "" : " FAILED");
    // As the program ends: its queue document stops the project and lets go of it.
    const auto closing = Clock::now();
    project->Stop();
    project->Release();
    site->Release();
    const double closed = SecondsSince(closing);
    const auto stopping = Clock::now();
    manager->Stop();
    const double stopped = SecondsSince(stopping);
    const auto ending = Clock::now();
    GetAtExitList().DestroyAll();
    std::printf("closed in %.3f s, transfer manager stopped in %.3f s, services ended in %.3f s\n",
                closed, stopped, SecondsSince(ending));
    return result;
}

int RunClear(long nodes) {
    CWalkProject* project = CWalkProject::Create();
    auto* site = new CSiteItem("/nonexistent-walk-bench-root");
    site->SetInt(kSiteDownloadKind, kDownloadKindSite);
    project->AddSite(site, false);
    CLinkItem* start = project->FindItem(project->GetLastStartId(), true);
    const auto build = Clock::now();
    constexpr long kGroup = 10000;
    for (long made = 1; made < nodes;) {
        CDataItemArray children;
        for (long i = 0; i < kGroup && made < nodes; ++i, ++made) {
            CRemoteLinkItem* child = CRemoteLinkItem::Create(site, false, project);
            child->SetUrl("http://127.0.0.1:1/n/" + std::to_string(made) + ".bin");
            child->SetLevel(1, 1);
            child->SetStatus(kLinkStatusMaxRecursion);
            children.push_back(child);
        }
        project->AddChildLinks(start, children);
    }
    start->Release();
    const double built = SecondsSince(build);
    const long resident = ResidentBytes();
    const auto clear = Clock::now();
    project->Clear();
    const double cleared = SecondsSince(clear);
    std::printf("nodes %ld built %.3f s rss %ld MB clear %.3f s rss after %ld MB\n", nodes, built,
                resident >> 20, cleared, ResidentBytes() >> 20);
    project->Close();
    project->Release();
    site->Release();
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    SOptions options;
    if (!ParseOptions(argc, argv, options)) {
        std::fprintf(stderr,
                     "usage: %s [--connections N] --out FOLDER (--mask URLMASK | --site URL "
                     "--recursion DEPTH) | --clear NODES\n",
                     argv[0]);
        return 2;
    }
    ApplySettings(options);
    const int result = options.clearNodes > 0 ? RunClear(options.clearNodes) : RunWalk(options);
    GetAtExitList().DestroyAll();
    return result;
}
