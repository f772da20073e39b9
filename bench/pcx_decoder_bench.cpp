// PCX throughput: a 3000 x 2000 picture in three byte planes and the same in 256 colours,
// run-length encoded in memory, as bytes of file decoded a second.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

#include "imaging/buffer_image_sink.h"
#include "imaging/buffer_read_stream.h"
#include "imaging/color_table.h"
#include "imaging/pcx_decoder.h"

namespace {

using namespace tollaven;

// Both pictures are built in memory once by MakePcx, which packs its rows through AppendRuns, and
// stay for the life of the process. The timed loop therefore holds only the decode: each pass
// wraps the same bytes in a new stream and sink and hands them to DecodePcx.
constexpr int32_t kWidth = 3000;
constexpr int32_t kHeight = 2000;

// Runs of up to 63 equal bytes; a lone byte with both top bits set goes as a run of one.
void AppendRuns(std::string& out, const std::vector<uint8_t>& line) {
    for (size_t at = 0; at < line.size();) {
        size_t run = 1;
        while (at + run < line.size() && run < 63 && line[at + run] == line[at])
            ++run;
        // The two top bits mark a count byte and leave six for the count, hence the limit of 63. A
        // lone 0x41 goes out as itself, a lone 0xC5 as C1 C5, and 70 bytes of 0x10 as FF 10 C7 10.
        if (run > 1 || (line[at] & 0xC0) == 0xC0)
            out += static_cast<char>(0xC0 | run);
        out += static_cast<char>(line[at]);
        at += run;
    }
}

std::string MakePcx(int32_t planes) {
    std::string out(128, '\0');
    out[0] = 10;
    out[1] = 5;
    out[2] = 1;
    out[3] = 8;
    // The header holds the last column and row, not the size, low byte first: 2999 is 0x0BB7, so
    // B7 and then 0B.
    out[8] = static_cast<char>((kWidth - 1) & 0xFF);
    out[9] = static_cast<char>((kWidth - 1) >> 8);
    out[10] = static_cast<char>((kHeight - 1) & 0xFF);
    out[11] = static_cast<char>((kHeight - 1) >> 8);
    out[65] = static_cast<char>(planes);
    out[66] = static_cast<char>(kWidth & 0xFF);
    out[67] = static_cast<char>(kWidth >> 8);
    std::vector<uint8_t> line(static_cast<size_t>(kWidth) * planes);
    for (int32_t y = 0; y < kHeight; ++y) {
        // The value steps every 16 columns, so runs are at most 16 bytes long; sums above 255
        // wrap.
        for (size_t i = 0; i < line.size(); ++i)
            line[i] = static_cast<uint8_t>((i % kWidth) / 16 + y / 8 + (i / kWidth) * 60);
        AppendRuns(out, line);
    }
    // With one plane the colours follow the rows: a marker byte and 256 triples, here a grey ramp.
    if (planes == 1) {
        out += '\x0C';
        for (int32_t i = 0; i < 256; ++i)
            out.append(3, static_cast<char>(i));
    }
    return out;
}

void BM_PcxDecoder(benchmark::State& state) {
    static const std::string files[] = {MakePcx(3), MakePcx(1)};
    const std::string& bytes = files[state.range(0)];
    CColorTable target(0, nullptr);
    for (auto _ : state) {
        CBufferReadStream stream(bytes.data(), bytes.size());
        CBufferImageSink sink(&target);
        int32_t recognised = 0;
        benchmark::DoNotOptimize(DecodePcx(&stream, &sink, 0, &recognised));
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                            static_cast<int64_t>(bytes.size()));
    state.SetLabel(state.range(0) == 0 ? "3 planes" : "256 colours");
}
BENCHMARK(BM_PcxDecoder)->DenseRange(0, 1)->Unit(benchmark::kMillisecond);

} // namespace
