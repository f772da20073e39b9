// Escape and unescape throughput over about 10 MB of entity-dense, HTML-like text with UTF-8
// high bytes. The reference is a plain copy of the same bytes: the most any codec could reach.
#include <benchmark/benchmark.h>

#include <random>
#include <string>
#include <string_view>

#include "core/text/entity_codec.h"

namespace {

constexpr size_t kTextSize = 10 * 1024 * 1024;

const std::string& SourceText() {
    static const std::string text = [] {
        const std::string_view fragments[] = {
            "<a href=\"list.cgi?page=2&sort=name\">",
            "R&D ",
            "caf\xC3\xA9 ",
            "\"quoted\" ",
            "it's ",
            "plain words between the markup ",
            "</a><p class='x'>",
            "\xE2\x82\xAC 5 < 7 > 3 ",
        };
        std::mt19937 random(7);
        std::string out;
        out.reserve(kTextSize + 64);
        while (out.size() < kTextSize)
            out.append(fragments[random() % std::size(fragments)]);
        return out;
    }();
    return text;
}

const std::string& EscapedText() {
    static const std::string text = tollaven::XmlEscape(SourceText());
    return text;
}

void EntityCodecEscape(benchmark::State& state) {
    const std::string& text = SourceText();
    for (auto _ : state) {
        std::string escaped = tollaven::XmlEscape(text);
        benchmark::DoNotOptimize(escaped.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}

void EntityCodecUnescape(benchmark::State& state) {
    const std::string& text = EscapedText();
    for (auto _ : state) {
        std::string plain = tollaven::XmlUnescape(text);
        benchmark::DoNotOptimize(plain.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}

void EntityCodecCopyReference(benchmark::State& state) {
    const std::string& text = SourceText();
    for (auto _ : state) {
        std::string copy;
        copy.append(text);
        benchmark::DoNotOptimize(copy.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}

} // namespace

BENCHMARK(EntityCodecEscape)->Unit(benchmark::kMillisecond);
BENCHMARK(EntityCodecUnescape)->Unit(benchmark::kMillisecond);
BENCHMARK(EntityCodecCopyReference)->Unit(benchmark::kMillisecond);
