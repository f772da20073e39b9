// FTP listing reading over 100,000 lines in vsftpd's form (about 7 MB: files and folders, dates
// with a time and with a year, links) and over 100,000 lines that no layout takes, in lines per
// second. Reference measured in the same run: splitting the same text into lines and reading each
// with one sscanf of the most common UNIX layout, the least a reader of these listings does.
#include <benchmark/benchmark.h>

#include <cinttypes>
#include <cstdio>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "net/ftp/ftp_listing.h"

namespace {

constexpr size_t kLineCount = 100000;

const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                               "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

const std::string& VsftpdListing() {
    static const std::string text = [] {
        // The fixed seed repeats the same sequence on each run, so rates from different runs of
        // one build are for the same text.
        std::mt19937 random(7);
        std::string out;
        char line[256];
        for (size_t i = 0; i < kLineCount; ++i) {
            // Of the ten values, 0 makes a folder, 1 a link and the other eight plain files, so
            // about four lines in five are files.
            const unsigned kind = random() % 10;
            const char* mode = kind == 0 ? "drwxr-xr-x" : kind == 1 ? "lrwxrwxrwx" : "-rw-r--r--";
            const unsigned long long size = kind == 0 ? 4096 : random() % 100000000;
            const char* month = kMonths[random() % 12];
            // Days stop at 28, so the day exists in each month, February included.
            const unsigned day = 1 + random() % 28;
            // About half the lines carry a year from 2000 to 2024 and the rest a time. The hour
            // has no leading zero, but the minute runs from 10 to 59 and so has two digits, as in
            // 9:45.
            std::string when = random() % 2 == 0 ? std::to_string(2000 + random() % 25)
                                                 : std::to_string(random() % 24) + ":" +
                                                       std::to_string(10 + random() % 50);
            if (when.size() == 4 && when.find(':') == std::string::npos)
                when = " " + when;
            // The date's last column is five wide and right-aligned, so 9:45 gets one space in
            // front and 14:30 none. The six-digit row number makes each name unique: row 42 is
            // folder_000042.dat or file_000042.dat. The longest line stays well below the 256
            // bytes of the buffer.
            std::snprintf(line, sizeof line,
                          "%s    1 %-8u %-8u %12llu %s %02u %5s %s_%06zu.dat%s\r\n", mode,
                          unsigned(random() % 2000), unsigned(random() % 2000), size, month, day,
                          when.c_str(), kind == 0 ? "folder" : "file", i,
                          kind == 1 ? " -> ../target/file.dat" : "");
            out += line;
        }
        return out;
    }();
    return text;
}

const std::string& UnrecognisedText() {
    static const std::string text = [] {
        std::mt19937 random(11);
        std::string out;
        for (size_t i = 0; i < kLineCount; ++i) {
            // Words and numbers in the places of a listing's columns, but never a date that fits.
            out += "Entry " + std::to_string(random() % 1000) + " of folder " +
                   std::to_string(random()) + " written by the server at " +
                   std::to_string(random() % 100) + " o'clock, x/y/z\r\n";
        }
        return out;
    }();
    return text;
}

// Keeps no entry. It counts them and folds size, name length and kind into one total, so that the
// parsed values are used and the receiver adds little time of its own.
class CCountingReceiver : public tollaven::IFtpListingReceiver {
public:
    void AddEntry(std::string_view name, std::string_view, uint64_t size, int32_t,
                  const tollaven::CDateTime&, int32_t kind, std::string_view) override {
        entries += 1;
        total += size + name.size() + static_cast<uint64_t>(kind);
    }
    size_t entries = 0;
    uint64_t total = 0;
};

void Parse(benchmark::State& state, const std::string& text) {
    // One fixed moment is handed to each parse, since lines with a time carry no year. The clock
    // of the machine then has no influence on the result.
    const tollaven::CDateTime now = tollaven::CDateTime::FromParts(2026, 12, 12, 12, 0, 0);
    size_t entries = 0;
    for (auto _ : state) {
        // A new receiver for each iteration makes the reported count that of one pass over the
        // text, not the sum of all passes. Beside the 100,000 lines it shows how many gave an
        // entry.
        CCountingReceiver receiver;
        tollaven::ParseFtpListing(receiver, text, nullptr, now);
        entries = receiver.entries;
        benchmark::DoNotOptimize(receiver.total);
    }
    state.counters["entries"] = static_cast<double>(entries);
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * kLineCount));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}

void FtpListingVsftpdForm(benchmark::State& state) {
    // The text is built while this argument is evaluated, before Parse enters its timed loop.
    Parse(state, VsftpdListing());
}

void FtpListingUnrecognisedLines(benchmark::State& state) {
    Parse(state, UnrecognisedText());
}

// One sscanf a line, of the layout "attributes links owner group size month day hh:mm".
void FtpListingOneSscanfReference(benchmark::State& state) {
    const std::string& text = VsftpdListing();
    size_t matched = 0;
    for (auto _ : state) {
        matched = 0;
        // The line and the three buffers live outside the inner loop, so their memory is reused
        // from line to line.
        std::string line;
        std::vector<char> attributes, owner, month;
        for (size_t start = 0; start < text.size();) {
            size_t end = text.find('\n', start);
            if (end == std::string::npos)
                end = text.size();
            line.assign(text, start, end - start);
            start = end + 1;
            // The %s conversions below have no width limit. A word can't be longer than its line,
            // so the line's length plus one for the terminator is always enough room.
            attributes.resize(line.size() + 1);
            owner.resize(line.size() + 1);
            month.resize(line.size() + 1);
            uint64_t size = 0;
            int day = 0, hour = 0, minute = 0, consumed = 0;
            // Seven is the number of stored values: attributes, owner, size, month, day, hour and
            // minute. The conversions with an asterisk and %n do not count. A line with a year,
            // such as 2019, stores it as the hour and stops at the missing colon with 6, so only
            // the lines with a time match.
            if (std::sscanf(line.c_str(), "%s %*d %s %*s %" SCNu64 " %s %d %d:%d%n",
                            attributes.data(), owner.data(), &size, month.data(), &day, &hour,
                            &minute, &consumed) == 7)
                matched += 1;
            benchmark::DoNotOptimize(size);
        }
    }
    state.counters["entries"] = static_cast<double>(matched);
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * kLineCount));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}

BENCHMARK(FtpListingVsftpdForm)->Unit(benchmark::kMillisecond);
BENCHMARK(FtpListingUnrecognisedLines)->Unit(benchmark::kMillisecond);
BENCHMARK(FtpListingOneSscanfReference)->Unit(benchmark::kMillisecond);

} // namespace
