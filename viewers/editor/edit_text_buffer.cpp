// The buffer's lines and its one edit primitive with undo and redo.
#include "viewers/editor/edit_text_buffer.h"

#include <algorithm>
#include <cassert>

#include "platform/kernel/clock.h"
#include "viewers/editor/edit_text_chars.h"
#include "viewers/editor/syntax_rules.h"

namespace tollaven {
namespace {

// The length of a line break starting at `text[i]` (CR LF, CR or LF), or 0.
int32_t LineBreakLength(std::string_view text, size_t i) {
    if (text[i] == '\n')
        return 1;
    if (text[i] != '\r')
        return 0;
    // A CR as the last byte counts as a break of its own; the size test comes first so that
    // nothing is read past the end.
    return i + 1 < text.size() && text[i + 1] == '\n' ? 2 : 1;
}

// The text as an insertion puts it in: its first line break as written, later ones CR LF,
// as typed line breaks are.
std::string WithTypedBreaks(std::string_view text) {
    // "a\nb\nc" comes out as "a\nb\r\nc": the first LF stays and the second becomes CR LF.
    std::string out;
    out.reserve(text.size());
    bool first = true;
    for (size_t i = 0; i < text.size(); ++i) {
        const int32_t breakLength = LineBreakLength(text, i);
        if (breakLength == 0) {
            out += text[i];
            continue;
        }
        if (first)
            out.append(text.substr(i, static_cast<size_t>(breakLength)));
        else
            out += "\r\n";
        first = false;
        // The loop's own step passes one byte of the break, so only CR LF needs one more here.
        i += static_cast<size_t>(breakLength - 1);
    }
    return out;
}

// A line ended by CR LF has LF as its last byte and does not match. A match matters when the next
// line starts with LF, because the two bytes are then a single break.
bool EndsWithLoneCr(const CEditLine& line) {
    return !line.m_text.empty() && line.m_text.back() == '\r';
}

// Splits text into lines at its line breaks (CR LF, CR or LF). Text that ends the buffer
// keeps what follows its last break as the last line, even when that is empty.
std::vector<std::unique_ptr<CEditLine>> SplitLines(std::string_view text, bool endsText) {
    // "a\nb" gives "a\n" and "b". "a\n" gives one line in the middle of the buffer but two at its
    // end, the second empty, which keeps the rule that the last line has no line end.
    std::vector<std::unique_ptr<CEditLine>> lines;
    size_t start = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        const int32_t breakLength = LineBreakLength(text, i);
        if (breakLength == 0)
            continue;
        // The index goes past the break so that the line keeps its break bytes; the decrement
        // below makes up for the loop's increment.
        i += static_cast<size_t>(breakLength);
        lines.push_back(std::make_unique<CEditLine>());
        lines.back()->m_text.assign(text.substr(start, i - start));
        start = i;
        --i;
    }
    if (endsText || start < text.size()) {
        lines.push_back(std::make_unique<CEditLine>());
        lines.back()->m_text.assign(text.substr(start));
    }
    return lines;
}

// Exactly one character, and no line break: what typing gives.
bool IsSingleTypedChar(std::string_view text) {
    // A character of several bytes still counts as one, since its length is compared with the
    // whole text.
    return !text.empty() && !IsLineBreakChar(text[0]) &&
           GetCharLength(text, 0) == static_cast<int32_t>(text.size());
}

} // namespace

// Takes off at most two trailing break bytes, so "ab\r\n" gives 2 and "\n" gives 0. This is exact
// only because a line never holds a break inside its content.
int32_t CEditLine::GetContentLength() const {
    size_t length = m_text.size();
    if (length > 0 && IsLineBreakChar(m_text[length - 1]))
        --length;
    if (length > 0 && IsLineBreakChar(m_text[length - 1]))
        --length;
    return static_cast<int32_t>(length);
}

// Even an empty text has one line, which the other methods count on. Taking the saved stamp from
// the current one makes a new buffer unmodified.
CEditTextBuffer::CEditTextBuffer(int32_t maxLength) : m_maxLength(std::max(0, maxLength)) {
    m_lines.push_back(std::make_unique<CEditLine>());
    RaiseChangeStamp();
    m_savedChangeStamp = m_changeStamp;
}

CEditTextBuffer::~CEditTextBuffer() {
    if (m_ownsRules)
        delete m_rules;
}

void CEditTextBuffer::SetSyntaxRules(ISyntaxRules* rules, bool owns) {
    // Passing the rules already in use changes only who owns them; deleting them here would leave
    // m_rules dangling.
    if (m_ownsRules && m_rules != rules)
        delete m_rules;
    m_rules = rules;
    m_ownsRules = owns;
}

void CEditTextBuffer::SetTabWidth(int32_t width) {
    if (width < 1)
        width = 4;
    // Widths below 1 have become 4 and larger ones stop at 100, so MeasureLine never divides by
    // zero. A changed width alters each line that has tabs, hence the full measurement below.
    width = std::min(width, 100);
    if (width == m_tabWidth)
        return;
    m_tabWidth = width;
    for (auto& line : m_lines)
        MeasureLine(*line);
    RecomputeExtremes();
    AssertInvariants();
}

// The history is dropped when switching either way: its offsets fit only the text they were
// recorded on, and edits made with undo off are not recorded.
void CEditTextBuffer::EnableUndo(bool enable) {
    m_undoEnabled = enable;
    ClearUndo();
}

void CEditTextBuffer::ClearUndo() {
    m_actions.clear();
    m_actionPosition = 0;
    if (m_savedActionPosition > 0)
        m_savedActionPosition = -1;
}

int32_t CEditTextBuffer::SetSavePoint() {
    m_savedActionPosition = m_actionPosition;
    m_savedChangeStamp = m_changeStamp;
    return m_actionPosition;
}

// With undo on, stepping back to the saved position reads as unmodified again. With undo off only
// the stamp can tell, and it does not return to an earlier value when text is restored by hand.
bool CEditTextBuffer::IsModified() const {
    if (m_undoEnabled)
        return m_actionPosition != m_savedActionPosition;
    return m_changeStamp != m_savedChangeStamp;
}

void CEditTextBuffer::RaiseChangeStamp() {
    // Stamps strictly increase even within one millisecond; 0 stays free to mean "never".
    const uint32_t tick = GetTickCount32();
    // The signed difference stays right when the 32-bit tick wraps: from stamp 0xFFFFFFF0 to tick
    // 5 it is 21, so the tick is taken. When the tick has not moved on, as with both at 1000, the
    // stamp becomes 1001.
    uint32_t stamp = static_cast<int32_t>(tick - m_changeStamp) > 0 ? tick : m_changeStamp + 1;
    if (stamp == 0)
        stamp = 1;
    m_changeStamp = stamp;
}

void CEditTextBuffer::MeasureLine(CEditLine& line) const {
    const std::string_view content = line.GetContent();
    const int32_t length = static_cast<int32_t>(content.size());
    int32_t tabs = 0;
    int32_t column = 0;
    for (int32_t i = 0; i < length;) {
        const uint8_t byte = static_cast<uint8_t>(content[static_cast<size_t>(i)]);
        if (byte == '\t') {
            ++tabs;
            // A tab goes to the next multiple of the width: with width 4, "ab\tc" passes columns 2
            // and 4 and ends 5 wide.
            column = column - column % m_tabWidth + m_tabWidth;
            ++i;
        } else {
            ++column;
            // Each character is one column whatever its byte count; bytes below 0x80 skip the
            // call.
            i += byte < 0x80 ? 1 : GetCharLength(content, i);
        }
    }
    line.m_tabCount = tabs;
    line.m_displayWidth = column;
}

// Walks over all lines, so edits ask for it only when a line that held a maximum has shrunk or
// gone.
void CEditTextBuffer::RecomputeExtremes() {
    int32_t longest = 0;
    int32_t widest = 0;
    for (const auto& line : m_lines) {
        longest = std::max(longest, line->GetLength());
        widest = std::max(widest, line->m_displayWidth);
    }
    m_longestLine = longest;
    m_widestLine = widest;
}

// The leaving line may have been the only one at the maximum. The flag puts off the search, so an
// edit that removes many lines searches once, in UpdateExtremes.
void CEditTextBuffer::NoteLineLeaving(const CEditLine& line) {
    if (line.GetLength() == m_longestLine || line.m_displayWidth == m_widestLine)
        m_extremesStale = true;
}

// An arriving line can only raise the maxima, so no search is needed here.
void CEditTextBuffer::NoteLineArriving(const CEditLine& line) {
    m_longestLine = std::max(m_longestLine, line.GetLength());
    m_widestLine = std::max(m_widestLine, line.m_displayWidth);
}

void CEditTextBuffer::UpdateExtremes() {
    if (m_extremesStale)
        RecomputeExtremes();
    m_extremesStale = false;
}

void CEditTextBuffer::DeleteChars(CEditLine& line, int32_t from, int32_t to) {
    from = std::max(from, 0);
    // An end beyond the content takes the whole line end, so a CR LF is not cut in half.
    if (to > line.GetContentLength())
        to = line.GetLength();
    if (from >= to)
        return;
    line.m_text.erase(static_cast<size_t>(from), static_cast<size_t>(to - from));
    m_totalLength -= to - from;
    // Spans wholly inside the removed range go, spans reaching into it are cut, later ones move.
    const int32_t removed = to - from;
    std::vector<SColorSpan> kept;
    kept.reserve(line.m_spans.size());
    for (SColorSpan span : line.m_spans) {
        const int32_t start = span.m_start;
        const int32_t end = span.m_start + span.m_length;
        // Removing bytes 3 and 4 turns a span over 1 to 4 (end exclusive) into 1 to 3, and one
        // over 4 to 8 into 3 to 6. A span left without length is dropped.
        const int32_t newStart = start < from ? start : std::max(from, start - removed);
        const int32_t newEnd = end <= from ? end : std::max(from, end - removed);
        if (newEnd > newStart)
            kept.push_back({newStart, newEnd - newStart, span.m_color});
    }
    line.m_spans.swap(kept);
    MeasureLine(line);
}

void CEditTextBuffer::InsertChars(CEditLine& line, int32_t position, std::string_view chars) {
    // The clamp keeps inserted text in front of the line end. The characters must hold no break,
    // since this method does not split lines.
    position = std::clamp(position, 0, line.GetContentLength());
    line.m_text.insert(static_cast<size_t>(position), chars);
    const int32_t added = static_cast<int32_t>(chars.size());
    m_totalLength += added;
    for (SColorSpan& span : line.m_spans) {
        // With one byte inserted at 4, a span over 4 to 6 moves to 5 to 7, one over 2 to 6 grows
        // to 2 to 7, and one over 2 to 4 stays.
        if (span.m_start >= position)
            span.m_start += added;
        else if (span.m_start + span.m_length > position)
            span.m_length += added;
    }
    MeasureLine(line);
}

// An index outside the line counts as no structure character, so callers may ask one place before
// or after it. The rules must not be null here.
bool CEditTextBuffer::IsStructureCharAt(const CEditLine& line, int32_t index) const {
    return index >= 0 && index < line.GetLength() &&
           m_rules->IsStructureChar(line.m_text[static_cast<size_t>(index)]);
}

void CEditTextBuffer::NormalizeRangeEnd(int32_t line, int32_t& endLine, int32_t& endIndex) const {
    // An end beyond a line's text that is not the last takes the line end with it: the range
    // then ends at the start of the next line, so that no line but the last is left without
    // a line end.
    const int32_t last = GetLineCount() - 1;
    endLine = std::clamp(endLine, line, last);
    const CEditLine& end = GetLine(endLine);
    if (endIndex > end.GetContentLength() && endLine < last) {
        ++endLine;
        endIndex = 0;
    } else {
        endIndex = std::clamp(endIndex, 0, end.GetContentLength());
    }
}

void CEditTextBuffer::GetBytePosition(int32_t offset, int32_t& line, int32_t& index) const {
    const int32_t last = GetLineCount() - 1;
    for (line = 0; line < last && offset >= GetLine(line).GetLength(); ++line)
        offset -= GetLine(line).GetLength();
    index = std::min(offset, GetLine(line).GetLength());
}

bool CEditTextBuffer::NeedsRecolor(int32_t line, int32_t position, int32_t endLine,
                                   int32_t endIndex, std::string_view text) const {
    // Lines joined or split, or a whole line's text gone.
    if (endLine != line || text.find_first_of("\r\n") != std::string_view::npos)
        return true;
    const CEditLine& edited = GetLine(line);
    if (position == 0 && endIndex == edited.GetLength() && endIndex > 0)
        return true;
    if (m_rules == nullptr)
        return false;
    // A structure character removed (the one at the end included), inserted, or standing
    // beside the insertion or at its place may open or close a comment, literal or tag.
    for (int32_t i = position; i <= endIndex && position < endIndex; ++i) {
        if (IsStructureCharAt(edited, i))
            return true;
    }
    // A plain removal has been settled by the loop above; the neighbours count only when something
    // is put in.
    if (text.empty())
        return false;
    for (char c : text) {
        if (m_rules->IsStructureChar(c))
            return true;
    }
    // The line still holds the old text: position - 1 is the byte before the insertion, endIndex
    // the one that will follow it, and endIndex + 1 the one after that.
    return IsStructureCharAt(edited, position - 1) || IsStructureCharAt(edited, endIndex) ||
           IsStructureCharAt(edited, endIndex + 1);
}

// Replaces the lines first to last, both included, so the text must hold all that is to remain of
// them, line ends too. The new lines start without colour spans, and references to the old ones
// are invalid afterwards.
void CEditTextBuffer::ReplaceLines(int32_t first, int32_t last, std::string_view text) {
    std::vector<std::unique_ptr<CEditLine>> made = SplitLines(text, last == GetLineCount() - 1);
    for (int32_t line = first; line <= last; ++line) {
        // The old lines are counted out before they are erased, while their lengths and widths can
        // still be read.
        NoteLineLeaving(GetLine(line));
        m_totalLength -= GetLine(line).GetLength();
    }
    for (auto& line : made) {
        MeasureLine(*line);
        NoteLineArriving(*line);
        m_totalLength += line->GetLength();
    }
    m_lines.erase(m_lines.begin() + first, m_lines.begin() + last + 1);
    m_lines.insert(m_lines.begin() + first, std::make_move_iterator(made.begin()),
                   std::make_move_iterator(made.end()));
}

// Offsets count bytes from the start of the whole text, line ends included, which is how undo
// actions store their places.
void CEditTextBuffer::ReplaceBytes(int32_t from, int32_t to, std::string_view bytes,
                                   std::string* removed) {
    int32_t line1 = 0;
    int32_t index1 = 0;
    int32_t line2 = 0;
    int32_t index2 = 0;
    GetBytePosition(from, line1, index1);
    GetBytePosition(to, line2, index2);
    int32_t endLine = 0;
    int32_t endIndex = 0;
    ReplaceRange(line1, index1, line2, index2, bytes, removed, endLine, endIndex);
}

// Puts the bytes in place of the range and reports where they end. An edit inside one line's text
// changes that line in place; any other joins the touched lines into one string and splits it
// again. The longest and widest values may be stale on return, so callers follow with
// UpdateExtremes.
void CEditTextBuffer::ReplaceRange(int32_t line1, int32_t index1, int32_t line2, int32_t index2,
                                   std::string_view bytes, std::string* removed, int32_t& endLine,
                                   int32_t& endIndex) {
    if (removed != nullptr) {
        // The removed bytes are copied first, because both paths below destroy them.
        removed->clear();
        for (int32_t line = line1; line <= line2; ++line) {
            const std::string& text = GetLine(line).m_text;
            const size_t start = line == line1 ? static_cast<size_t>(index1) : 0;
            const size_t end = line == line2 ? static_cast<size_t>(index2) : text.size();
            removed->append(text, start, end - start);
        }
    }
    CEditLine& first = GetLine(line1);
    if (line1 == line2 && index2 <= first.GetContentLength() &&
        bytes.find_first_of("\r\n") == std::string_view::npos) {
        // Within one line's text: the line keeps its colour spans, moved and cut.
        const int32_t oldLength = first.GetLength();
        const int32_t oldWidth = first.m_displayWidth;
        DeleteChars(first, index1, index2);
        InsertChars(first, index1, bytes);
        // A line that grew cannot have lowered a maximum.
        if ((oldLength == m_longestLine && first.GetLength() < oldLength) ||
            (oldWidth == m_widestLine && first.m_displayWidth < oldWidth))
            m_extremesStale = true;
        NoteLineArriving(first);
        endLine = line1;
        endIndex = index1 + static_cast<int32_t>(bytes.size());
        // With "a\r" followed by "x\n", removing the x leaves a bare LF that completes the CR
        // before it, so the two lines become "a\r\n". The end is then counted from the start of
        // the earlier line.
        if (first.m_text == "\n" && line1 > 0 && EndsWithLoneCr(GetLine(line1 - 1))) {
            endLine = line1 - 1;
            endIndex = GetLine(endLine).GetLength();
            ReplaceLines(line1 - 1, line1, GetLine(line1 - 1).m_text + "\n");
        }
        return;
    }
    // Replacing from (0, 1) to (1, 1) in "ab\n" and "cd\n" by "X" joins "a", "X" and "d\n" into
    // "aXd\n".
    std::string joined = first.m_text.substr(0, static_cast<size_t>(index1));
    joined += bytes;
    joined += std::string_view(GetLine(line2).m_text).substr(static_cast<size_t>(index2));
    // A CR that ends one line and a LF that starts the next are one CR LF line end, so that
    // the lines depend on the text alone.
    int32_t end = index1 + static_cast<int32_t>(bytes.size());
    if (line1 > 0 && EndsWithLoneCr(GetLine(line1 - 1)) && !joined.empty() && joined[0] == '\n') {
        --line1;
        joined.insert(0, GetLine(line1).m_text);
        // The end is now counted from the start of the earlier line, so that line's length is
        // added. The line joined on below comes after the end and does not shift it.
        end += GetLine(line1).GetLength();
    }
    if (line2 + 1 < GetLineCount() && !joined.empty() && joined.back() == '\r' &&
        GetLine(line2 + 1).m_text.starts_with('\n')) {
        ++line2;
        joined += GetLine(line2).m_text;
    }
    ReplaceLines(line1, line2, joined);
    // The end, found from the first new line as GetBytePosition would find it.
    const int32_t last = GetLineCount() - 1;
    endLine = line1;
    while (endLine < last && end >= GetLine(endLine).GetLength()) {
        end -= GetLine(endLine).GetLength();
        ++endLine;
    }
    endIndex = end;
}

int32_t CEditTextBuffer::ReplaceText(int32_t line, int32_t position, int32_t* endLine,
                                     int32_t* endPosition, std::string_view text) {
    return DoReplace(line, position, endLine, endPosition, text, false);
}

// Runs in a fixed order: settle the range, check the length, judge the recolouring, record the
// action, then change the text. A refusal comes before the recording, so the undo history and the
// caller's end stay as they were.
int32_t CEditTextBuffer::DoReplace(int32_t line, int32_t position, int32_t* endLine,
                                   int32_t* endPosition, std::string_view text, bool keepBreaks) {
    if (m_lines.empty())
        m_lines.push_back(std::make_unique<CEditLine>());
    // Where the edit begins and ends, inside the text and on character starts.
    const int32_t last = GetLineCount() - 1;
    int32_t toLine = endLine != nullptr ? *endLine : line;
    int32_t toIndex = endPosition != nullptr ? *endPosition : position;
    // Ends given in reverse order are swapped, so callers need not order them.
    if (toLine < line || (toLine == line && toIndex < position)) {
        std::swap(line, toLine);
        std::swap(position, toIndex);
    }
    // An insertion takes no line end, wherever it was asked for.
    const bool insertion = toLine == line && toIndex == position;
    line = std::clamp(line, 0, last);
    position = SnapToCharStart(GetLine(line).GetContent(), position);
    if (insertion) {
        toLine = line;
        toIndex = position;
    } else {
        NormalizeRangeEnd(line, toLine, toIndex);
        // Both ends rest on character starts, so no multi-byte character is cut. Should snapping
        // put the end before the start, it is raised to the start.
        toIndex = SnapToCharStart(GetLine(toLine).GetContent(), toIndex);
        if (toLine == line)
            toIndex = std::max(toIndex, position);
    }

    const std::string inserted = keepBreaks ? std::string(text) : WithTypedBreaks(text);
    int64_t rangeLength = toIndex - position;
    for (int32_t i = line; i < toLine; ++i)
        rangeLength += GetLine(i).GetLength();
    if (m_totalLength - rangeLength + static_cast<int64_t>(inserted.size()) > m_maxLength)
        return kEditRefused;
    // Only undo needs the offsets, and they cost a walk over the lines above.
    const int32_t from = m_undoEnabled ? PositionToOffset(line, position) : 0;
    // Both ends are counted from the same start: undo replaces from..newEnd with the old text, and
    // redo replaces from..to with the new.
    const int32_t to = from + static_cast<int32_t>(rangeLength);
    const int32_t newEnd = from + static_cast<int32_t>(inserted.size());
    // Must be asked before the change, since it looks at the characters about to go.
    const bool recolor = NeedsRecolor(line, position, toLine, toIndex, text);

    const bool typed = IsSingleTypedChar(text);
    // Anything but a single typed character stores -1, so a paste or a line break ends the run of
    // typing.
    const int32_t typedClass = typed ? GetCharClass(text) : -1;
    std::string* removed = nullptr;
    if (!m_undoEnabled) {
        ClearUndo();
    } else {
        // Typing a at offset 5 gives an action ending at 6; a b of the same class typed at 6 joins
        // it, giving "ab" and an end of 7. Nothing is removed in that case, so `removed` stays
        // null.
        CEditAction* newest = m_actions.empty() ? nullptr : m_actions.back().get();
        // Characters of one class typed in one place undo as one step.
        if (typed && newest != nullptr &&
            m_actionPosition == static_cast<int32_t>(m_actions.size()) && from == to &&
            newest->m_newEnd == from && typedClass == m_lastTypedClass) {
            newest->m_newText += inserted;
            newest->m_newEnd = newEnd;
        } else {
            // Undone actions go, because their offsets no longer fit once the text takes another
            // course.
            m_actions.resize(static_cast<size_t>(m_actionPosition));
            // A save point among the dropped actions can no longer be reached by undo or redo; -1
            // equals no action position.
            if (m_savedActionPosition > m_actionPosition)
                m_savedActionPosition = -1;
            auto action = std::make_unique<CEditAction>();
            action->m_newText = inserted;
            action->m_start = from;
            action->m_oldEnd = to;
            action->m_newEnd = newEnd;
            // The action lives on the heap, so this pointer stays good after the unique_ptr moves
            // into the list; ReplaceRange fills the string.
            removed = &action->m_oldText;
            m_actions.push_back(std::move(action));
            m_actionPosition = static_cast<int32_t>(m_actions.size());
        }
    }
    m_lastTypedClass = typedClass;

    int32_t newLine = 0;
    int32_t newIndex = 0;
    ReplaceRange(line, position, toLine, toIndex, inserted, removed, newLine, newIndex);
    UpdateExtremes();
    if (endLine != nullptr)
        *endLine = newLine;
    if (endPosition != nullptr)
        *endPosition = newIndex;
    RaiseChangeStamp();
    AssertInvariants();
    return recolor ? kEditRecolor : kEditDone;
}

// Replaces everything as one ordinary edit, so the length limit holds and undo brings back the
// former text. Line breaks stay as given.
int32_t CEditTextBuffer::SetText(std::string_view text) {
    const int32_t last = GetLineCount() - 1;
    int32_t endLine = last;
    int32_t endIndex = last >= 0 ? GetLine(last).GetLength() : 0;
    return DoReplace(0, 0, &endLine, &endIndex, text, true);
}

// Inserts at the end of the last line, which has no line end to get in the way: "ab" with "c\nd"
// appended becomes "abc\n" and "d".
int32_t CEditTextBuffer::AppendText(std::string_view text) {
    const int32_t last = std::max(GetLineCount() - 1, 0);
    int32_t endLine = last;
    int32_t endIndex = m_lines.empty() ? 0 : GetLine(last).GetLength();
    return DoReplace(last, endIndex, &endLine, &endIndex, text, true);
}

int32_t CEditTextBuffer::ReplaceSelection(SEditSelection& selection, std::string_view text) {
    if (m_lines.empty())
        m_lines.push_back(std::make_unique<CEditLine>());
    int32_t startLine = 0;
    int32_t endLine = 0;
    int32_t startColumn = 0;
    int32_t endColumn = 0;
    NormalizeSelection(selection, startLine, endLine, startColumn, endColumn);
    // The selection counts display columns and the edit counts bytes; tabs and multi-byte
    // characters make the two differ.
    const int32_t startIndex = ColumnToChar(startLine, startColumn);
    int32_t endIndex = ColumnToChar(endLine, endColumn);
    const int32_t result = ReplaceText(startLine, startIndex, &endLine, &endIndex, text);
    // A refused edit leaves the selection as it was; otherwise it shrinks to a caret behind the
    // new text.
    if (result != kEditRefused)
        CollapseSelection(selection, endLine, endIndex);
    return result;
}

void CEditTextBuffer::CollapseSelection(SEditSelection& selection, int32_t line,
                                        int32_t index) const {
    const int32_t column = CharToColumn(line, index);
    selection = {line, line, column, column};
}

// Shared by undo and redo. It records nothing, because the action already holds both texts.
void CEditTextBuffer::Reapply(int32_t start, int32_t end, const std::string& text,
                              SEditSelection& selection) {
    ReplaceBytes(start, end, text, nullptr);
    UpdateExtremes();
    int32_t line = 0;
    int32_t index = 0;
    GetBytePosition(start + static_cast<int32_t>(text.size()), line, index);
    CollapseSelection(selection, line, index);
    // Typing after an undo or redo starts a new step rather than joining the action before it.
    m_lastTypedClass = -1;
    RaiseChangeStamp();
}

// m_actionPosition counts the actions in force, so at 3 the one to undo has index 2. The stored
// offsets fit only the text as that action left it, which is why actions are undone strictly
// newest first.
bool CEditTextBuffer::Undo(SEditSelection& selection) {
    if (!CanUndo())
        return false;
    const CEditAction& action = *m_actions[static_cast<size_t>(m_actionPosition - 1)];
    // Typing "ab" over "xyz" at 10 stores start 10, old end 13 and new end 12: undo puts "xyz"
    // over 10 to 12, and redo puts "ab" over 10 to 13.
    Reapply(action.m_start, action.m_newEnd, action.m_oldText, selection);
    --m_actionPosition;
    AssertInvariants();
    return true;
}

bool CEditTextBuffer::Redo(SEditSelection& selection) {
    if (!CanRedo())
        return false;
    const CEditAction& action = *m_actions[static_cast<size_t>(m_actionPosition)];
    Reapply(action.m_start, action.m_oldEnd, action.m_newText, selection);
    ++m_actionPosition;
    AssertInvariants();
    return true;
}

// Returns the first broken rule in words, or an empty string when all hold. Widths are taken as
// stored, not measured again.
std::string CEditTextBuffer::CheckInvariants() const {
    if (m_lines.empty())
        return "no line";
    int64_t total = 0;
    int32_t longest = 0;
    int32_t widest = 0;
    for (size_t i = 0; i < m_lines.size(); ++i) {
        const CEditLine& line = *m_lines[i];
        const bool isLast = i + 1 == m_lines.size();
        // Every line but the last must have a line end, and the last must have none.
        if (line.HasLineEnd() == isLast)
            return "line " + std::to_string(i) +
                   (isLast ? " is last and has a line end" : " has no line end");
        if (line.GetContent().find_first_of("\r\n") != std::string_view::npos)
            return "line " + std::to_string(i) + " holds a line break inside";
        if (!isLast && EndsWithLoneCr(line) && m_lines[i + 1]->m_text.starts_with('\n'))
            return "line " + std::to_string(i) + " ends in half of a CR LF";
        total += line.GetLength();
        longest = std::max(longest, line.GetLength());
        widest = std::max(widest, line.m_displayWidth);
    }
    // The running totals kept by the edits are compared with sums made afresh, which shows an edit
    // path that forgot to update them.
    if (total != m_totalLength)
        return "total length " + std::to_string(m_totalLength) + ", lines hold " +
               std::to_string(total);
    if (longest != m_longestLine || widest != m_widestLine)
        return "longest or widest line out of date";
    if (m_actionPosition < 0 || m_actionPosition > static_cast<int32_t>(m_actions.size()))
        return "action position outside the actions";
    return {};
}

void CEditTextBuffer::AssertInvariants() const {
#ifndef NDEBUG
    // Walks the whole text on each call, so it is compiled only where assert is active.
    const std::string fault = CheckInvariants();
    assert(fault.empty() && "text buffer invariants");
#endif
}

} // namespace tollaven
