// File-type icons for 10,000 rows over 50 extensions, as a list view asks while it draws: with
// the cache cold (every extension asked of the desktop once) and warm (map hits), and two
// threads asking at once (the loader thread beside the view). Reference measured in the same
// run: the same 10,000 rows asked straight of the desktop's icon source, which the cache
// stands in front of.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "core/shell/icon_cache.h"
#include "core/url/link_type.h"
#include "platform/shell/system_image_list.h"

namespace {

constexpr int kRowCount = 10000;

const std::vector<std::string>& RowNames() {
    static const std::vector<std::string> names = [] {
        const char* extensions[] = {
            "html", "htm", "php",  "asp",  "css", "js",  "json", "xml",  "txt",  "csv",
            "png",  "jpg", "jpeg", "gif",  "bmp", "ico", "svg",  "webp", "tif",  "pcx",
            "mp3",  "ogg", "wav",  "flac", "m4a", "mp4", "avi",  "mkv",  "webm", "mov",
            "zip",  "gz",  "tgz",  "bz2",  "xz",  "7z",  "rar",  "tar",  "deb",  "rpm",
            "pdf",  "doc", "odt",  "xls",  "ods", "ppt", "exe",  "iso",  "c",    "py"};
        std::vector<std::string> out;
        out.reserve(kRowCount);
        for (int i = 0; i < kRowCount; ++i) {
            out.push_back("http://example.com/files/item" + std::to_string(i) + "." +
                          extensions[i % std::size(extensions)]);
        }
        return out;
    }();
    return names;
}

int AskRows() {
    int sum = 0;
    for (const std::string& name : RowNames()) {
        sum += tollaven::GetItemIconIndex(tollaven::kLinkTypeArchive, name, true);
    }
    return sum;
}

void IconCacheColdRows(benchmark::State& state) {
    for (auto _ : state) {
        tollaven::SetFileIconSource(&tollaven::FileIcons()); // forgets every cached index
        benchmark::DoNotOptimize(AskRows());
    }
    state.SetItemsProcessed(state.iterations() * kRowCount);
}
BENCHMARK(IconCacheColdRows)->Unit(benchmark::kMillisecond);

void IconCacheWarmRows(benchmark::State& state) {
    if (state.thread_index() == 0) {
        tollaven::SetFileIconSource(&tollaven::FileIcons());
        AskRows();
    }
    for (auto _ : state) {
        benchmark::DoNotOptimize(AskRows());
    }
    state.SetItemsProcessed(state.iterations() * kRowCount);
}
BENCHMARK(IconCacheWarmRows)->Unit(benchmark::kMicrosecond)->Threads(1)->Threads(2);

void ReferenceIconSourceRows(benchmark::State& state) {
    tollaven::CFileIcons& icons = tollaven::FileIcons();
    for (auto _ : state) {
        int sum = 0;
        for (const std::string& name : RowNames()) {
            sum += icons.GetIconIndex(name, tollaven::EFileIconKind::kFile);
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kRowCount);
}
BENCHMARK(ReferenceIconSourceRows)->Unit(benchmark::kMillisecond);

} // namespace
