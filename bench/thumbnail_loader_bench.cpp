// Thumbnails of 200 JPEG photographs of 3000 x 2000 (4:2:0, quality 85, each with its own
// noise), made into a temporary folder when the benchmark first runs: the content loader's one
// thread decoding them from their files and fitting each into 100 x 100, beside the same files
// decoded by libjpeg-turbo directly (stdio source, blue-green-red-alpha rows) and shrunk by
// stb_image_resize's box filter to the same size, on a thread of the same (lowest) priority.
// Figures: thumbnails a second. Then the heap that 10,000 cached thumbnails of 100 x 66 take.
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

// clang-format off
#include <jpeglib.h>
// clang-format on

#include "bench/loader_thumbnails.h"
#include "imaging/image_scaler.h"
#include "platform/kernel/clock.h"
#include "platform/kernel/thread.h"
#include "ui/links/thumbnail_cache.h"
#include "viewers/loaders/content_loader.h"

#ifdef TOLLAVEN_HAVE_STB
#include <stb_image_resize.h>
#endif

namespace {

using namespace tollaven;

constexpr int32_t kFileCount = 200;
constexpr int32_t kWidth = 3000;
constexpr int32_t kHeight = 2000;
constexpr int32_t kThumbnailSide = 100;

// Smooth fields with noise of the file's own seed, as photographs compress.
void WriteJpeg(const std::string& path, uint32_t seed) {
    FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr)
        return;
    jpeg_compress_struct info;
    jpeg_error_mgr error;
    info.err = jpeg_std_error(&error);
    jpeg_create_compress(&info);
    jpeg_stdio_dest(&info, file);
    info.image_width = kWidth;
    info.image_height = kHeight;
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, 85, TRUE);
    jpeg_start_compress(&info, TRUE);
    std::vector<uint8_t> row(size_t{kWidth} * 3);
    uint32_t noise = seed * 2654435761u + 1;
    for (int32_t y = 0; y < kHeight; ++y) {
        for (int32_t x = 0; x < kWidth; ++x) {
            noise = noise * 1103515245 + 12345;
            const uint32_t grain = (noise >> 16) & 15;
            uint8_t* pixel = &row[size_t(x) * 3];
            pixel[0] = static_cast<uint8_t>((x / 7 + y / 11 + seed + grain) & 255);
            pixel[1] = static_cast<uint8_t>((x * y / 5000 + grain) & 255);
            pixel[2] = static_cast<uint8_t>((y / 3 + seed * 5 + grain) & 255);
        }
        JSAMPROW rows[1] = {row.data()};
        jpeg_write_scanlines(&info, rows, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    std::fclose(file);
}

// The photographs, made once; removed at exit.
const std::vector<std::string>& Photographs() {
    static const struct SFolder {
        std::filesystem::path path = std::filesystem::temp_directory_path() /
                                     ("tollaven-thumbnail-bench-" + std::to_string(::getpid()));
        std::vector<std::string> files;
        SFolder() {
            std::filesystem::create_directories(path);
            for (int32_t i = 0; i < kFileCount; ++i) {
                files.push_back((path / ("photo" + std::to_string(i) + ".jpg")).string());
                WriteJpeg(files.back(), static_cast<uint32_t>(i));
            }
        }
        ~SFolder() { std::filesystem::remove_all(path); }
    } folder;
    return folder.files;
}

void SetThumbnailRate(benchmark::State& state) {
    state.counters["thumbnails/s"] = benchmark::Counter(
        static_cast<double>(kFileCount), benchmark::Counter::kIsIterationInvariantRate);
}

void BM_ContentLoaderThumbnails(benchmark::State& state) {
    const std::vector<std::string>& files = Photographs();
    for (auto _ : state)
        if (!bench::MakeLoaderThumbnails(files, kThumbnailSide, kThumbnailSide))
            state.SkipWithError("a photograph got no thumbnail");
    SetThumbnailRate(state);
}
BENCHMARK(BM_ContentLoaderThumbnails)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

#ifdef TOLLAVEN_HAVE_STB
// libjpeg-turbo and stb_image_resize, file by file, into the loader's fitted size.
bool ReferenceThumbnail(const std::string& path, std::vector<uint8_t>& pixels,
                        std::vector<uint8_t>& thumbnail) {
    FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr)
        return false;
    jpeg_decompress_struct info;
    jpeg_error_mgr error;
    info.err = jpeg_std_error(&error);
    jpeg_create_decompress(&info);
    jpeg_stdio_src(&info, file);
    jpeg_read_header(&info, TRUE);
    info.out_color_space = JCS_EXT_BGRA;
    jpeg_start_decompress(&info);
    const int32_t width = static_cast<int32_t>(info.output_width);
    const int32_t height = static_cast<int32_t>(info.output_height);
    pixels.resize(size_t(width) * height * 4);
    while (info.output_scanline < info.output_height) {
        JSAMPROW rows[8];
        for (int i = 0; i < 8; ++i)
            rows[i] = &pixels[(size_t(info.output_scanline) + i) * width * 4];
        const JDIMENSION left = info.output_height - info.output_scanline;
        jpeg_read_scanlines(&info, rows, left < 8 ? left : 8);
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    std::fclose(file);
    CFrameGeometry fitted;
    CFitScaler(kThumbnailSide, kThumbnailSide, -1).GetOutputRect(fitted, {width, height});
    thumbnail.resize(size_t(fitted.m_width) * fitted.m_height * 4);
    return stbir_resize_uint8_generic(pixels.data(), width, height, 0, thumbnail.data(),
                                      fitted.m_width, fitted.m_height, 0, 4,
                                      STBIR_ALPHA_CHANNEL_NONE, 0, STBIR_EDGE_CLAMP,
                                      STBIR_FILTER_BOX, STBIR_COLORSPACE_LINEAR, nullptr) != 0;
}

void BM_LibjpegTurboAndStbBoxThumbnails(benchmark::State& state) {
    const std::vector<std::string>& files = Photographs();
    for (auto _ : state) {
        bool ok = true;
        // On a thread of the loader's priority, so that both sides share the machine alike.
        CThread thread([&] {
            std::vector<uint8_t> pixels, thumbnail;
            for (const std::string& path : files)
                ok = ReferenceThumbnail(path, pixels, thumbnail) && ok;
        });
        thread.Start(kPriorityLowest);
        thread.Join();
        if (!ok)
            state.SkipWithError("a photograph did not decode");
    }
    SetThumbnailRate(state);
}
BENCHMARK(BM_LibjpegTurboAndStbBoxThumbnails)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(2);
#endif

// The heap that the cache holds for 10,000 thumbnails of a 3:2 photograph at 100 x 100.
void BM_ThumbnailCacheMemory(benchmark::State& state) {
    constexpr uint32_t kThumbnails = 10000;
    for (auto _ : state) {
        const size_t before = mallinfo2().uordblks;
        {
            CThumbnailCache cache;
            for (uint32_t id = 1; id <= kThumbnails; ++id) {
                CImageFrameRef frame(CImageFrame::CreateEmpty());
                frame->GetThumbnail().SizeForBitmap(kThumbnailSide, kThumbnailSide * 2 / 3);
                cache.Store(id, frame.get());
            }
            const double bytes = static_cast<double>(mallinfo2().uordblks - before);
            state.counters["MB"] = bytes / 1e6;
            state.counters["bytes/thumbnail"] = bytes / kThumbnails;
        }
    }
}
BENCHMARK(BM_ThumbnailCacheMemory)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace
