/*
 * Turns pixels, keys, mouse and wheel input into a caret, a selection and a scroll position, and
 * edits the text through the buffer. The selection and scroll position live in the colour scheme
 * object, so painting and editing read the same values. Caret moves end in SetCaret, and accepted
 * edits end in AfterEdit, which tell the host what to redraw. Positions are display columns here
 * and character indexes in the buffer, so steps and edits convert between the two. The layout must
 * be set through SetClientSize before scrolling means anything, since the scroll bounds depend on
 * the visible rows and columns.
 */
#include "viewers/editor/edit_view_model.h"

#include <algorithm>
#include <cmath>

#include "viewers/editor/edit_color_scheme.h"
#include "viewers/editor/edit_text_buffer.h"
#include "viewers/editor/edit_text_chars.h"

namespace tollaven {

namespace {

// Rounds up so that a partly visible row or column counts: 100 pixels at 16 a row give (100 + 15)
// / 16 = 7. A zero divisor, such as a font without a size, gives 0 instead of a division by zero.
int32_t CeilDivide(int32_t value, int32_t divisor) {
    if (divisor <= 0 || value <= 0)
        return 0;
    return (value + divisor - 1) / divisor;
}

// Rounds towards minus infinity, where plain division would round towards zero. With 8-pixel
// cells, x = -1 gives -((1 + 7) / 8) = -1, so a point just left of the window is not taken for
// cell 0.
int32_t FloorDivide(int32_t value, int32_t divisor) {
    if (divisor <= 0)
        return 0;
    return value >= 0 ? value / divisor : -((-value + divisor - 1) / divisor);
}

} // namespace

int32_t GetLineNumberWidth(int32_t lineCount, bool showLineNumbers) {
    if (!showLineNumbers)
        return 0;
    // Starts at 3 and grows by one for each power of ten reached: 9 lines give 3, 250 lines give
    // 5. The cap of 8, reached at 100000 lines, also stops limit long before it could overflow.
    int32_t width = 3;
    for (int32_t limit = 10; width < 8 && lineCount >= limit; limit *= 10)
        ++width;
    return width;
}

CEditViewModel::CEditViewModel(CEditColorScheme& scheme, IEditViewHost& host)
    : m_scheme(scheme), m_host(host) {}

// Says that a buffer is attached and shown, not that it holds anything. A buffer of zero lines
// still passes, so code that needs a line checks GetLineCount as well.
bool CEditViewModel::HasText() const {
    return m_buffer != nullptr && m_textShown;
}

int32_t CEditViewModel::GetLineNumberWidth() const {
    if (m_buffer == nullptr)
        return 0;
    return tollaven::GetLineNumberWidth(m_buffer->GetLineCount(), m_showLineNumbers);
}

// Negative sizes become an empty client area. The rows, columns and margin have to be set before
// ClampScroll, which works out its limits from them. The host is not called from here.
void CEditViewModel::SetClientSize(int32_t width, int32_t height) {
    m_scheme.m_clientRect = {0, 0, std::max(width, 0), std::max(height, 0)};
    m_scheme.m_visibleColumns = CeilDivide(width, m_scheme.GetCharWidth());
    m_scheme.m_visibleRows = CeilDivide(height, m_scheme.GetLineHeight());
    RefreshMargin();
    ClampScroll();
}

int32_t CEditViewModel::GetTextColumns() const {
    // A window narrower than the margin would give zero or less: 4 columns with a margin of 5
    // still yield 1. The scroll and page arithmetic relies on this minimum.
    return std::max(m_scheme.m_visibleColumns - m_scheme.m_marginWidth, 1);
}

// The margin is a stored copy, refreshed on a resize and after an edit. Changing the buffer or
// m_showLineNumbers does not update it by itself, so a caller that does so has to call this, and
// ClampScroll after it as the text columns change too.
void CEditViewModel::RefreshMargin() {
    m_scheme.m_marginWidth = GetLineNumberWidth();
}

void CEditViewModel::ClampScroll() {
    const int32_t lineCount = m_buffer != nullptr ? m_buffer->GetLineCount() : 0;
    const int32_t widest = m_buffer != nullptr ? m_buffer->GetWidestLine() : 0;
    int32_t& line = m_scheme.m_firstVisibleLine;
    int32_t& column = m_scheme.m_firstVisibleColumn;
    line = std::max(std::min(line, lineCount - m_scheme.m_visibleRows + 1), 0);
    // As far as the horizontal bar reaches: the longest line's end and one cell after it.
    column = std::max(std::min(column, widest - GetTextColumns() + 2), 0);
    UpdateAtEnd();
}

void CEditViewModel::UpdateAtEnd() {
    const int32_t lineCount = m_buffer != nullptr ? m_buffer->GetLineCount() : 0;
    const int32_t line = m_scheme.m_firstVisibleLine;
    m_atEnd = line > 0 && line >= lineCount - m_scheme.m_visibleRows;
}

// Takes any values, since ClampScroll brings them into range before the host reads the position
// for its bars.
void CEditViewModel::SetFirstVisible(int32_t line, int32_t column) {
    m_scheme.m_firstVisibleLine = line;
    m_scheme.m_firstVisibleColumn = column;
    ClampScroll();
    m_host.UpdateScrollBars();
    m_host.InvalidateLines(0, -1);
}

namespace {

// A range 0..range with a page, as a bar that can scroll from 0 to range - page + 1.
SScrollBarState MakeBar(bool shown, int32_t range, int32_t page, int32_t position) {
    SScrollBarState bar;
    bar.visible = shown;
    if (!shown)
        return bar;
    bar.page = std::max(page, 1);
    // Never below 0, which std::clamp needs as its upper bound in the position below. A text
    // shorter than the page gives 0 and so a visible but disabled bar.
    bar.maximum = std::max(range - page + 1, 0);
    bar.enabled = bar.maximum > 0;
    bar.position = std::clamp(position, 0, bar.maximum);
    return bar;
}

} // namespace

SScrollBarState CEditViewModel::GetVerticalBar() const {
    return MakeBar(HasText(), HasText() ? m_buffer->GetLineCount() : 0, m_scheme.m_visibleRows,
                   m_scheme.m_firstVisibleLine);
}

SScrollBarState CEditViewModel::GetHorizontalBar() const {
    // The one column added to the widest line makes the bar end where ClampScroll does: a widest
    // line of 100 with 80 text columns gives 101 - 80 + 1 = 22, the same as 100 - 80 + 2.
    return MakeBar(HasText(), HasText() ? m_buffer->GetWidestLine() + 1 : 0, GetTextColumns(),
                   m_scheme.m_firstVisibleColumn);
}

namespace {

// Adds a turn of `steps` (lines or columns, fractional) to what earlier turns left and takes the
// whole steps out. A turn the other way starts afresh.
int32_t TakeWholeSteps(double& pending, double steps) {
    // Keeps the sum far inside the range of int32_t, as converting a larger double would be
    // undefined.
    steps = std::clamp(steps, -1e6, 1e6);
    if (pending * steps < 0)
        pending = 0;
    // Rounded to a millionth, so that three thirds of a line make a whole one despite the
    // binary fractions.
    pending = std::round((pending + steps) * 1e6) / 1e6;
    // Truncation goes towards zero, so the remainder keeps the sign of the turn. Two turns of -1.5
    // lines give -1 with -0.5 left, then -2 with nothing left: three lines in all.
    const double whole = std::trunc(pending);
    pending -= whole;
    return static_cast<int32_t>(whole);
}

} // namespace

bool CEditViewModel::Wheel(double notches, bool sideways) {
    // Infinity and NaN are refused before they reach the remainders, where a NaN would stay and
    // spoil later turns.
    if (!std::isfinite(notches))
        return false;
    const int32_t oldLine = m_scheme.m_firstVisibleLine;
    const int32_t oldColumn = m_scheme.m_firstVisibleColumn;
    // Positive notches move towards the first line or column, hence the negative factors. Each
    // direction keeps its own remainder, so switching between them loses nothing.
    if (sideways)
        m_scheme.m_firstVisibleColumn += TakeWholeSteps(m_wheelColumns, -4 * notches);
    else
        m_scheme.m_firstVisibleLine += TakeWholeSteps(m_wheelLines, -3 * notches);
    ClampScroll();
    // Compared after clamping, so a turn against the end of the text reports false although its
    // steps were used up.
    const bool moved =
        oldLine != m_scheme.m_firstVisibleLine || oldColumn != m_scheme.m_firstVisibleColumn;
    // While a press holds the mouse, the position still changes but the host is not called from
    // here.
    if (!m_mouseCaptured) {
        m_host.UpdateScrollBars();
        m_host.InvalidateLines(0, -1);
    }
    return moved;
}

void CEditViewModel::ScrollLines(int32_t lines) {
    m_scheme.m_firstVisibleLine += lines;
    ClampScroll();
    m_host.UpdateScrollBars();
    m_host.InvalidateLines(0, -1);
}

const SEditSelection& CEditViewModel::GetSelection() const {
    return m_scheme.m_selection;
}

void CEditViewModel::ClampPosition(int32_t& line, int32_t& column) const {
    if (m_buffer == nullptr || m_buffer->GetLineCount() == 0) {
        line = column = 0;
        return;
    }
    const int32_t last = m_buffer->GetLineCount() - 1;
    if (line > last) {
        line = last;
        column = m_buffer->GetLine(last).m_displayWidth;
    }
    line = std::max(line, 0);
    m_buffer->SnapColumn(line, column);
}

void CEditViewModel::InvalidateSelectionLines(const SEditSelection& selection) {
    const SEditSelection ordered = selection.Ordered();
    m_host.InvalidateLines(ordered.m_startLine, ordered.m_endLine);
}

// Moves the caret, which is the selection's end, and with collapse the anchor too; without it the
// anchor stays and the selection grows or shrinks. The position is stored as given, so callers
// must pass one that is valid in the buffer. To select a range, call it twice: first with collapse
// at the anchor, then without at the caret.
void CEditViewModel::SetCaret(int32_t line, int32_t column, bool collapse, bool redraw,
                              bool scroll) {
    const SEditSelection old = m_scheme.m_selection;
    SEditSelection& selection = m_scheme.m_selection;
    selection.m_endLine = line;
    selection.m_endColumn = column;
    if (collapse) {
        selection.m_startLine = line;
        selection.m_startColumn = column;
    }
    bool scrolledLines = false;
    if (scroll) {
        const int32_t textColumns = GetTextColumns();
        int32_t& firstColumn = m_scheme.m_firstVisibleColumn;
        // Keeps one cell free to the right of the caret. With 80 text columns from column 0, a
        // caret at 79 moves the first column to 79 - 80 + 2 = 1.
        if (column + 1 >= firstColumn + textColumns)
            firstColumn = column - textColumns + 2;
        // Must follow the check above: with a single text column that one sets the first column to
        // one past the caret, and this brings it back.
        if (column < firstColumn)
            firstColumn = column;
        int32_t& firstLine = m_scheme.m_firstVisibleLine;
        const int32_t oldFirstLine = firstLine;
        if (line + 1 >= firstLine + m_scheme.m_visibleRows)
            firstLine = line - m_scheme.m_visibleRows + 2;
        if (line < firstLine)
            firstLine = line;
        const int32_t oldFirstColumn = firstColumn;
        ClampScroll();
        scrolledLines = firstLine != oldFirstLine || firstColumn != oldFirstColumn;
    }
    if (!redraw)
        return;
    m_host.UpdateScrollBars();
    if (scrolledLines) {
        m_host.InvalidateLines(0, -1);
    } else {
        // Both the old and the new range are drawn again, as lines that have left the selection
        // must lose their highlight.
        InvalidateSelectionLines(old);
        InvalidateSelectionLines(selection);
    }
}

bool CEditViewModel::StepChar(int32_t& line, int32_t& column, bool forward) const {
    const int32_t index = m_buffer->ColumnToChar(line, column);
    const CEditLine& text = m_buffer->GetLine(line);
    if (forward) {
        // The content length bounds the step, so at the end of a line one step goes to column 0 of
        // the next. Backwards, index 0 goes to the end of the line above. When there is no such
        // line, both arguments stay unchanged.
        if (index < text.GetContentLength()) {
            column = m_buffer->CharToColumn(line, m_buffer->GetNextCharIndex(line, index));
            return true;
        }
        if (line + 1 >= m_buffer->GetLineCount())
            return false;
        ++line;
        column = 0;
        return true;
    }
    if (index > 0) {
        column = m_buffer->CharToColumn(line, m_buffer->GetPreviousCharIndex(line, index));
        return true;
    }
    if (line == 0)
        return false;
    --line;
    column = m_buffer->GetLine(line).m_displayWidth;
    return true;
}

bool CEditViewModel::StepWord(int32_t& line, int32_t& column, bool forward) const {
    // The buffer writes to local copies, so line and column keep their values when there is no
    // word to move to.
    int32_t newLine = line;
    int32_t newIndex = 0;
    if (!m_buffer->MoveByWord(line, m_buffer->ColumnToChar(line, column), newLine, newIndex,
                              forward))
        return false;
    line = newLine;
    column = m_buffer->CharToColumn(newLine, newIndex);
    return true;
}

// Either moves sideways by characters or, with columns at 0, vertically by lines. The target line
// is clamped, so a page down near the end lands on the last line instead of failing.
void CEditViewModel::MoveCaret(int32_t lines, int32_t columns, bool collapse) {
    if (m_buffer == nullptr || m_buffer->GetLineCount() == 0)
        return;
    const SEditSelection& selection = m_scheme.m_selection;
    const int32_t caretLine = selection.m_endLine;
    const int32_t caretColumn = selection.m_endColumn;
    int32_t line = std::clamp(caretLine + lines, 0, m_buffer->GetLineCount() - 1);
    int32_t column = 0;
    if (columns != 0) {
        int32_t index = m_buffer->ColumnToChar(line, caretColumn);
        for (int32_t step = 0; step < std::abs(columns); ++step) {
            index = columns > 0 ? m_buffer->GetNextCharIndex(line, index)
                                : m_buffer->GetPreviousCharIndex(line, index);
        }
        column = m_buffer->CharToColumn(line, index);
        // The caret did not move, so it is at an end of its line. Only a step of exactly one
        // crosses to the neighbouring line; a longer move stops at the line's end.
        if (line == caretLine && column == caretColumn) {
            int32_t wrappedLine = line;
            int32_t wrappedColumn = column;
            if ((columns == 1 || columns == -1) &&
                StepChar(wrappedLine, wrappedColumn, columns > 0)) {
                line = wrappedLine;
                column = wrappedColumn;
            }
        }
        m_preferredColumn = column;
    } else {
        // A caret placed since the last vertical move starts a new preferred column.
        if (caretLine != m_verticalLine || caretColumn != m_verticalColumn)
            m_preferredColumn = caretColumn;
        // The wanted column outlives short lines. If a caret at column 40 passes a line where it
        // is snapped to 10, the preferred column stays 40 and the next long enough line puts it
        // back there.
        column = m_preferredColumn;
        m_buffer->SnapColumn(line, column);
        // Remembered after the snap, because the next vertical move compares it with the caret
        // actually stored.
        m_verticalLine = line;
        m_verticalColumn = column;
    }
    SetCaret(line, column, collapse, true, true);
}

void CEditViewModel::SetSelection(const SEditSelection& record, bool redraw) {
    int32_t fromLine = record.m_endLine;
    int32_t fromColumn = record.m_endColumn;
    int32_t toLine = record.m_startLine;
    int32_t toColumn = record.m_startColumn;
    ClampPosition(fromLine, fromColumn);
    ClampPosition(toLine, toColumn);
    SetCaret(fromLine, fromColumn, true, false, false);
    SetCaret(toLine, toColumn, false, redraw, false);
    m_preferredColumn = toColumn;
    // The first SetCaret replaced the old selection without redrawing it, so the whole view is
    // drawn again to clear the old highlight.
    if (redraw)
        m_host.InvalidateLines(0, -1);
}

// Offsets count through the whole text. They are clamped to its length and swapped if reversed, so
// the caret always ends at the higher one and is scrolled into view.
void CEditViewModel::SelectOffsets(int32_t start, int32_t end, bool redraw) {
    if (m_buffer == nullptr)
        return;
    const int32_t total = m_buffer->GetTotalLength();
    start = std::clamp(start, 0, total);
    end = std::clamp(end, 0, total);
    if (start > end)
        std::swap(start, end);
    int32_t startLine = 0;
    int32_t startIndex = 0;
    int32_t endLine = 0;
    int32_t endIndex = 0;
    m_buffer->OffsetToPosition(start, startLine, startIndex);
    m_buffer->OffsetToPosition(end, endLine, endIndex);
    SetCaret(startLine, m_buffer->CharToColumn(startLine, startIndex), true, false, false);
    const int32_t endColumn = m_buffer->CharToColumn(endLine, endIndex);
    SetCaret(endLine, endColumn, false, redraw, true);
    m_preferredColumn = endColumn;
}

bool CEditViewModel::GetCaretPoint(int32_t& x, int32_t& y) const {
    const SEditSelection& selection = m_scheme.m_selection;
    const int32_t margin = m_scheme.m_marginWidth;
    // With a margin of 5, a first column of 2 and 8-pixel cells, a caret at column 12 is at (5 +
    // 12 - 2) * 8 = 120. Both coordinates are written even when the result is false.
    x = (margin + selection.m_endColumn - m_scheme.m_firstVisibleColumn) * m_scheme.GetCharWidth();
    y = (selection.m_endLine - m_scheme.m_firstVisibleLine) * m_scheme.GetLineHeight();
    const SEditRect& client = m_scheme.m_clientRect;
    // A caret scrolled off to the left would fall on the line numbers, so x is compared with the
    // margin's edge and not with 0.
    return x >= margin * m_scheme.GetCharWidth() && x < client.m_right && y >= 0 &&
           y < client.m_bottom;
}

// True means the key is used up, even if it changed nothing, such as Backspace at the start of the
// text. Modifiers are matched exactly where a combination with Alt or Shift must go on to the
// window.
bool CEditViewModel::HandleKey(EEditKey key, uint32_t modifiers) {
    if (!HasText())
        return false;
    const bool shift = (modifiers & kEditShift) != 0;
    const bool ctrl = (modifiers & kEditCtrl) != 0;
    const bool alt = (modifiers & kEditAlt) != 0;
    const bool plain = modifiers == 0;
    const bool ctrlAlone = modifiers == kEditCtrl;
    const SEditSelection& selection = m_scheme.m_selection;
    const int32_t lastLine = m_buffer->GetLineCount() - 1;
    switch (key) {
    case kEditKeyBackspace:
    case kEditKeyDelete:
        if (!IsEditable() || !(plain || ctrlAlone))
            return false;
        if (key == kEditKeyBackspace)
            Backspace(ctrlAlone);
        else
            Delete(ctrlAlone);
        return true;
    case kEditKeyTab:
    case kEditKeyEnter:
        if (!IsEditable() || !plain)
            return false;
        ReplaceSelection(key == kEditKeyTab ? "\t" : "\r\n");
        return true;
    case kEditKeyPageUp:
    case kEditKeyPageDown:
        if (!ctrl && !alt) {
            // One row less than the window, so that a line of the old page stays in view: 20 rows
            // move by 19.
            const int32_t page = std::max(m_scheme.m_visibleRows - 1, 1);
            MoveCaret(key == kEditKeyPageUp ? -page : page, 0, !shift);
        }
        return true;
    case kEditKeyHome:
    case kEditKeyEnd: {
        if (lastLine < 0)
            return true;
        const bool home = key == kEditKeyHome;
        const int32_t line = ctrl ? (home ? 0 : lastLine) : selection.m_endLine;
        const int32_t column = home ? 0 : m_buffer->GetLine(line).m_displayWidth;
        SetCaret(line, column, !shift, true, true);
        // Set here because Home or End may leave the caret exactly where the last vertical move
        // put it. MoveCaret would then see no new placement and go on using the old preferred
        // column.
        m_preferredColumn = column;
        return true;
    }
    case kEditKeyLeft:
    case kEditKeyRight: {
        if (alt)
            return true;
        const bool forward = key == kEditKeyRight;
        if (ctrl) {
            int32_t line = selection.m_endLine;
            int32_t column = selection.m_endColumn;
            // The result can be ignored: without a further word the position stays, and SetCaret
            // still drops the selection when Shift is up.
            StepWord(line, column, forward);
            SetCaret(line, column, !shift, true, true);
            m_preferredColumn = column;
        } else if (!shift && !selection.IsEmpty()) {
            const SEditSelection ordered = selection.Ordered();
            // Without Shift, an arrow first closes the selection at its edge on that side, without
            // moving a character further.
            const int32_t line = forward ? ordered.m_endLine : ordered.m_startLine;
            const int32_t column = forward ? ordered.m_endColumn : ordered.m_startColumn;
            SetCaret(line, column, true, true, true);
            m_preferredColumn = column;
        } else {
            MoveCaret(0, forward ? 1 : -1, !shift);
        }
        return true;
    }
    case kEditKeyUp:
    case kEditKeyDown:
        if (key == kEditKeyDown && alt && !ctrl)
            return false;
        if (ctrl) {
            if (!m_mouseCaptured)
                ScrollLines(key == kEditKeyUp ? -1 : 1);
        } else {
            MoveCaret(key == kEditKeyUp ? -1 : 1, 0, !shift);
        }
        return true;
    case kEditKeyInsert:
        // With nothing selected the key goes on to the window, unlike Ctrl+C below, which is used
        // up either way.
        if (ctrlAlone && !selection.IsEmpty()) {
            Copy();
            return true;
        }
        if (modifiers == kEditShift && IsEditable()) {
            Paste();
            return true;
        }
        return false;
    case kEditKeyA:
    case kEditKeyC:
    case kEditKeyV:
    case kEditKeyX:
    case kEditKeyY:
    case kEditKeyZ:
        if (!ctrlAlone)
            return false;
        // The commands check for themselves whether they are possible, so a read-only text still
        // takes Ctrl+V and does nothing.
        switch (key) {
        case kEditKeyA:
            SelectAll();
            break;
        case kEditKeyC:
            Copy();
            break;
        case kEditKeyV:
            Paste();
            break;
        case kEditKeyX:
            Cut();
            break;
        case kEditKeyY:
            Redo();
            break;
        default:
            Undo();
            break;
        }
        return true;
    case kEditKeyU:
        if (!IsEditable() || !ctrl || alt)
            return false;
        ChangeCase(shift);
        return true;
    case kEditKeyOther:
        break;
    }
    return false;
}

bool CEditViewModel::TypeText(std::string_view text) {
    if (!IsEditable())
        return false;
    std::string typed;
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        // Bytes of 128 and above are parts of multi-byte UTF-8 characters and have to be kept. Tab
        // and Enter are dropped here, since HandleKey inserts them. If nothing remains, the
        // selection is left alone.
        if ((byte >= 32 && byte != 127) || byte >= 128)
            typed += c;
    }
    if (typed.empty())
        return false;
    ReplaceSelection(typed);
    return true;
}

bool CEditViewModel::CanCopy() const {
    return HasText() && !m_scheme.m_selection.IsEmpty();
}

bool CEditViewModel::CanCut() const {
    return IsEditable() && !m_scheme.m_selection.IsEmpty();
}

bool CEditViewModel::CanPaste() const {
    return IsEditable() && m_clipboard != nullptr && m_clipboard->IsTextAvailable();
}

bool CEditViewModel::CanSelectAll() const {
    if (!HasText() || m_buffer->GetLineCount() == 0)
        return false;
    const int32_t last = m_buffer->GetLineCount() - 1;
    const SEditSelection all{0, last, 0, m_buffer->GetLine(last).m_displayWidth};
    // Ordered, so a selection made backwards over the whole text counts as everything too. A
    // single empty line is always fully selected, which makes the result false.
    const SEditSelection ordered = m_scheme.m_selection.Ordered();
    return !(ordered.m_startLine == 0 && ordered.m_startColumn == 0 &&
             ordered.m_endLine == all.m_endLine && ordered.m_endColumn == all.m_endColumn);
}

bool CEditViewModel::CanUndo() const {
    return IsEditable() && m_buffer->CanUndo();
}

bool CEditViewModel::CanRedo() const {
    return IsEditable() && m_buffer->CanRedo();
}

void CEditViewModel::Copy() {
    if (!CanCopy() || m_clipboard == nullptr)
        return;
    std::string text;
    m_buffer->GetText(m_scheme.m_selection, nullptr, nullptr, &text);
    m_clipboard->SetText(text);
}

void CEditViewModel::Cut() {
    if (!CanCut() || m_clipboard == nullptr)
        return;
    std::string text;
    // The text must be read before ReplaceSelection removes it from the buffer.
    m_buffer->GetText(m_scheme.m_selection, nullptr, nullptr, &text);
    ReplaceSelection({});
    m_clipboard->SetText(text);
}

void CEditViewModel::Paste() {
    std::string text;
    // CanPaste comes first because it also checks the clipboard pointer. Empty text stops here, as
    // replacing the selection with it would delete the selection.
    if (!CanPaste() || !m_clipboard->GetText(text) || text.empty())
        return;
    ReplaceSelection(text);
}

void CEditViewModel::SelectAll() {
    if (!CanSelectAll())
        return;
    const int32_t last = m_buffer->GetLineCount() - 1;
    SetCaret(0, 0, true, false, false);
    SetCaret(last, m_buffer->GetLine(last).m_displayWidth, false, false, false);
    m_host.InvalidateLines(0, -1);
}

void CEditViewModel::Undo() {
    if (!CanUndo())
        return;
    const int32_t linesBefore = m_buffer->GetLineCount();
    m_buffer->Undo(m_scheme.m_selection);
    // The changed lines are not known here, so kEditRecolor is passed instead of kEditDone and
    // AfterEdit redraws the whole view; the first line of 0 then plays no part.
    AfterEdit(kEditRecolor, linesBefore, 0, true);
}

void CEditViewModel::Redo() {
    if (!CanRedo())
        return;
    const int32_t linesBefore = m_buffer->GetLineCount();
    m_buffer->Redo(m_scheme.m_selection);
    AfterEdit(kEditRecolor, linesBefore, 0, true);
}

void CEditViewModel::DeleteTo(int32_t line, int32_t column, bool forward) {
    SEditSelection& selection = m_scheme.m_selection;
    if (selection.IsEmpty()) {
        const int32_t caretLine = selection.m_endLine;
        const int32_t caretColumn = selection.m_endColumn;
        if (line == caretLine && column == caretColumn)
            return;
        selection = forward ? SEditSelection{caretLine, line, caretColumn, column}
                            : SEditSelection{line, caretLine, column, caretColumn};
    }
    const int32_t linesBefore = m_buffer->GetLineCount();
    // Taken before the buffer changes the selection, as the redraw in AfterEdit starts from this
    // line.
    const int32_t firstLine = selection.Ordered().m_startLine;
    const int32_t result = m_buffer->ReplaceSelection(selection, {});
    if (result != kEditRefused)
        AfterEdit(result, linesBefore, firstLine, false);
}

void CEditViewModel::Backspace(bool word) {
    DeleteBeside(false, word);
}

void CEditViewModel::Delete(bool word) {
    DeleteBeside(true, word);
}

void CEditViewModel::DeleteBeside(bool forward, bool word) {
    if (!IsEditable())
        return;
    int32_t line = m_scheme.m_selection.m_endLine;
    int32_t column = m_scheme.m_selection.m_endColumn;
    ClampPosition(line, column);
    // The step is needed only without a selection, since DeleteTo ignores the target otherwise.
    if (m_scheme.m_selection.IsEmpty())
        word ? StepWord(line, column, forward) : StepChar(line, column, forward);
    DeleteTo(line, column, forward);
}

void CEditViewModel::ChangeCase(bool upper) {
    if (!IsEditable() || m_scheme.m_selection.IsEmpty())
        return;
    int32_t start = 0;
    int32_t end = 0;
    std::string text;
    m_buffer->GetText(m_scheme.m_selection, &start, &end, &text);
    // The bytes after the selection, which a stray byte's other case could join.
    int32_t line = 0;
    int32_t index = 0;
    m_buffer->OffsetToPosition(end, line, index);
    const std::string_view rest = m_buffer->GetLine(line).GetContent();
    // The index is limited to the content's size because substr throws when it starts past the
    // end.
    text = ChangeTextCase(text, rest.substr(std::min<size_t>(size_t(index), rest.size())), upper);
    ReplaceSelection(text);
    // AfterEdit has collapsed the selection, so it is set again by offset. The end comes from the
    // new text's size, as changing case can change the number of bytes.
    SelectOffsets(start, start + static_cast<int32_t>(text.size()), true);
}

void CEditViewModel::ReplaceSelection(std::string_view text) {
    if (m_buffer == nullptr)
        return;
    const int32_t linesBefore = m_buffer->GetLineCount();
    const int32_t firstLine = m_scheme.m_selection.Ordered().m_startLine;
    const int32_t result = m_buffer->ReplaceSelection(m_scheme.m_selection, text);
    // A refused edit changes nothing in the view, and the host gets no call.
    if (result != kEditRefused)
        AfterEdit(result, linesBefore, firstLine, true);
}

void CEditViewModel::AfterEdit(int32_t result, int32_t linesBefore, int32_t firstLine,
                               bool recolour) {
    // Comes first because scrolling to the caret uses the text columns left by the margin. Going
    // from 99 to 100 lines widens the margin from 4 to 5.
    RefreshMargin();
    const SEditSelection& selection = m_scheme.m_selection;
    SetCaret(selection.m_endLine, selection.m_endColumn, true, false, true);
    m_preferredColumn = selection.m_endColumn;
    ClampScroll();
    m_host.UpdateScrollBars();
    // Only an edit that keeps the line count can be drawn again locally. A different count moves
    // the lines below and may change the margin's width.
    if (result == kEditDone && m_buffer->GetLineCount() == linesBefore)
        m_host.InvalidateLines(firstLine, firstLine + 1);
    else
        m_host.InvalidateLines(0, -1);
    if (recolour)
        m_host.ScheduleRecolour();
    // Called last, so the host finds the caret, margin and scroll position already up to date.
    m_host.OnTextChanged();
}

// The cell is not clamped and can lie outside the text on any side; callers bring it into range
// with ClampPosition or a clamp of their own.
void CEditViewModel::CellAt(int32_t x, int32_t y, int32_t& line, int32_t& column) const {
    column = FloorDivide(x, m_scheme.GetCharWidth()) + m_scheme.m_firstVisibleColumn -
             m_scheme.m_marginWidth;
    line = FloorDivide(y, m_scheme.GetLineHeight()) + m_scheme.m_firstVisibleLine;
}

bool CEditViewModel::IsInMargin(int32_t x) const {
    // Compared in pixels because the column alone cannot tell: with a margin of 5 and a first
    // column of 10, cell 3 in the margin gives column 3 + 10 - 5 = 8.
    return x < m_scheme.m_marginWidth * m_scheme.GetCharWidth();
}

bool CEditViewModel::WordAt(int32_t line, int32_t column, int32_t& start, int32_t& end) const {
    int32_t index = m_buffer->ColumnToChar(line, column);
    int32_t endIndex = 0;
    // On failure start and end are untouched, so callers preset both to the column and get an
    // empty range there.
    if (!m_buffer->GetWordAt(line, index, endIndex, nullptr))
        return false;
    start = m_buffer->CharToColumn(line, index);
    end = m_buffer->CharToColumn(line, endIndex);
    return true;
}

void CEditViewModel::SelectWordAt(int32_t line, int32_t column) {
    ClampPosition(line, column);
    int32_t start = column;
    int32_t end = column;
    WordAt(line, column, start, end);
    // Saved before the first SetCaret, because the second one sees only the collapsed selection
    // and would not redraw the lines selected earlier.
    const SEditSelection old = m_scheme.m_selection;
    SetCaret(line, start, true, false, false);
    SetCaret(line, end, false, true, true);
    InvalidateSelectionLines(old);
    m_preferredColumn = end;
}

void CEditViewModel::SelectLines(int32_t anchorLine, int32_t caretLine) {
    // The start of a line, or the end of the text for a line past it.
    const auto lineStart = [this](int32_t line, int32_t& column) {
        const int32_t last = m_buffer->GetLineCount() - 1;
        column = 0;
        if (line > last) {
            column = m_buffer->GetLine(last).m_displayWidth;
            return last;
        }
        return std::max(line, 0);
    };
    int32_t anchorColumn = 0;
    int32_t caretColumn = 0;
    anchorLine = lineStart(anchorLine, anchorColumn);
    caretLine = lineStart(caretLine, caretColumn);
    const SEditSelection old = m_scheme.m_selection;
    SetCaret(anchorLine, anchorColumn, true, false, false);
    SetCaret(caretLine, caretColumn, false, true, true);
    InvalidateSelectionLines(old);
}

void CEditViewModel::ExtendByWords(int32_t line, int32_t column) {
    ClampPosition(line, column);
    int32_t pressLine = m_pressLine;
    int32_t pressColumn = m_pressColumn;
    ClampPosition(pressLine, pressColumn);
    int32_t pressStart = pressColumn;
    int32_t pressEnd = pressColumn;
    WordAt(pressLine, pressColumn, pressStart, pressEnd);
    int32_t start = column;
    int32_t end = column;
    WordAt(line, column, start, end);
    // Decides which edge of the pressed word is the anchor, so that the word stays selected
    // whichever way the drag goes. With the press on columns 10 to 15, dragging to a word at 20 to
    // 25 selects 10 to 25, and dragging back to one at 2 to 6 selects from 15 to 2.
    const bool after = line > pressLine || (line == pressLine && start >= pressStart);
    const SEditSelection old = m_scheme.m_selection;
    SetCaret(pressLine, after ? pressStart : pressEnd, true, false, false);
    SetCaret(line, after ? end : start, false, true, true);
    InvalidateSelectionLines(old);
}

void CEditViewModel::MousePress(int32_t x, int32_t y, uint32_t modifiers) {
    if (!HasText() || m_buffer->GetLineCount() == 0)
        return;
    const bool shift = (modifiers & kEditShift) != 0;
    const bool ctrl = (modifiers & kEditCtrl) != 0;
    CellAt(x, y, m_pressLine, m_pressColumn);
    // IsInMargin is also true for a negative x when there is no margin, hence the check of the
    // width.
    m_pressInMargin = m_scheme.m_marginWidth > 0 && IsInMargin(x);
    m_mouseCaptured = true;
    int32_t line = m_pressLine;
    int32_t column = m_pressColumn;
    if (m_pressInMargin) {
        line = std::clamp(line, 0, m_buffer->GetLineCount() - 1);
        if (ctrl) {
            SelectAll();
        } else if (!shift) {
            m_marginAnchorLine = line;
            // The caret goes to the start of the next line, so the selection takes in the line's
            // end as well.
            SelectLines(line, line + 1);
        } else {
            SetCaret(line, 0, false, true, true);
        }
        return;
    }
    if (ctrl) {
        SelectWordAt(line, column);
        return;
    }
    ClampPosition(line, column);
    // With Shift the anchor stays, and the press extends the existing selection.
    SetCaret(line, column, !shift, true, true);
    m_preferredColumn = column;
}

void CEditViewModel::MouseMove(int32_t x, int32_t y, uint32_t modifiers) {
    if (!m_mouseCaptured || !HasText() || m_buffer->GetLineCount() == 0)
        return;
    const bool shift = (modifiers & kEditShift) != 0;
    const bool ctrl = (modifiers & kEditCtrl) != 0;
    int32_t line = 0;
    int32_t column = 0;
    CellAt(x, y, line, column);
    // Where the press began decides the mode: a drag from the margin goes on selecting whole lines
    // even over the text.
    if (m_pressInMargin) {
        if (ctrl)
            return;
        line = std::max(line, 0);
        if (line < m_marginAnchorLine)
            SelectLines(m_marginAnchorLine + 1, line);
        else
            SelectLines(m_marginAnchorLine, line + 1);
        return;
    }
    if (ctrl && shift) {
        SelectWordAt(line, column);
    } else if (ctrl) {
        ExtendByWords(line, column);
    } else {
        ClampPosition(line, column);
        SetCaret(line, column, false, true, true);
        m_preferredColumn = column;
    }
}

void CEditViewModel::MouseRelease() {
    // From now on MouseMove is ignored, and the wheel and Ctrl+Up/Down reach the host again.
    m_mouseCaptured = false;
}

void CEditViewModel::MouseDoubleClick(int32_t x, int32_t y) {
    if (!HasText() || m_buffer->GetLineCount() == 0 || IsInMargin(x))
        return;
    int32_t line = 0;
    int32_t column = 0;
    CellAt(x, y, line, column);
    SelectWordAt(line, column);
}

} // namespace tollaven
