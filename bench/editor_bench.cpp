// The colour-coded editor's model: colouring 10 MB of C (headers under /usr/include) and
// 10 MB of HTML (pages under /usr/share/doc), each beside one memchr pass over the same bytes
// as the floor no lexer can beat; loading 10 MB in 200,000 lines; one edit in the middle of
// them; and drawing 60 rows of 200 columns, also on a 5 MB single line scrolled to its middle,
// through a drawing target that draws nothing.
//
// Figures: bytes_per_second for the colouring and its floor; the time of one call for the rest.
#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "viewers/editor/edit_color_scheme.h"
#include "viewers/editor/edit_drawing.h"
#include "viewers/editor/edit_text_buffer.h"
#include "viewers/editor/syntax_rules.h"

namespace {

using namespace tollaven;

constexpr size_t kCorpusSize = size_t{10} << 20;

// Files of one kind below a folder, in path order, read until `size` bytes are gathered (the
// files are read again from the first when they hold less).
std::string GatherFiles(const char* folder, const char* extension, size_t size) {
    std::vector<std::filesystem::path> paths;
    std::error_code error;
    for (auto it = std::filesystem::recursive_directory_iterator(
             folder, std::filesystem::directory_options::skip_permission_denied, error);
         !error && it != std::filesystem::recursive_directory_iterator(); it.increment(error)) {
        if (it->is_regular_file(error) && it->path().extension() == extension)
            paths.push_back(it->path());
    }
    std::sort(paths.begin(), paths.end());
    std::string text;
    while (text.size() < size && !paths.empty()) {
        for (const auto& path : paths) {
            std::ifstream in(path, std::ios::binary);
            text.append(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
            if (text.size() >= size)
                break;
        }
    }
    text.resize(std::min(text.size(), size));
    return text;
}

const std::string& GetCSource() {
    static const std::string text = GatherFiles("/usr/include", ".h", kCorpusSize);
    return text;
}

const std::string& GetHtmlPages() {
    static const std::string text = GatherFiles("/usr/share/doc", ".html", kCorpusSize);
    return text;
}

// 200,000 lines of 52 bytes with tabs and CR LF, about 10 MB.
const std::string& GetManyLines() {
    static const std::string text = [] {
        std::string lines;
        for (int i = 0; i < 200000; ++i)
            lines += "\tint value_" + std::to_string(i % 1000) +
                     " = call(a, b, \"text\"); // note  .....\r\n";
        return lines;
    }();
    return text;
}

void ColorBench(benchmark::State& state, const std::string& text, int32_t language) {
    if (text.empty()) {
        state.SkipWithError("no input files found");
        return;
    }
    CEditTextBuffer buffer;
    buffer.SetText(text);
    CSyntaxRules rules(language);
    for (auto _ : state) {
        rules.Invalidate();
        rules.ColorText(buffer);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                            static_cast<int64_t>(text.size()));
}

// One memchr pass over the bytes (every line feed found): what reading them costs at least.
void MemchrFloor(benchmark::State& state, const std::string& text) {
    for (auto _ : state) {
        size_t lines = 0;
        const char* at = text.data();
        const char* end = text.data() + text.size();
        while ((at = static_cast<const char*>(std::memchr(at, '\n', size_t(end - at)))) !=
               nullptr) {
            ++lines;
            ++at;
        }
        benchmark::DoNotOptimize(lines);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                            static_cast<int64_t>(text.size()));
}

void BM_EditorColorC(benchmark::State& state) {
    ColorBench(state, GetCSource(), 3);
}
void BM_EditorColorCMemchrFloor(benchmark::State& state) {
    MemchrFloor(state, GetCSource());
}
void BM_EditorColorHtml(benchmark::State& state) {
    ColorBench(state, GetHtmlPages(), 1);
}
void BM_EditorColorHtmlMemchrFloor(benchmark::State& state) {
    MemchrFloor(state, GetHtmlPages());
}
BENCHMARK(BM_EditorColorC)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EditorColorCMemchrFloor)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EditorColorHtml)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EditorColorHtmlMemchrFloor)->Unit(benchmark::kMillisecond);

void BM_EditorSetText200kLines(benchmark::State& state) {
    const std::string& text = GetManyLines();
    for (auto _ : state) {
        CEditTextBuffer buffer;
        buffer.SetText(text);
        benchmark::DoNotOptimize(buffer.GetLineCount());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                            static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_EditorSetText200kLines)->Unit(benchmark::kMillisecond);

// A character typed and a line break pasted in the middle of 200,000 lines, with undo on.
void BM_EditorReplaceTextInTheMiddle(benchmark::State& state) {
    CEditTextBuffer buffer;
    buffer.SetText(GetManyLines());
    buffer.EnableUndo(true);
    const bool lineBreak = state.range(0) != 0;
    for (auto _ : state) {
        int32_t line = 100000;
        int32_t index = 5;
        buffer.ReplaceText(line, index, &line, &index, lineBreak ? "a\r\nb" : "x");
    }
}
BENCHMARK(BM_EditorReplaceTextInTheMiddle)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

class CNullDrawing : public IEditDrawing {
public:
    void SaveState() override {}
    void RestoreState() override {}
    void SetFont(const QFont&) override {}
    void FillRect(int32_t left, int32_t, int32_t, int32_t, uint32_t color) override {
        m_sum += static_cast<uint32_t>(left) ^ color;
    }
    void DrawTextRun(int32_t x, int32_t, int32_t, int32_t, std::string_view text, int32_t cells,
                     uint32_t textColor, uint32_t) override {
        m_sum += static_cast<uint32_t>(x + cells) ^ textColor ^ static_cast<uint32_t>(text.size());
    }
    void DrawRightAlignedText(int32_t right, int32_t, int32_t, std::string_view text, uint32_t,
                              uint32_t) override {
        m_sum += static_cast<uint32_t>(right) + static_cast<uint32_t>(text.size());
    }
    void DrawVerticalLine(int32_t x, int32_t, int32_t, uint32_t) override {
        m_sum += static_cast<uint32_t>(x);
    }
    uint32_t m_sum = 0;
};

// The scheme measures its font, which needs Qt's font machinery; the offscreen platform gives
// it without a display.
void EnsureGuiApplication() {
    if (QGuiApplication::instance() != nullptr)
        return;
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    static int argc = 1;
    static char name[] = "tollaven_bench";
    static char* argv[] = {name, nullptr};
    static QGuiApplication application(argc, argv);
}

void RenderBench(benchmark::State& state, const std::string& text, int32_t firstColumn) {
    EnsureGuiApplication();
    CEditTextBuffer buffer;
    buffer.SetSyntaxRules(new CSyntaxRules(3), true);
    buffer.SetText(text);
    CEditColorScheme scheme;
    scheme.m_visibleRows = 60;
    scheme.m_visibleColumns = 200;
    scheme.m_marginWidth = 7;
    scheme.m_firstVisibleLine = 0;
    scheme.m_firstVisibleColumn = firstColumn;
    scheme.m_clientRect = {0, 0, 207 * scheme.GetCharWidth(), 60 * scheme.GetLineHeight()};
    scheme.m_selection = {3, 20, 10, 50};
    CNullDrawing drawing;
    // Coloured once, as the view does before its first paint; each paint then only draws.
    buffer.ColorVisibleLines(drawing, scheme, 0, 0, true);
    for (auto _ : state)
        buffer.ColorVisibleLines(drawing, scheme, 0, 0, true);
    benchmark::DoNotOptimize(drawing.m_sum);
}

void BM_EditorRender60x200(benchmark::State& state) {
    std::string lines;
    for (int i = 0; i < 1000; ++i) {
        lines += "\tif (value_" + std::to_string(i) + " > 0x7f) { call(a, \"text\", 1.5e-3); }";
        lines.append(120, ' ');
        lines += "/* the end of a long line */\r\n";
    }
    RenderBench(state, lines, 0);
}
BENCHMARK(BM_EditorRender60x200)->Unit(benchmark::kMicrosecond);

void BM_EditorRenderLongLineMiddle(benchmark::State& state) {
    std::string line;
    while (line.size() < (size_t{5} << 20))
        line += "a = b + call(\"text\", 12); /* c */ ";
    RenderBench(state, line, static_cast<int32_t>(line.size() / 2));
}
BENCHMARK(BM_EditorRenderLongLineMiddle)->Unit(benchmark::kMicrosecond);

} // namespace
