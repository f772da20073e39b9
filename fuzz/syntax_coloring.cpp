// Colours random bytes in every language: the colouring ends, its spans lie inside their lines
// in order without overlap, a second colouring at the same change stamp changes nothing, and
// rendering the lines hands out each column once, in order.
#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "viewers/editor/edit_text_buffer.h"
#include "viewers/editor/syntax_rules.h"

namespace {

using tollaven::CEditTextBuffer;
using tollaven::SColorSpan;

// Prints which rule broke before aborting, since the abort alone would not tell the checks apart.
void Require(bool condition, const char* what) {
    if (!condition) {
        std::fprintf(stderr, "%s\n", what);
        std::abort();
    }
}

// Copies the spans by value, indexed by line, so that a later colouring of the buffer cannot alter
// the result.
std::vector<std::vector<SColorSpan>> CopySpans(const CEditTextBuffer& buffer) {
    std::vector<std::vector<SColorSpan>> spans;
    for (int32_t line = 0; line < buffer.GetLineCount(); ++line)
        spans.push_back(buffer.GetLine(line).m_spans);
    return spans;
}

bool SameSpans(const std::vector<std::vector<SColorSpan>>& a,
               const std::vector<std::vector<SColorSpan>>& b) {
    // Equal line counts, and below equal span counts, must be settled first, because the loops
    // index b by the sizes of a.
    if (a.size() != b.size())
        return false;
    for (size_t line = 0; line < a.size(); ++line) {
        if (a[line].size() != b[line].size())
            return false;
        for (size_t i = 0; i < a[line].size(); ++i) {
            const SColorSpan& x = a[line][i];
            const SColorSpan& y = b[line][i];
            if (x.m_start != y.m_start || x.m_length != y.m_length || x.m_color != y.m_color)
                return false;
        }
    }
    return true;
}

// Checks that each line's cells come in order, one per column, inside the window.
class CColumnCheckSink : public tollaven::IEditLineSink {
public:
    CColumnCheckSink(int32_t first, int32_t last) : m_first(first), m_last(last) {}
    tollaven::SLineSelection GetLineSelection(int32_t) override { return {}; }
    // -1 means no cell yet on this line. Without the reset, a line's first cell would be held to
    // the column where the previous line stopped.
    void BeginLine(int32_t) override { m_next = -1; }
    void PutCell(std::string_view character, int32_t color, bool, int32_t column) override {
        // The size is in bytes, so a character of several bytes still fills one cell and one
        // column.
        Require(!character.empty() && character.size() <= 4, "a cell holds one character");
        Require(color >= 0 && color < 27, "colour index outside the scheme");
        // Both ends belong to the window: for 2 to 40, column 40 passes and 41 fails.
        Require(column >= m_first && column <= m_last, "cell outside the columns asked for");
        // A line's first cell may fall anywhere in the window; after it each must follow directly,
        // so a gap fails just as a repeat does.
        Require(m_next < 0 || column == m_next, "cells out of order");
        m_next = column + 1;
    }
    // Takes one byte per cell: "abc" at column 5 is checked as columns 5, 6 and 7.
    void PutCells(std::string_view cells, int32_t color, bool selected, int32_t column) override {
        for (size_t i = 0; i < cells.size(); ++i)
            PutCell(cells.substr(i, 1), color, selected, column + static_cast<int32_t>(i));
    }

private:
    int32_t m_first;
    int32_t m_last;
    int32_t m_next = -1;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    for (int32_t language = -1; language <= 3; ++language) {
        // A fresh buffer for each language, so no spans from the previous one remain.
        CEditTextBuffer buffer;
        buffer.SetText(text);
        tollaven::CSyntaxRules rules(language);
        rules.ColorText(buffer);
        for (int32_t line = 0; line < buffer.GetLineCount(); ++line) {
            const tollaven::CEditLine& stored = buffer.GetLine(line);
            int32_t end = 0;
            for (const SColorSpan& span : stored.m_spans) {
                Require(span.m_length > 0, "empty span");
                // `end` is one past the previous span. After a span at 0 of length 3 the next may
                // start at 3 or later; gaps are allowed.
                Require(span.m_start >= end, "spans out of order or overlapping");
                end = span.m_start + span.m_length;
                Require(end <= stored.GetLength(), "span beyond its line");
            }
        }
        const auto first = CopySpans(buffer);
        // The text is not touched between the two calls, so the change stamp is the same for both.
        rules.ColorText(buffer);
        Require(SameSpans(first, CopySpans(buffer)), "second colouring changed the spans");
        // The sink's window must match the columns given to ColorRange, or correct cells would be
        // reported. Starting at 2 makes the rendering skip the beginning of each line.
        CColumnCheckSink sink(2, 40);
        rules.ColorRange(buffer, sink, 0, buffer.GetLineCount() - 1, 2, 40);
    }
    return 0;
}
