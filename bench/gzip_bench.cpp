// Decoding a 200 MB gzip file: GunzipStream beside zlib's gzread and the gzip program's zcat,
// on the same file in the same run. The file is made once in the temporary folder.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>
#include <zlib.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "net/encoding/gzip_reader.h"

namespace {

constexpr size_t kPlainSize = size_t{200} << 20;

// Owns the descriptor from construction to destruction. Read passes on the result of the system
// call: 0 at the end of the file and -1 on failure.
class CFdSource : public tollaven::IByteStream {
public:
    explicit CFdSource(const std::string& path) : m_fd(open(path.c_str(), O_RDONLY)) {}
    ~CFdSource() override { close(m_fd); }
    int32_t Read(void* buffer, int32_t length) override {
        return static_cast<int32_t>(read(m_fd, buffer, static_cast<size_t>(length)));
    }
    int32_t Write(const void*, int32_t) override { return -1; }
    int64_t Seek(int64_t offset, int origin) override { return lseek(m_fd, offset, origin); }

private:
    int m_fd;
};

// Reports each write as taken in full and only counts the bytes, so the time measured is that of
// reading and decoding, not of storing the output.
class CDiscardSink : public tollaven::IByteStream {
public:
    int32_t Read(void*, int32_t) override { return -1; }
    int32_t Write(const void*, int32_t length) override {
        total += length;
        return length;
    }
    int64_t Seek(int64_t, int) override { return -1; }
    int64_t total = 0;
};

// Text with the mix of repetition and variety that real pages and logs have.
const std::string& TestFile() {
    static const std::string path = [] {
        std::string file = std::string(P_tmpdir) + "/tollaven_bench_200mb.gz";
        gzFile out = gzopen(file.c_str(), "wb6");
        uint32_t state = 1;
        std::string line;
        for (size_t written = 0; written < kPlainSize; written += line.size()) {
            // Unsigned arithmetic wraps at 32 bits, which gives the same sequence on each run.
            // From the start value 1 the first row gets item 1015568748 and, modulo 97, class c88.
            // The byte count in a row is the offset at which the row starts, so the first says 0.
            state = state * 1664525u + 1013904223u;
            line = "<tr><td class=\"c" + std::to_string(state % 97) + "\">item " +
                   std::to_string(state) + "</td><td>" + std::to_string(written) +
                   " bytes</td></tr>\n";
            gzwrite(out, line.data(), static_cast<unsigned>(line.size()));
        }
        // Closing flushes the remaining compressed data and writes the gzip trailer; the file is
        // not complete for a reader before this.
        gzclose(out);
        return file;
    }();
    return path;
}

void BM_GunzipStream(benchmark::State& state) {
    const std::string& file = TestFile();
    int64_t total = 0;
    for (auto _ : state) {
        CFdSource source(file);
        CDiscardSink sink;
        std::string name;
        uint32_t time = 0;
        // The header has to be taken off first: both calls read from the same source, and the
        // decoder goes on from where this one leaves it.
        tollaven::ReadGzipHeader(source, name, time);
        if (tollaven::GunzipStream(source, sink) != 1)
            state.SkipWithError("decode failed");
        total += sink.total;
    }
    state.SetBytesProcessed(total);
}

void BM_ZlibGzread(benchmark::State& state) {
    const std::string& file = TestFile();
    std::vector<char> block(16384);
    int64_t total = 0;
    for (auto _ : state) {
        gzFile in = gzopen(file.c_str(), "rb");
        int count;
        // gzread returns 0 at the end of the data and -1 on an error, and either ends the loop.
        while ((count = gzread(in, block.data(), static_cast<unsigned>(block.size()))) > 0)
            total += count;
        gzclose(in);
    }
    state.SetBytesProcessed(total);
}

void BM_Zcat(benchmark::State& state) {
    const std::string command = "zcat '" + TestFile() + "' > /dev/null";
    for (auto _ : state) {
        if (std::system(command.c_str()) != 0)
            state.SkipWithError("zcat failed");
    }
    // The output goes to /dev/null uncounted, so the rate uses the nominal size. The real text is
    // longer by less than one row, because the writing loop stops at the first row that reaches
    // the limit.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kPlainSize));
}

} // namespace

BENCHMARK(BM_GunzipStream)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_ZlibGzread)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
// Wall-clock time is needed here because zcat runs in a child process, whose processor time is not
// part of this one's. It includes starting the shell and the program.
BENCHMARK(BM_Zcat)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
