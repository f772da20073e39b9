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
    const int32_t components = test.m_grey ? 1 : 3;
    std::vector<uint8_t> row(static_cast<size_t>(test.m_width) * components);
    jpeg_compress_struct info;
    jpeg_error_mgr error;
    info.err = jpeg_std_error(&error);
    jpeg_create_compress(&info);
    unsigned char* output = nullptr;
    unsigned long outputSize = 0;
    jpeg_mem_dest(&info, &output, &outputSize);
    info.image_width = static_cast<JDIMENSION>(test.m_width);
    info.image_height = static_cast<JDIMENSION>(test.m_height);
    info.input_components = components;
    info.in_color_space = test.m_grey ? JCS_GRAYSCALE : JCS_RGB;
    jpeg_set_defaults(&info); // 4:2:0 for colour
    jpeg_set_quality(&info, 85, TRUE);
    if (test.m_progressive)
        jpeg_simple_progression(&info);
    jpeg_start_compress(&info, TRUE);
    uint32_t noise = 12345;
    for (int32_t y = 0; y < test.m_height; ++y) {
        for (int32_t x = 0; x < test.m_width; ++x) {
            noise = noise * 1103515245 + 12345;
            const uint32_t grain = (noise >> 16) & 15;
            uint8_t* pixel = &row[static_cast<size_t>(x) * components];
            pixel[0] = static_cast<uint8_t>((x / 7 + y / 11 + grain) & 255);
            if (!test.m_grey) {
                pixel[1] = static_cast<uint8_t>((x * y / 5000 + grain) & 255);
                pixel[2] = static_cast<uint8_t>((y / 3 + grain) & 255);
            }
        }
        JSAMPROW rows[1] = {row.data()};
        jpeg_write_scanlines(&info, rows, 1);
    }
    jpeg_finish_compress(&info);
    std::string bytes(reinterpret_cast<const char*>(output), outputSize);
    jpeg_destroy_compress(&info);
    std::free(output);
    return bytes;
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
