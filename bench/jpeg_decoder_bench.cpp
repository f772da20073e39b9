// JPEG decoding: 4000 x 3000 at quality 85 with 4:2:0 sampling, baseline and progressive, a
// 1024 x 768 grey picture and a 256 x 256 one (where the per-file cost shows), each beside
// libjpeg-turbo used directly (memory source, blue-green-red-alpha output, as many rows a call
// as it offers). Both sides end with 32-bit pixels. The decoder writes into a table sink's rows
// in place; the same decode into a sink that takes rows only through ConvertPixels shows what
// that path costs. The files are made once, in memory, by libjpeg's own encoder.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

// clang-format off
#include <cstdio>
#include <jpeglib.h>
// clang-format on

#include "imaging/buffer_image_sink.h"
#include "imaging/buffer_read_stream.h"
#include "imaging/color_table.h"
#include "imaging/jpeg_decoder.h"
#include "tests/imaging/imaging_test_support.h"
#include "tests/imaging/jpeg_test_support.h"

namespace {

using namespace tollaven;
using testing::CConvertingSink;

struct CJpegCase {
    int32_t m_width;
    int32_t m_height;
    bool m_grey;
    bool m_progressive;
};

constexpr CJpegCase kCases[] = {
    {4000, 3000, false, false},
    {4000, 3000, false, true},
    {1024, 768, true, false},
    {256, 256, false, false},
};

// Smooth fields with a little noise, as a photograph compresses.
std::string Encode(const CJpegCase& test) {
    return testing::EncodeJpeg(
        {test.m_width, test.m_height, test.m_grey ? 1 : 3, 85, test.m_progressive, false, false});
}

const std::string& GetFile(int64_t index) {
    static const std::vector<std::string> files = [] {
        std::vector<std::string> made;
        for (const CJpegCase& test : kCases)
            made.push_back(Encode(test));
        return made;
    }();
    return files[static_cast<size_t>(index)];
}

void BM_JpegDecoder(benchmark::State& state) {
    const std::string& bytes = GetFile(state.range(0));
    CColorTable target(0, nullptr);
    for (auto _ : state) {
        CBufferReadStream stream(bytes.data(), bytes.size());
        CBufferImageSink sink(&target);
        int32_t recognised = 0;
        benchmark::DoNotOptimize(DecodeJpeg(&stream, &sink, 0, &recognised));
    }
}
BENCHMARK(BM_JpegDecoder)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);

void BM_JpegDecoderConvertingRows(benchmark::State& state) {
    const std::string& bytes = GetFile(state.range(0));
    CColorTable target(0, nullptr);
    for (auto _ : state) {
        CBufferReadStream stream(bytes.data(), bytes.size());
        CBufferImageSink sink(&target);
        CConvertingSink converting(sink);
        int32_t recognised = 0;
        benchmark::DoNotOptimize(DecodeJpeg(&stream, &converting, 0, &recognised));
    }
}
BENCHMARK(BM_JpegDecoderConvertingRows)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);

void BM_JpegLibjpegDirect(benchmark::State& state) {
    const std::string& bytes = GetFile(state.range(0));
    std::vector<uint8_t> pixels;
    for (auto _ : state) {
        jpeg_decompress_struct info;
        jpeg_error_mgr error;
        info.err = jpeg_std_error(&error);
        jpeg_create_decompress(&info);
        jpeg_mem_src(&info, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
        jpeg_read_header(&info, TRUE);
        info.out_color_space = JCS_EXT_BGRA;
        jpeg_start_decompress(&info);
        const size_t stride = size_t{info.output_width} * 4;
        pixels.resize(stride * info.output_height);
        JSAMPROW rows[16];
        while (info.output_scanline < info.output_height) {
            const int32_t count = info.rec_outbuf_height < 16 ? info.rec_outbuf_height : 16;
            for (int32_t i = 0; i < count; ++i) {
                const JDIMENSION y = info.output_scanline + static_cast<JDIMENSION>(i);
                rows[i] = pixels.data() + stride * (y < info.output_height ? y : 0);
            }
            jpeg_read_scanlines(&info, rows, static_cast<JDIMENSION>(count));
        }
        jpeg_finish_decompress(&info);
        jpeg_destroy_decompress(&info);
        benchmark::DoNotOptimize(pixels.data());
    }
}
BENCHMARK(BM_JpegLibjpegDirect)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);

} // namespace
