// Link resolution over 1,000,000 link/base pairs of the kinds pages hold (relative, root,
// "../", queries, absolute, network-path), and wildcard matching of long URLs against masks.
// References measured in the same run: building the plain concatenation of base and link (the
// least any resolver must do), and glibc's fnmatch(3) on the same masks and texts.
#include <benchmark/benchmark.h>
#include <fnmatch.h>

#include <random>
#include <string>
#include <utility>
#include <vector>

#include "core/text/wildcard.h"
#include "core/url/url_resolve.h"

namespace {

constexpr size_t kPairCount = 1000000;

using CPairs = std::vector<std::pair<std::string, std::string>>;

// Built on the first call and then shared, so the resolver and the concatenation reference work on
// the same texts. Both benchmarks call it before their timed loop, which keeps the building out of
// the measured time.
const CPairs& LinkPairs() {
    static const CPairs pairs = [] {
        const char* bases[] = {
            "http://www.example.com/",
            "http://www.example.com/docs/manual/index.html",
            "http://user@files.example.org:8080/pub/releases/?sort=name",
            "ftp://ftp.example.net/pub/mirror/",
            "http://shop.example.com/catalog/item.php?id=12345&lang=en",
        };
        const char* links[] = {
            "img/logo.gif",
            "../style/main.css",
            "/search?q=download+manager",
            "chapter2.html#section3",
            "../../../../etc/passwd",
            "http://cdn.example.com/lib/jquery.min.js",
            "//static.example.com/a/b/c.png",
            "?page=2",
            "./a/./b/../c/d.html",
            "sub\\dir\\file.zip",
        };
        // The fixed seed yields the same pairs on every run, which keeps results comparable. Each
        // pair takes three draws in order (link, number, base), so an added or removed draw
        // changes all pairs after it.
        std::mt19937 random(1);
        CPairs out;
        out.reserve(kPairCount);
        for (size_t i = 0; i < kPairCount; ++i) {
            // The number goes in front of the first '?' or '#', or at the end if there is neither:
            // with 57, "chapter2.html#section3" becomes "chapter2.html57#section3" and
            // "img/logo.gif" becomes "img/logo.gif57".
            std::string link = links[random() % std::size(links)];
            // A varying name keeps the texts from being the same few strings.
            link.insert(link.find_first_of("?#") == std::string::npos ? link.size()
                                                                      : link.find_first_of("?#"),
                        std::to_string(random() % 1000));
            out.emplace_back(bases[random() % std::size(bases)], std::move(link));
        }
        return out;
    }();
    return pairs;
}

// One iteration resolves the whole list, so the reported time is for a million links, while the
// item count turns it into links per second. Summing the sizes and handing the total to
// DoNotOptimize keeps the results in use.
void UrlResolveMillionPairs(benchmark::State& state) {
    const CPairs& pairs = LinkPairs();
    for (auto _ : state) {
        size_t total = 0;
        for (const auto& [base, link] : pairs)
            total += tollaven::ResolveUrl(base, link, false).size();
        benchmark::DoNotOptimize(total);
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * pairs.size()));
}

void UrlConcatenateReference(benchmark::State& state) {
    const CPairs& pairs = LinkPairs();
    for (auto _ : state) {
        size_t total = 0;
        for (const auto& [base, link] : pairs) {
            // A fresh string for each pair makes every join pay for its own buffer, and the exact
            // reserve keeps that to one allocation at most.
            std::string joined;
            joined.reserve(base.size() + link.size());
            joined.append(base);
            joined.append(link);
            total += joined.size();
            // Makes the joined bytes observable. Without it the compiler could drop the copying
            // and just add up the two sizes.
            benchmark::DoNotOptimize(joined.data());
        }
        benchmark::DoNotOptimize(total);
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * pairs.size()));
}

const std::vector<std::string>& TypicalUrls() {
    static const std::vector<std::string> urls = [] {
        std::vector<std::string> out;
        std::mt19937 random(2);
        const char* extensions[] = {".html", ".gif", ".JPG", ".zip", ".php?id=7", "/"};
        for (int i = 0; i < 10000; ++i) {
            std::string url = "http://www" + std::to_string(random() % 5) + ".example.com";
            int depth = static_cast<int>(random() % 6);
            for (int d = 0; d < depth; ++d)
                url += "/folder" + std::to_string(random() % 100);
            url += "/file" + std::to_string(i) + extensions[random() % std::size(extensions)];
            out.push_back(std::move(url));
        }
        return out;
    }();
    return urls;
}

const char* const kTypicalMasks[] = {
    "*.htm*",      "*.[jJ][pP][gG]", "http://www?.example.com/folder1*/*",
    "*/file1??.*", "*[!a-z]/*.zip",
};

// One iteration tries each address against each mask, 10,000 times 5 or 50,000 matches, and an
// item is one such try.
void WildcardTypicalMasks(benchmark::State& state) {
    const auto& urls = TypicalUrls();
    for (auto _ : state) {
        size_t matches = 0;
        for (const std::string& url : urls) {
            for (const char* mask : kTypicalMasks)
                matches += tollaven::MatchWildcard(url, mask, true) ? 1 : 0;
        }
        benchmark::DoNotOptimize(matches);
    }
    state.SetItemsProcessed(
        static_cast<int64_t>(state.iterations() * urls.size() * std::size(kTypicalMasks)));
}

// fnmatch takes the mask first and returns 0 for a match, hence the comparison. FNM_PATHNAME is
// left out so that '*' and '?' also match '/', and FNM_NOESCAPE makes a backslash an ordinary
// character.
void FnmatchTypicalMasksReference(benchmark::State& state) {
    const auto& urls = TypicalUrls();
    for (auto _ : state) {
        size_t matches = 0;
        for (const std::string& url : urls) {
            for (const char* mask : kTypicalMasks)
                matches += fnmatch(mask, url.c_str(), FNM_NOESCAPE) == 0 ? 1 : 0;
        }
        benchmark::DoNotOptimize(matches);
    }
    state.SetItemsProcessed(
        static_cast<int64_t>(state.iterations() * urls.size() * std::size(kTypicalMasks)));
}

// "*a*a*...*a*b" against a run of 'a': every star can take any share of the run.
std::string StarMask(int stars) {
    // With 3 stars the mask is "*a*a*a*b", one star more than the argument. The texts hold no 'b',
    // so the match has to fail, and a plain backtracking matcher would try every split first.
    std::string mask;
    for (int i = 0; i < stars; ++i)
        mask += "*a";
    return mask + "*b";
}

// "*aaa...ab" (arg 0 times 'a') against a run of 'a': the one star is retried at every
// position and each try compares the whole segment, the worst case of a single-resume matcher.
std::string SegmentMask(int length) {
    // A length of 3 gives "*aaab". With 100 against 2,000 bytes, a matcher that retries at each
    // position makes about 1,900 tries of 100 equal characters, each failing at the 'b'.
    std::string mask = "*";
    mask.append(static_cast<size_t>(length), 'a');
    mask.push_back('b');
    return mask;
}

// A long mask (arg 0 stars) against a text of arg 1 bytes.
void WildcardPathologicalMask(benchmark::State& state) {
    std::string mask = StarMask(static_cast<int>(state.range(0)));
    std::string text(static_cast<size_t>(state.range(1)), 'a');
    for (auto _ : state)
        benchmark::DoNotOptimize(tollaven::MatchWildcard(text, mask, true));
    // Counts the text alone, so the byte rate falls as the mask grows even when the text stays the
    // same.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}

void WildcardLongSegment(benchmark::State& state) {
    std::string mask = SegmentMask(static_cast<int>(state.range(0)));
    std::string text(static_cast<size_t>(state.range(1)), 'a');
    for (auto _ : state)
        benchmark::DoNotOptimize(tollaven::MatchWildcard(text, mask, true));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}

// Uses the same mask and text as WildcardLongSegment, so rows with equal arguments can be compared
// directly.
void FnmatchLongSegmentReference(benchmark::State& state) {
    std::string mask = SegmentMask(static_cast<int>(state.range(0)));
    std::string text(static_cast<size_t>(state.range(1)), 'a');
    for (auto _ : state)
        benchmark::DoNotOptimize(fnmatch(mask.c_str(), text.c_str(), FNM_NOESCAPE));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}

void FnmatchPathologicalMaskReference(benchmark::State& state) {
    std::string mask = StarMask(static_cast<int>(state.range(0)));
    std::string text(static_cast<size_t>(state.range(1)), 'a');
    for (auto _ : state)
        benchmark::DoNotOptimize(fnmatch(mask.c_str(), text.c_str(), FNM_NOESCAPE));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}

} // namespace

// An iteration covers a million pairs, so the longer minimum time lets more iterations into the
// average.
BENCHMARK(UrlResolveMillionPairs)->MinTime(3.0)->Unit(benchmark::kMillisecond);
BENCHMARK(UrlConcatenateReference)->Unit(benchmark::kMillisecond);
BENCHMARK(WildcardTypicalMasks)->Unit(benchmark::kMillisecond);
BENCHMARK(FnmatchTypicalMasksReference)->Unit(benchmark::kMillisecond);
// The arguments are the star count and then the text length, in the order range(0) and range(1)
// read them. The second row grows only the text and the third only the stars, which shows the cost
// of each apart.
BENCHMARK(WildcardPathologicalMask)
    ->Args({6, 60})
    ->Args({6, 2000})
    ->Args({40, 2000})
    ->Args({200, 20000})
    ->Unit(benchmark::kMicrosecond);
// Keep these arguments equal to those of WildcardPathologicalMask, or the rows lose their
// counterpart.
BENCHMARK(FnmatchPathologicalMaskReference)
    ->Args({6, 60})
    ->Args({6, 2000})
    ->Args({40, 2000})
    ->Args({200, 20000})
    ->Unit(benchmark::kMicrosecond);
// Here the first argument is the number of 'a' characters after the single star, not a count of
// stars.
BENCHMARK(WildcardLongSegment)
    ->Args({100, 2000})
    ->Args({100, 20000})
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(FnmatchLongSegmentReference)
    ->Args({100, 2000})
    ->Args({100, 20000})
    ->Unit(benchmark::kMicrosecond);
