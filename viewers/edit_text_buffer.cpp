// The buffer's lines and its one edit primitive with undo and redo.
#include "viewers/edit_text_buffer.h"

#include <algorithm>
#include <cassert>

#include "platform/kernel/clock.h"
#include "viewers/edit_text_chars.h"
#include "viewers/syntax_rules.h"

namespace tollaven {
namespace {

// The length of a line break starting at `text[i]` (CR LF, CR or LF), or 0.
int32_t LineBreakLength(std::string_view text, size_t i) {
    if (text[i] == '\n')
        return 1;
    if (text[i] != '\r')
        return 0;
    // The size test comes first, so a CR that ends the text is a break of length 1 and nothing
    // past the end is read.
    return i + 1 < text.size() && text[i + 1] == '\n' ? 2 : 1;
}

// How much longer the text gets when its line breaks after the first become CR LF.
int64_t GetBreakGrowth(std::string_view text) {
    // DoReplace needs this before it edits, to hold the finished text against the limit. It has to
    // count just what InsertText adds: for "a\nb\nc\r\nd" the first LF stays as written, the
    // second gains a CR and the CR LF gains nothing, so the growth is 1.
    int64_t growth = 0;
    bool first = true;
    for (size_t i = 0; i < text.size(); ++i) {
        const int32_t breakLength = LineBreakLength(text, i);
        if (breakLength == 0)
            continue;
        if (!first && breakLength == 1)
            ++growth;
        first = false;
        // Steps over the LF of a CR LF, which would otherwise count as a second break.
        i += static_cast<size_t>(breakLength - 1);
    }
    return growth;
}

// Exactly one character, and no line break: what typing gives.
bool IsSingleTypedChar(std::string_view text) {
    // The empty test guards text[0]. Comparing the character's length with the whole size lets a
    // multi-byte character count as one keystroke, while two characters pasted together do not.
    return !text.empty() && !IsLineBreakChar(text[0]) &&
           GetCharLength(text, 0) == static_cast<int32_t>(text.size());
}

} // namespace

// Takes off at most two break characters from the end, so "ab\r\n", "ab\n" and "ab" all give 2.
// Edits clamp to this length to keep new text in front of the line end.
int32_t CEditLine::GetContentLength() const {
    size_t length = m_text.size();
    if (length > 0 && IsLineBreakChar(m_text[length - 1]))
        --length;
    if (length > 0 && IsLineBreakChar(m_text[length - 1]))
        --length;
    return static_cast<int32_t>(length);
}

CEditTextBuffer::CEditTextBuffer(int32_t maxLength) : m_maxLength(std::max(0, maxLength)) {
    // The buffer holds a line even when it has no text; an empty text is one empty line without a
    // line end.
    m_lines.push_back(std::make_unique<CEditLine>());
    RaiseChangeStamp();
    // Equal stamps make the new buffer read as unmodified when undo is off.
    m_savedChangeStamp = m_changeStamp;
}

CEditTextBuffer::~CEditTextBuffer() {
    if (m_ownsRules)
        delete m_rules;
}

void CEditTextBuffer::SetSyntaxRules(ISyntaxRules* rules, bool owns) {
    // Passing the same rules again must not delete them, since the pointer stays in use; such a
    // call can still change who owns them. Rules that are not owned are left to their owner.
    if (m_ownsRules && m_rules != rules)
        delete m_rules;
    m_rules = rules;
    m_ownsRules = owns;
}

void CEditTextBuffer::SetTabWidth(int32_t width) {
    // A width below 1 becomes 4 and one above 100 becomes 100. MeasureLine divides by this value,
    // so it must not reach 0.
    if (width < 1)
        width = 4;
    width = std::min(width, 100);
    if (width == m_tabWidth)
        return;
    m_tabWidth = width;
    // The stored widths of lines with tabs depend on the tab width, and the widest line is taken
    // from them, so both are worked out again.
    for (auto& line : m_lines)
        MeasureLine(*line);
    RecomputeExtremes();
}

void CEditTextBuffer::EnableUndo(bool enable) {
    m_undoEnabled = enable;
    // The history goes whichever way the switch turns. Edits made with undo off are not recorded,
    // so the positions in older actions would no longer fit the text.
    ClearUndo();
}

void CEditTextBuffer::ClearUndo() {
    m_actions.clear();
    m_actionPosition = 0;
    if (m_savedActionPosition > 0)
        m_savedActionPosition = -1;
}

int32_t CEditTextBuffer::SetSavePoint() {
    // Both marks are taken because IsModified compares action positions while undo is on and
    // change stamps while it is off.
    m_savedActionPosition = m_actionPosition;
    m_savedChangeStamp = m_changeStamp;
    return m_actionPosition;
}

bool CEditTextBuffer::IsModified() const {
    // By position, undoing or redoing back to the save point reads as unmodified again. Stamps
    // only move on, so without undo an edit counts as a change until the next save point, even if
    // it restores the old text.
    if (m_undoEnabled)
        return m_actionPosition != m_savedActionPosition;
    return m_changeStamp != m_savedChangeStamp;
}

void CEditTextBuffer::RaiseChangeStamp() {
    // Stamps strictly increase even within one millisecond; 0 stays free to mean "never".
    const uint32_t tick = GetTickCount32();
    // The signed difference keeps the order right when the 32-bit tick count wraps: after stamp
    // 0xFFFFFFF0 a tick of 5 is 21 ahead and is taken. A tick equal to or behind the stamp gives
    // the stamp plus 1.
    uint32_t stamp = static_cast<int32_t>(tick - m_changeStamp) > 0 ? tick : m_changeStamp + 1;
    if (stamp == 0)
        stamp = 1;
    m_changeStamp = stamp;
}

// Must run after each change to a line's text, since the tab count and display width are stored,
// not worked out on demand. The line end takes no column.
void CEditTextBuffer::MeasureLine(CEditLine& line) const {
    const std::string_view content = line.GetContent();
    const int32_t length = static_cast<int32_t>(content.size());
    int32_t tabs = 0;
    int32_t column = 0;
    for (int32_t i = 0; i < length;) {
        const uint8_t byte = static_cast<uint8_t>(content[static_cast<size_t>(i)]);
        if (byte == '\t') {
            ++tabs;
            // A tab moves to the next multiple of the tab width: at width 4, column 5 becomes 5 -
            // 1 + 4 = 8, and column 8 becomes 12.
            column = column - column % m_tabWidth + m_tabWidth;
            ++i;
        } else {
            ++column;
            // A multi-byte character takes one column but several bytes, which is why columns and
            // indexes differ and ReplaceSelection has to convert between them.
            i += byte < 0x80 ? 1 : GetCharLength(content, i);
        }
    }
    line.m_tabCount = tabs;
    line.m_displayWidth = column;
}

// Goes through all lines, because the longest or widest one may have just shrunk or gone. Edits
// call it once, after both their removal and their insertion. The longest line counts bytes with
// the line end, the widest counts columns without it.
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

void CEditTextBuffer::DeleteChars(CEditLine& line, int32_t from, int32_t to) {
    from = std::max(from, 0);
    // An end past the content takes the whole line end, so a CR LF is not cut in half when the
    // range starts within the content.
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
        // Example: removing 2 to 5 takes 3 bytes. A span from 4 to 8 becomes 2 to 5, one from 0 to
        // 3 becomes 0 to 2, and one from 3 to 4 shrinks to nothing at 2 and is dropped.
        const int32_t newStart = start < from ? start : std::max(from, start - removed);
        const int32_t newEnd = end <= from ? end : std::max(from, end - removed);
        if (newEnd > newStart)
            kept.push_back({newStart, newEnd - newStart, span.m_color});
    }
    line.m_spans.swap(kept);
    MeasureLine(line);
}

void CEditTextBuffer::InsertChars(CEditLine& line, int32_t position, std::string_view chars) {
    // The clamp keeps the characters before the line end. They must hold no line break themselves;
    // InsertText splits the text before it gets here.
    position = std::clamp(position, 0, line.GetContentLength());
    line.m_text.insert(static_cast<size_t>(position), chars);
    const int32_t added = static_cast<int32_t>(chars.size());
    m_totalLength += added;
    for (SColorSpan& span : line.m_spans) {
        // A span that starts at the position moves, one that reaches across it grows, and one that
        // ends there stays. With one byte added at 3, a span from 3 to 5 becomes 4 to 6 and one
        // from 2 to 5 becomes 2 to 6.
        if (span.m_start >= position)
            span.m_start += added;
        else if (span.m_start + span.m_length > position)
            span.m_length += added;
    }
    MeasureLine(line);
}

bool CEditTextBuffer::IsStructureCharAt(const CEditLine& line, int32_t index) const {
    // Indexes outside the line answer false, so callers can probe the neighbours of an edit
    // without checking the edges. The rules are not checked for null here; callers do that first.
    return index >= 0 && index < line.GetLength() &&
           m_rules->IsStructureChar(line.m_text[static_cast<size_t>(index)]);
}

void CEditTextBuffer::NormalizeRangeEnd(int32_t line, int32_t& endLine, int32_t& endIndex) const {
    // An end beyond a line's text that is not the last takes the line end with it: the range
    // then ends at the start of the next line, so that no line but the last is left without
    // a line end.
    const int32_t last = GetLineCount() - 1;
    // With "ab\r\n" followed by another line, an end at index 3 or 4 moves to index 0 of the next
    // line. On the last line the same index is clamped to the content.
    endLine = std::clamp(endLine, line, last);
    const CEditLine& end = GetLine(endLine);
    if (endIndex > end.GetContentLength() && endLine < last) {
        ++endLine;
        endIndex = 0;
    } else {
        endIndex = std::clamp(endIndex, 0, end.GetContentLength());
    }
}

int64_t CEditTextBuffer::GetRangeLength(int32_t line1, int32_t index1, int32_t line2,
                                        int32_t index2) const {
    // Counts each line before the last in full, line end included, then corrects both ends. From
    // index 1 of "abc\r\n" to index 1 of "de" that is -1 + 1 + 5 = 5 bytes. The 64-bit sum also
    // keeps the limit check in DoReplace from overflowing.
    int64_t length = -static_cast<int64_t>(index1) + index2;
    for (int32_t line = line1; line < line2; ++line)
        length += GetLine(line).GetLength();
    return length;
}

// Expects a range already ordered and inside the text, as DoReplace prepares it or an action
// recorded it. It neither records undo nor updates the longest and widest line; the caller does
// both. An empty range changes nothing.
int32_t CEditTextBuffer::DeleteRange(int32_t line1, int32_t index1, int32_t line2, int32_t index2,
                                     std::string* removed) {
    if (m_lines.empty() || line1 > line2 || (line1 == line2 && index1 >= index2))
        return kEditDone;
    CEditLine& first = GetLine(line1);
    if (line1 == line2) {
        index2 = std::min(index2, first.GetLength());
        const bool wholeLine = index1 == 0 && index2 == first.GetLength();
        if (removed != nullptr)
            removed->assign(first.m_text, static_cast<size_t>(index1),
                            static_cast<size_t>(index2 - index1));
        bool structure = false;
        if (m_rules != nullptr && !wholeLine) {
            // Has to look before the characters are gone. The character just after the range is
            // tested too, since it gets a new neighbour on its left.
            for (int32_t i = index1; i <= index2 && !structure; ++i)
                structure = IsStructureCharAt(first, i);
        }
        DeleteChars(first, index1, index2);
        bool lineRemoved = false;
        // A line other than the last must keep a line end, so one emptied completely is taken out.
        // The reference to it is dead from then on.
        if (first.m_text.empty() && line1 < GetLineCount() - 1) {
            m_lines.erase(m_lines.begin() + line1);
            lineRemoved = true;
        }
        return lineRemoved || wholeLine || structure ? kEditRecolor : kEditDone;
    }
    const CEditLine& last = GetLine(line2);
    if (removed != nullptr) {
        removed->assign(first.m_text, static_cast<size_t>(index1));
        for (int32_t line = line1 + 1; line < line2; ++line)
            *removed += GetLine(line).m_text;
        removed->append(last.m_text, 0, static_cast<size_t>(index2));
    }
    // Copied now because the erase below destroys the last line of the range. The first line's
    // object survives, as the vector holds pointers.
    const std::string tail = last.m_text.substr(static_cast<size_t>(index2));
    DeleteChars(first, index1, first.GetLength());
    // The last line is subtracted in full and its tail added back below. Deleting from index 1 of
    // "abc\r\n" to index 1 of "de" takes the total from 7 to 3, then 1, then 2 for "ae".
    for (int32_t line = line1 + 1; line <= line2; ++line)
        m_totalLength -= GetLine(line).GetLength();
    m_lines.erase(m_lines.begin() + line1 + 1, m_lines.begin() + line2 + 1);
    first.m_text += tail;
    m_totalLength += static_cast<int32_t>(tail.size());
    MeasureLine(first);
    // The joined tail arrives without its colour spans, so the result asks for recolouring
    // whatever was removed.
    return kEditRecolor;
}

// On return, line and index stand just after the inserted text, before whatever followed it. Like
// DeleteRange, it leaves undo and the longest and widest line to its caller.
int32_t CEditTextBuffer::InsertText(int32_t& line, int32_t& index, std::string_view text,
                                    bool keepBreaks) {
    if (text.empty())
        return kEditDone;
    CEditLine& current = GetLine(line);
    index = std::clamp(index, 0, current.GetContentLength());
    bool recolor = false;
    if (m_rules != nullptr) {
        for (char c : text) {
            if (m_rules->IsStructureChar(c)) {
                recolor = true;
                break;
            }
        }
        // The neighbours and the character at the index may join the new text into a
        // comment or a tag.
        for (int32_t i = index - 1; i <= index + 1 && !recolor; ++i)
            recolor = IsStructureCharAt(current, i);
    }
    size_t breakAt = text.find_first_of("\r\n");
    if (breakAt == std::string_view::npos) {
        InsertChars(current, index, text);
        index += static_cast<int32_t>(text.size());
        return recolor ? kEditRecolor : kEditDone;
    }
    // The first segment, with its break as written, ends the current line; each further
    // segment becomes a line of its own; the last segment and the current line's tail make
    // the last new line.
    const std::string tail = current.m_text.substr(static_cast<size_t>(index));
    DeleteChars(current, index, current.GetLength());
    std::vector<std::unique_ptr<CEditLine>> made;
    size_t segmentStart = 0;
    bool first = true;
    while (breakAt != std::string_view::npos) {
        const size_t breakLength = static_cast<size_t>(LineBreakLength(text, breakAt));
        const std::string_view segment =
            text.substr(segmentStart, breakAt + breakLength - segmentStart);
        if (first) {
            // The line lost its line end with the tail, so the segment's break becomes the new
            // one. Inserting "x\ny\nz" at index 1 of "ab\r\n" without keeping breaks gives "ax\n",
            // "y\r\n" and "zb\r\n", and leaves the index at 1, two lines down.
            current.m_text += segment;
            m_totalLength += static_cast<int32_t>(segment.size());
            MeasureLine(current);
            first = false;
        } else {
            auto next = std::make_unique<CEditLine>();
            next->m_text = keepBreaks
                               ? std::string(segment)
                               : std::string(segment.substr(0, breakAt - segmentStart)) + "\r\n";
            made.push_back(std::move(next));
        }
        segmentStart = breakAt + breakLength;
        breakAt = text.find_first_of("\r\n", segmentStart);
    }
    auto lastLine = std::make_unique<CEditLine>();
    lastLine->m_text.assign(text.substr(segmentStart));
    // Must be read before the tail is added, or the end of the edit would land behind the old
    // text.
    index = static_cast<int32_t>(lastLine->m_text.size());
    lastLine->m_text += tail;
    made.push_back(std::move(lastLine));
    for (auto& made_line : made) {
        MeasureLine(*made_line);
        m_totalLength += made_line->GetLength();
    }
    const int32_t madeCount = static_cast<int32_t>(made.size());
    m_lines.insert(m_lines.begin() + line + 1, std::make_move_iterator(made.begin()),
                   std::make_move_iterator(made.end()));
    line += madeCount;
    return kEditRecolor;
}

int32_t CEditTextBuffer::ReplaceText(int32_t line, int32_t position, int32_t* endLine,
                                     int32_t* endPosition, std::string_view text) {
    return DoReplace(line, position, endLine, endPosition, text, false);
}

// The path of all recorded edits: put the range in order, check the limit, record the action,
// delete, insert, then bring the stored values up to date. A null end means an insertion at the
// position. The end values are rewritten only when the edit goes through.
int32_t CEditTextBuffer::DoReplace(int32_t line, int32_t position, int32_t* endLine,
                                   int32_t* endPosition, std::string_view text, bool keepBreaks) {
    if (m_lines.empty())
        m_lines.push_back(std::make_unique<CEditLine>());
    // Where the edit begins and ends, inside the text and on character starts.
    const int32_t last = GetLineCount() - 1;
    int32_t toLine = endLine != nullptr ? *endLine : line;
    int32_t toIndex = endPosition != nullptr ? *endPosition : position;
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
        toIndex = SnapToCharStart(GetLine(toLine).GetContent(), toIndex);
        if (toLine == line)
            toIndex = std::max(toIndex, position);
    }

    const int64_t inserted =
        static_cast<int64_t>(text.size()) + (keepBreaks ? 0 : GetBreakGrowth(text));
    // Tested before the text or the history is touched, so a refusal leaves both as they were.
    // With a limit of 10 and 9 bytes held, replacing 3 bytes by 4 passes and by 5 is refused.
    if (m_totalLength - GetRangeLength(line, position, toLine, toIndex) + inserted > m_maxLength)
        return kEditRefused;

    const bool typed = IsSingleTypedChar(text);
    const int32_t typedClass = typed ? GetCharClass(text) : -1;
    CEditAction* action = nullptr;
    bool appendToAction = false;
    if (!m_undoEnabled) {
        ClearUndo();
    } else {
        CEditAction* newest = m_actions.empty() ? nullptr : m_actions.back().get();
        // Characters of one class typed in one place undo as one step.
        if (typed && newest != nullptr &&
            m_actionPosition == static_cast<int32_t>(m_actions.size()) && toLine == line &&
            toIndex == position && newest->m_newEndLine == line &&
            newest->m_newEndPosition == position && typedClass == m_lastTypedClass) {
            action = newest;
            appendToAction = true;
            action->m_newText += text;
        } else {
            // A new edit drops the undone actions, as their positions belong to a text that will
            // no longer exist.
            m_actions.resize(static_cast<size_t>(m_actionPosition));
            if (m_savedActionPosition > m_actionPosition)
                m_savedActionPosition = -1;
            auto made = std::make_unique<CEditAction>();
            made->m_newText.assign(text);
            made->m_line = line;
            made->m_position = position;
            made->m_oldEndLine = toLine;
            made->m_oldEndPosition = toIndex;
            made->m_keepBreaks = keepBreaks;
            action = made.get();
            m_actions.push_back(std::move(made));
            m_actionPosition = static_cast<int32_t>(m_actions.size());
        }
    }
    m_lastTypedClass = typedClass;

    std::string removed;
    // A character joined to an action replaces nothing, so the old text recorded first stays
    // valid.
    const int32_t deleted = DeleteRange(line, position, toLine, toIndex,
                                        action != nullptr && !appendToAction ? &removed : nullptr);
    if (action != nullptr && !appendToAction)
        action->m_oldText = std::move(removed);
    int32_t newLine = line;
    int32_t newIndex = position;
    const int32_t insertedResult = InsertText(newLine, newIndex, text, keepBreaks);
    RecomputeExtremes();
    if (action != nullptr) {
        // For joined typing too the end moves on: the next character is compared with it, and Undo
        // deletes up to it.
        action->m_newEndLine = newLine;
        action->m_newEndPosition = newIndex;
    }
    if (endLine != nullptr)
        *endLine = newLine;
    if (endPosition != nullptr)
        *endPosition = newIndex;
    RaiseChangeStamp();
    AssertInvariants();
    return deleted == kEditRecolor || insertedResult == kEditRecolor ? kEditRecolor : kEditDone;
}

int32_t CEditTextBuffer::SetText(std::string_view text) {
    const int32_t last = GetLineCount() - 1;
    int32_t endLine = last;
    // The last line has no line end, so its full length is the end of the text. The replacement
    // goes through the undo history like other edits and keeps its line breaks as written.
    int32_t endIndex = last >= 0 ? GetLine(last).GetLength() : 0;
    return DoReplace(0, 0, &endLine, &endIndex, text, true);
}

int32_t CEditTextBuffer::AppendText(std::string_view text) {
    const int32_t last = std::max(GetLineCount() - 1, 0);
    int32_t endLine = last;
    int32_t endIndex = m_lines.empty() ? 0 : GetLine(last).GetLength();
    // Start and end are the same place, which DoReplace takes as an insertion at the end of the
    // text.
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
    // Selections count display columns and edits count bytes, so both ends are converted while the
    // old text is still there.
    const int32_t startIndex = ColumnToChar(startLine, startColumn);
    int32_t endIndex = ColumnToChar(endLine, endColumn);
    const int32_t result = ReplaceText(startLine, startIndex, &endLine, &endIndex, text);
    // After a refusal the end values still describe the old range, so no caret is set from them.
    if (result != kEditRefused)
        CollapseSelection(selection, endLine, endIndex);
    return result;
}

void CEditTextBuffer::CollapseSelection(SEditSelection& selection, int32_t line,
                                        int32_t index) const {
    // Reads the line as it is now, so it must be called after the edit is complete.
    const int32_t column = CharToColumn(line, index);
    selection = {line, line, column, column};
}

bool CEditTextBuffer::Undo(SEditSelection& selection) {
    if (!CanUndo())
        return false;
    const CEditAction& action = *m_actions[static_cast<size_t>(m_actionPosition - 1)];
    // Actions are undone strictly from the newest back, so the recorded positions fit the text
    // again at each step. Working below DoReplace keeps the undo itself from being recorded or
    // refused by the limit.
    DeleteRange(action.m_line, action.m_position, action.m_newEndLine, action.m_newEndPosition,
                nullptr);
    // The removed text comes back exactly as it was, its line ends included.
    int32_t line = action.m_line;
    int32_t index = action.m_position;
    InsertText(line, index, action.m_oldText, true);
    RecomputeExtremes();
    CollapseSelection(selection, line, index);
    --m_actionPosition;
    // No class matches from here, so the next typed character starts an action of its own instead
    // of growing an old one.
    m_lastTypedClass = -1;
    RaiseChangeStamp();
    AssertInvariants();
    return true;
}

bool CEditTextBuffer::Redo(SEditSelection& selection) {
    if (!CanRedo())
        return false;
    const CEditAction& action = *m_actions[static_cast<size_t>(m_actionPosition)];
    DeleteRange(action.m_line, action.m_position, action.m_oldEndLine, action.m_oldEndPosition,
                nullptr);
    int32_t line = action.m_line;
    int32_t index = action.m_position;
    // The recorded break setting makes the text come out as it did the first time, so the end
    // stored for Undo still fits.
    InsertText(line, index, action.m_newText, action.m_keepBreaks);
    RecomputeExtremes();
    CollapseSelection(selection, line, index);
    ++m_actionPosition;
    m_lastTypedClass = -1;
    RaiseChangeStamp();
    AssertInvariants();
    return true;
}

std::string CEditTextBuffer::CheckInvariants() const {
    if (m_lines.empty())
        return "no line";
    int64_t total = 0;
    int32_t longest = 0;
    int32_t widest = 0;
    for (size_t i = 0; i < m_lines.size(); ++i) {
        const CEditLine& line = *m_lines[i];
        const bool isLast = i + 1 == m_lines.size();
        // One comparison catches both faults: a line before the last without a line end, and a
        // last line with one.
        if (line.HasLineEnd() == isLast)
            return "line " + std::to_string(i) +
                   (isLast ? " is last and has a line end" : " has no line end");
        if (line.GetContent().find_first_of("\r\n") != std::string_view::npos)
            return "line " + std::to_string(i) + " holds a line break inside";
        total += line.GetLength();
        longest = std::max(longest, line.GetLength());
        widest = std::max(widest, line.m_displayWidth);
    }
    if (total != m_totalLength)
        return "total length " + std::to_string(m_totalLength) + ", lines hold " +
               std::to_string(total);
    if (longest != m_longestLine || widest != m_widestLine)
        return "longest or widest line out of date";
    // A position equal to the number of actions is valid and means there is nothing to redo.
    if (m_actionPosition < 0 || m_actionPosition > static_cast<int32_t>(m_actions.size()))
        return "action position outside the actions";
    return {};
}

void CEditTextBuffer::AssertInvariants() const {
#ifndef NDEBUG
    // Walks the whole text after each edit, undo and redo, but only in builds without NDEBUG.
    const std::string fault = CheckInvariants();
    assert(fault.empty() && "text buffer invariants");
#endif
}

} // namespace tollaven
