// The buffer as the line sink of one paint: the syntax rules hand it cells, it gathers them into
// runs of equal colours and draws each row with its line number in the margin.
#include <algorithm>
#include <charconv>

#include "viewers/editor/edit_color_scheme.h"
#include "viewers/editor/edit_drawing.h"
#include "viewers/editor/edit_text_buffer.h"
#include "viewers/editor/edit_text_chars.h"
#include "viewers/editor/syntax_rules.h"

namespace tollaven {

void CEditTextBuffer::ColorVisibleLines(IEditDrawing& drawing, CEditColorScheme& scheme,
                                        int32_t firstLine, int32_t lastLine, bool autoColor) {
    firstLine = std::max(firstLine, scheme.m_firstVisibleLine);
    // A last line below 1, and so also 0, stands for the end of the text. The result is then cut
    // to the rows in view.
    if (lastLine < 1)
        lastLine = GetLineCount() - 1;
    lastLine = std::min(
        {lastLine, scheme.m_firstVisibleLine + scheme.m_visibleRows - 1, GetLineCount() - 1});
    // Both are borrowed for this one call and cleared at its end. The sink methods below use them
    // unchecked, so they may run only in between.
    m_scheme = &scheme;
    m_drawing = &drawing;
    m_renderRow = firstLine - scheme.m_firstVisibleLine;
    scheme.BeginPaint();
    const int32_t firstColumn = scheme.m_firstVisibleColumn;
    const int32_t lastColumn = firstColumn + std::max(scheme.m_visibleColumns, 1) - 1;
    bool drawn = false;
    if (m_rules != nullptr) {
        m_rules->SetAutoColor(autoColor);
        drawn = m_rules->ColorRange(*this, *this, firstLine, lastLine, firstColumn, lastColumn);
    }
    // The row is not set back for the plain rules, so ColorRange may return false only if it has
    // not ended a line yet.
    if (!drawn) {
        CSyntaxRules plain(0);
        plain.ColorRange(*this, *this, firstLine, lastLine, firstColumn, lastColumn);
    }
    scheme.EndPaint();
    m_scheme = nullptr;
    m_drawing = nullptr;
    m_renderRuns.clear();
    m_renderChars.clear();
}

// The state saved here is restored in EndRender, so the two must be called as a pair.
void CEditTextBuffer::BeginRender() {
    m_drawing->SaveState();
    m_drawing->SetFont(m_scheme->GetFont());
}

void CEditTextBuffer::BeginLine(int32_t line) {
    m_renderLine = line;
    m_renderMarkers = GetLine(line).m_markers;
    m_renderRuns.clear();
    m_renderChars.clear();
}

SLineSelection CEditTextBuffer::GetLineSelection(int32_t line) {
    const CEditLine& text = GetLine(line);
    // The line end counts as one more cell, so a selection running over it has a cell to show in,
    // even on an empty line.
    return GetSelectedCells(m_scheme->m_selection, line,
                            text.m_displayWidth + (text.HasLineEnd() ? 1 : 0));
}

// Joins the cell to the last run if both colours match. Only a run's first column is kept, so
// cells must arrive left to right without gaps: equal colours at columns 4 and 5 and another at 6
// give runs of 2 cells and 1 cell.
void CEditTextBuffer::AddRenderCell(int32_t color, bool selected, int32_t column) {
    const uint32_t text = m_scheme->GetColor(color, selected, false, m_renderMarkers);
    const uint32_t back = m_scheme->GetColor(color, selected, true, m_renderMarkers);
    if (!m_renderRuns.empty()) {
        SRenderRun& last = m_renderRuns.back();
        if (last.m_textColor == text && last.m_backColor == back) {
            ++last.m_cells;
            return;
        }
    }
    m_renderRuns.push_back({column, 1, text, back, static_cast<int32_t>(m_renderChars.size())});
}

void CEditTextBuffer::PutCell(std::string_view character, int32_t color, bool selected,
                              int32_t column) {
    // This must come before the character is appended: a new run takes the current size of
    // m_renderChars as its first byte.
    AddRenderCell(color, selected, column);
    AppendDisplayChar(m_renderChars, character);
}

// Takes each byte as one cell, so it suits only text of single-byte characters.
void CEditTextBuffer::PutCells(std::string_view cells, int32_t color, bool selected,
                               int32_t column) {
    for (size_t i = 0; i < cells.size(); ++i)
        PutCell(cells.substr(i, 1), color, selected, column + static_cast<int32_t>(i));
}

void CEditTextBuffer::DrawMargin(int32_t top, int32_t bottom, int32_t line) {
    // The numbers end one cell before the text; that last cell is the gap, with a one-pixel
    // line through its middle.
    const int32_t cw = m_scheme->GetCharWidth();
    const int32_t m = m_scheme->m_marginWidth;
    const int32_t numberRight = (m - 1) * cw;
    int32_t fillRight = numberRight;
    if (line >= 0) {
        char digits[16];
        const auto [end, error] = std::to_chars(digits, digits + sizeof(digits), line + 1);
        const std::string_view number(digits, static_cast<size_t>(end - digits));
        const bool selected = m_scheme->m_selection.CoversLine(line);
        fillRight = std::max(0, numberRight - static_cast<int32_t>(number.size()) * cw);
        m_drawing->DrawRightAlignedText(
            numberRight, top, bottom - top, number,
            m_scheme->GetColor(kLineNumberColor, selected, false, m_renderMarkers),
            m_scheme->GetColor(kLineNumberColor, selected, true, m_renderMarkers));
    }
    // A line of -1 means the area below the text. m_renderMarkers may still hold the markers of a
    // line drawn before, which must not tint it.
    const uint32_t markers = line >= 0 ? m_renderMarkers : 0;
    if (fillRight > 0)
        m_drawing->FillRect(0, top, fillRight, bottom,
                            m_scheme->GetColor(kLineNumberColor, false, true, markers));
    m_drawing->FillRect(numberRight, top, m * cw, bottom, m_scheme->m_marginGap.Get());
    m_drawing->DrawVerticalLine(m * cw - cw / 2 - 1, top, bottom,
                                m_scheme->GetColor(kLineNumberColor, false, false, 0));
}

void CEditTextBuffer::EndLine(int32_t line) {
    const int32_t cw = m_scheme->GetCharWidth();
    const int32_t lineHeight = m_scheme->GetLineHeight();
    const int32_t top = m_renderRow * lineHeight;
    const int32_t bottom = top + lineHeight;
    const int32_t textLeft = std::max(m_scheme->m_marginWidth, 0) * cw;
    if (m_scheme->m_marginWidth > 0)
        DrawMargin(top, bottom, line);
    int32_t x = textLeft;
    for (size_t i = 0; i < m_renderRuns.size(); ++i) {
        const SRenderRun& run = m_renderRuns[i];
        // A run's bytes end where the next run's begin. Bytes and cells are counted apart, since a
        // character of several bytes can fill one cell.
        const int32_t byteEnd = i + 1 < m_renderRuns.size()
                                    ? m_renderRuns[i + 1].m_byteStart
                                    : static_cast<int32_t>(m_renderChars.size());
        x = textLeft + (run.m_startColumn - m_scheme->m_firstVisibleColumn) * cw;
        m_drawing->DrawTextRun(x, top, cw, lineHeight,
                               std::string_view(m_renderChars)
                                   .substr(static_cast<size_t>(run.m_byteStart),
                                           static_cast<size_t>(byteEnd - run.m_byteStart)),
                               run.m_cells, run.m_textColor, run.m_backColor);
        x += run.m_cells * cw;
    }
    // Here x is the right edge of the last run, or the text's left edge if the line has no runs.
    if (x < m_scheme->m_clientRect.m_right)
        m_drawing->FillRect(x, top, m_scheme->m_clientRect.m_right, bottom,
                            m_scheme->m_afterTextBackground.Get());
    ++m_renderRow;
}

void CEditTextBuffer::EndRender() {
    // The rows below the text, which a partial redraw may not have reached.
    const int32_t rowBelowText = std::max(GetLineCount() - m_scheme->m_firstVisibleLine, 0);
    if (rowBelowText < m_scheme->m_visibleRows) {
        const int32_t top = rowBelowText * m_scheme->GetLineHeight();
        const int32_t bottom = m_scheme->m_clientRect.m_bottom;
        const int32_t textLeft = std::max(m_scheme->m_marginWidth, 0) * m_scheme->GetCharWidth();
        if (top < bottom) {
            if (m_scheme->m_marginWidth > 0)
                DrawMargin(top, bottom, -1);
            m_drawing->FillRect(textLeft, top, m_scheme->m_clientRect.m_right, bottom,
                                m_scheme->m_afterTextBackground.Get());
        }
    }
    m_drawing->RestoreState();
}

} // namespace tollaven
