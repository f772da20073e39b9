// Thumbnails of a folder of real-size photographs (4000 x 3000, 12 MP, as JPEG and as PNG, made
// by bench/make_photos.sh with ImageMagick when the benchmark starts) fitted into 160 x 120: the
// content loader's one thread beside Qt's reader asked for the fitted size
// (QImageReader::setScaledSize, which decodes a JPEG file scaled by libjpeg) on a thread of the
// same (lowest) priority, in the same run. Figures: thumbnails a second and how far the resident
// memory rises during one pass over the folder.
//
// A program of its own: Qt's reader is the reference. Goal: at least as many thumbnails a second
// as the reference, and a peak under 64 MB.
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <unistd.h>

#include <QImage>
#include <QImageReader>
#include <QString>
#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "bench/loader_thumbnails.h"
#include "bench/peak_memory.h"
#include "bench/qt_bench_main.h"
#include "imaging/image_header.h"
#include "imaging/image_scaler.h"
#include "platform/kernel/clock.h"
#include "platform/kernel/thread.h"

namespace {

using namespace tollaven;

// Six by default: each 12 MP PNG takes about 25 MB of disk and seconds of ImageMagick to make.
// TOLLAVEN_PHOTO_COUNT asks for more (200 for the full folder).
int32_t PhotoCount() {
    static const int32_t count = [] {
        const char* text = std::getenv("TOLLAVEN_PHOTO_COUNT");
        const int32_t asked = text != nullptr ? std::atoi(text) : 0;
        return asked > 0 ? std::min<int32_t>(asked, 1000) : 6;
    }();
    return count;
}
constexpr int32_t kThumbnailWidth = 160;
constexpr int32_t kThumbnailHeight = 120;

// The photographs of one format, made once; removed at exit.
const std::vector<std::string>& Photographs(const std::string& extension) {
    static const struct SFolder {
        std::filesystem::path path = std::filesystem::temp_directory_path() /
                                     ("tollaven-photo-bench-" + std::to_string(::getpid()));
        SFolder() {
            const std::string script = std::string(TOLLAVEN_SOURCE_DIR) + "/bench/make_photos.sh";
            const std::string command =
                script + " '" + path.string() + "' " + std::to_string(PhotoCount());
            if (std::system(command.c_str()) != 0)
                std::fprintf(stderr, "make_photos.sh failed: is ImageMagick installed?\n");
        }
        ~SFolder() { std::filesystem::remove_all(path); }
    } folder;
    static std::vector<std::string> jpeg, png;
    std::vector<std::string>& files = extension == "jpg" ? jpeg : png;
    if (files.empty())
        for (int32_t i = 0; i < PhotoCount(); ++i)
            files.push_back(
                (folder.path / ("photo" + std::to_string(i) + "." + extension)).string());
    return files;
}

bool LoaderPass(const std::vector<std::string>& files) {
    return bench::MakeLoaderThumbnails(files, kThumbnailWidth, kThumbnailHeight);
}

// One pass of Qt's reader over the files, each asked for the loader's fitted size.
bool QtPass(const std::vector<std::string>& files) {
    bool ok = true;
    // On a thread of the loader's priority, so that both sides share the machine alike.
    CThread thread([&] {
        for (const std::string& path : files) {
            QImageReader reader(QString::fromStdString(path));
            const QSize full = reader.size();
            CFrameGeometry fitted;
            CFitScaler(kThumbnailWidth, kThumbnailHeight, -1)
                .GetOutputRect(fitted, {full.width(), full.height()});
            reader.setScaledSize(QSize(fitted.m_width, fitted.m_height));
            const QImage thumbnail = reader.read();
            ok = ok && !thumbnail.isNull();
        }
    });
    thread.Start(kPriorityLowest);
    thread.Join();
    return ok;
}

// How far, in MiB, the resident size rises above its start during one pass, sampled every
// millisecond on a thread of its own (a decoded photograph lives for tens of them). Measured in
// this process: Qt's reader does not survive a fork of a process whose other threads hold its
// locks, and the kernel's high-water mark misses blocks given back before it is read.
template <typename TPass>
double MeasurePassPeakMiB(TPass pass) {
    malloc_trim(0);
    const long start = bench::ReadStatusKiB("VmRSS:");
    std::atomic<bool> done{false};
    std::atomic<long> peak{start};
    CThread sampler([&] {
        while (!done.load()) {
            peak = std::max(peak.load(), bench::ReadStatusKiB("VmRSS:"));
            SleepMilliseconds(1);
        }
    });
    sampler.Start();
    pass();
    done = true;
    sampler.Join();
    return static_cast<double>(peak.load() - start) / 1024.0;
}

template <bool (*Pass)(const std::vector<std::string>&)>
void BM_Thumbnails(benchmark::State& state, const char* extension) {
    const std::vector<std::string>& files = Photographs(extension);
    for (auto _ : state)
        if (!Pass(files))
            state.SkipWithError("a photograph got no thumbnail");
    state.counters["thumbnails/s"] = benchmark::Counter(
        static_cast<double>(files.size()), benchmark::Counter::kIsIterationInvariantRate);
    state.counters["peak MiB"] = MeasurePassPeakMiB([&] { (void)Pass(files); });
}
// The loader and Qt's reader side by side, JPEG first.
[[maybe_unused]] const bool kRegistered = [] {
    for (const char* extension : {"jpg", "png"}) {
        const std::string format = extension;
        for (const auto& [name, pass] : {std::pair{"loader", &BM_Thumbnails<LoaderPass>},
                                         std::pair{"qt_scaled_reader", &BM_Thumbnails<QtPass>}})
            benchmark::RegisterBenchmark((std::string(name) + "/" + format).c_str(), pass,
                                         extension)
                ->Unit(benchmark::kMillisecond)
                ->UseRealTime()
                ->Iterations(3);
    }
    return true;
}();

} // namespace

int main(int argc, char** argv) {
    return tollaven::bench::RunWindowBenchmarks(argc, argv);
}
