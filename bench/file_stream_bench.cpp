// The download write path: 256 MiB written through CFileStream in network-sized pieces beside a
// plain write() loop of the same pieces on the same file, and 64 MiB read one byte per call
// through CFileStream (as the tag parser reads) beside stdio's getc. Files go to $TMPDIR or /tmp.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/noise_buffer.h"
#include "core/files/file_stream.h"

namespace {

constexpr size_t kWriteTotal = size_t{256} << 20;
constexpr size_t kReadTotal = size_t{64} << 20;

std::string BenchFile(const char* name) {
    const char* folder = std::getenv("TMPDIR");
    // An empty TMPDIR counts as unset. Without the second test the path would start at the root
    // folder, a slash followed by the bare name.
    return std::string(folder != nullptr && *folder != '\0' ? folder : "/tmp") + "/" + name;
}

const std::vector<char>& Source() {
    // Made on the first call and kept for the process, so the write benchmarks and the file for
    // the read benchmarks share one 256 MiB block. The write benchmarks fetch it before their
    // timed loop, which keeps the cost of making it out of their rates.
    static const std::vector<char> source = tollaven::bench::MakeNoise<char>(kWriteTotal);
    return source;
}

void BM_FileStreamWrite(benchmark::State& state) {
    const size_t piece = static_cast<size_t>(state.range(0));
    const std::string path = BenchFile("tollaven_bench_stream.bin");
    const std::vector<char>& source = Source();
    for (auto _ : state) {
        tollaven::CFileStream stream;
        if (!stream.Open(path, tollaven::kFileStreamWrite, 0)) {
            state.SkipWithError("cannot open the file");
            break;
        }
        // The last piece is cut to what is left, so the loop stays inside the source. With pieces
        // of 1460 bytes, 183,859 full ones cover 268,434,140 bytes and the last carries 1,316;
        // 8192 and 65536 divide the total evenly.
        for (size_t done = 0; done < kWriteTotal; done += piece)
            stream.Write(source.data() + done,
                         static_cast<int32_t>(std::min(piece, kWriteTotal - done)));
        // Closing stays inside the timed loop, so whatever work the stream leaves until then
        // counts towards the rate.
        stream.Close();
    }
    ::unlink(path.c_str());
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kWriteTotal));
}

void BM_PlainWriteLoop(benchmark::State& state) {
    const size_t piece = static_cast<size_t>(state.range(0));
    const std::string path = BenchFile("tollaven_bench_plain.bin");
    const std::vector<char>& source = Source();
    for (auto _ : state) {
        // O_TRUNC empties the file at the start of each iteration; without it O_APPEND would make
        // the file grow by 256 MiB a round.
        const int file = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_APPEND, 0644);
        if (file < 0) {
            state.SkipWithError("cannot open the file");
            break;
        }
        for (size_t done = 0; done < kWriteTotal; done += piece) {
            if (::write(file, source.data() + done, std::min(piece, kWriteTotal - done)) < 0)
                state.SkipWithError("write failed");
        }
        ::close(file);
    }
    ::unlink(path.c_str());
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kWriteTotal));
}

const std::string& ReadFile() {
    static const std::string path = [] {
        std::string name = BenchFile("tollaven_bench_read.bin");
        const int file = ::open(name.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (file >= 0) {
            // A write that returns an error clears the name. Opening the empty path then fails, so
            // the read benchmarks skip with a message.
            if (::write(file, Source().data(), kReadTotal) < 0)
                name.clear();
            ::close(file);
        }
        // atexit takes a plain function pointer, so this lambda cannot capture and has to build
        // the path again. That way the file is also removed when the name was cleared above.
        std::atexit([] { ::unlink(BenchFile("tollaven_bench_read.bin").c_str()); });
        return name;
    }();
    return path;
}

void BM_FileStreamReadBytes(benchmark::State& state) {
    for (auto _ : state) {
        tollaven::CFileStream stream;
        if (!stream.Open(ReadFile(), tollaven::kFileStreamRead, -1)) {
            state.SkipWithError("cannot open the file");
            break;
        }
        char byte = 0;
        uint32_t sum = 0;
        while (stream.Read(&byte, 1) == 1)
            sum += static_cast<unsigned char>(byte);
        // Uses the sum, so the compiler cannot drop the additions of the loop as dead code.
        benchmark::DoNotOptimize(sum);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kReadTotal));
}

void BM_StdioGetc(benchmark::State& state) {
    for (auto _ : state) {
        std::FILE* file = std::fopen(ReadFile().c_str(), "rb");
        if (file == nullptr) {
            state.SkipWithError("cannot open the file");
            break;
        }
        uint32_t sum = 0;
        // The variable has to be an int: getc returns a byte as 0 to 255 and EOF as a negative
        // value, so a 0xFF byte in a char could be taken for the end of the file.
        for (int c = std::getc(file); c != EOF; c = std::getc(file))
            sum += static_cast<unsigned>(c);
        benchmark::DoNotOptimize(sum);
        std::fclose(file);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kReadTotal));
}

} // namespace

// Rates in wall-clock time: the kernel's share of a write is part of its cost.
BENCHMARK(BM_FileStreamWrite)
    ->Arg(1460)
    ->Arg(8192)
    ->Arg(65536)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_PlainWriteLoop)
    ->Arg(1460)
    ->Arg(8192)
    ->Arg(65536)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_FileStreamReadBytes)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_StdioGetc)->Unit(benchmark::kMillisecond)->UseRealTime();
