// The buffer's questions about positions: columns with tabs expanded, offsets, selections,
// words and word movement. Columns count characters (see edit_text_chars.h), indexes bytes.
#include <algorithm>

#include "viewers/editor/edit_text_buffer.h"
#include "viewers/editor/edit_text_chars.h"

namespace tollaven {
namespace {

// Walks a line's text character by character, keeping the display column.
class CColumnWalk {
public:
    // The tab width must be above zero, since GetNextColumn divides by it. The walk holds only a
    // view, so the line's text must outlive it unchanged.
    CColumnWalk(std::string_view content, int32_t tabWidth)
        : m_content(content), m_tabWidth(tabWidth) {}

    bool AtEnd() const { return m_index >= static_cast<int32_t>(m_content.size()); }
    int32_t GetIndex() const { return m_index; }
    int32_t GetColumn() const { return m_column; }
    // Reads the byte at the index unchecked, so this, GetNextColumn and Step may be called only
    // while AtEnd is false.
    bool IsTab() const { return m_content[static_cast<size_t>(m_index)] == '\t'; }
    // The column after the character at the index.
    int32_t GetNextColumn() const {
        // A tab runs to the next multiple of the tab width and takes at least one column: with
        // width 4, column 5 gives 5 - 1 + 4 = 8, and column 4 gives 8 too.
        return IsTab() ? m_column - m_column % m_tabWidth + m_tabWidth : m_column + 1;
    }
    void Step() {
        m_column = GetNextColumn();
        m_index += GetCharLength(m_content, m_index);
    }

private:
    std::string_view m_content;
    int32_t m_tabWidth;
    int32_t m_index = 0;
    int32_t m_column = 0;
};

bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

std::string_view CharAt(std::string_view content, int32_t index) {
    return content.substr(static_cast<size_t>(index),
                          static_cast<size_t>(GetCharLength(content, index)));
}

// The start and the end of the run of characters of one class around the character at `at`.
int32_t GetClassRunStart(std::string_view content, int32_t at) {
    const int32_t wordClass = GetCharClass(CharAt(content, at));
    while (at > 0) {
        const int32_t previous = GetPreviousCharStart(content, at);
        if (GetCharClass(CharAt(content, previous)) != wordClass)
            break;
        at = previous;
    }
    return at;
}

int32_t GetClassRunEnd(std::string_view content, int32_t at) {
    const int32_t length = static_cast<int32_t>(content.size());
    const int32_t wordClass = GetCharClass(CharAt(content, at));
    while (at < length && GetCharClass(CharAt(content, at)) == wordClass)
        at += GetCharLength(content, at);
    return at;
}

} // namespace

// Adds up the characters that start before the index. An index inside a multi-byte character
// therefore gives the column after that character, and one past the content gives the column at
// its end.
int32_t CEditTextBuffer::CharToColumn(int32_t line, int32_t index) const {
    if (index < 1 || line < 0 || line >= GetLineCount())
        return 0;
    const CEditLine& text = GetLine(line);
    CColumnWalk walk(text.GetContent(), m_tabWidth);
    while (!walk.AtEnd() && walk.GetIndex() < index)
        walk.Step();
    return std::min(walk.GetColumn(), text.m_displayWidth);
}

// Rounds up: a column inside a tab gives the index after the tab. With tab width 4 and a tab
// followed by "ab", columns 1 to 4 give index 1 and column 5 gives index 2. Columns past the end
// give the content's length.
int32_t CEditTextBuffer::ColumnToChar(int32_t line, int32_t column) const {
    if (column < 1 || line < 0 || line >= GetLineCount())
        return 0;
    CColumnWalk walk(GetLine(line).GetContent(), m_tabWidth);
    while (!walk.AtEnd()) {
        const bool reached = walk.GetNextColumn() >= column;
        walk.Step();
        if (reached)
            break;
    }
    return walk.GetIndex();
}

// Rounds down where ColumnToChar rounds up: a column inside a tab moves back to the tab's first
// column. With width 4 and a leading tab, column 3 becomes 0 and column 4 stays. Returns true when
// the column was changed.
bool CEditTextBuffer::SnapColumn(int32_t line, int32_t& column) const {
    const int32_t original = column;
    if (line < 0 || line >= GetLineCount()) {
        column = 0;
        return column != original;
    }
    const CEditLine& text = GetLine(line);
    column = std::clamp(column, 0, text.m_displayWidth);
    CColumnWalk walk(text.GetContent(), m_tabWidth);
    while (!walk.AtEnd() && walk.GetColumn() < column) {
        if (walk.IsTab() && column < walk.GetNextColumn()) {
            column = walk.GetColumn();
            break;
        }
        walk.Step();
    }
    return column != original;
}

std::string CEditTextBuffer::GetExpandedText(int32_t line) const {
    std::string expanded;
    if (line < 0 || line >= GetLineCount())
        return expanded;
    const std::string_view content = GetLine(line).GetContent();
    CColumnWalk walk(content, m_tabWidth);
    while (!walk.AtEnd()) {
        if (walk.IsTab())
            expanded.append(static_cast<size_t>(walk.GetNextColumn() - walk.GetColumn()), ' ');
        else
            expanded += CharAt(content, walk.GetIndex());
        walk.Step();
    }
    return expanded;
}

// Unlike the column queries, this and GetPreviousCharIndex do not check the line, so the caller
// must pass one that exists. Neither crosses to another line: at the content's end or start the
// index stays there.
int32_t CEditTextBuffer::GetNextCharIndex(int32_t line, int32_t index) const {
    const std::string_view content = GetLine(line).GetContent();
    index = SnapToCharStart(content, index);
    if (index >= static_cast<int32_t>(content.size()))
        return index;
    return index + GetCharLength(content, index);
}

int32_t CEditTextBuffer::GetPreviousCharIndex(int32_t line, int32_t index) const {
    const std::string_view content = GetLine(line).GetContent();
    index = SnapToCharStart(content, index);
    return index <= 0 ? 0 : GetPreviousCharStart(content, index);
}

void CEditTextBuffer::OffsetToPosition(int32_t offset, int32_t& line, int32_t& index) const {
    line = 0;
    index = 0;
    if (m_lines.empty())
        return;
    offset = std::clamp(offset, 0, m_totalLength);
    const int32_t last = GetLineCount() - 1;
    // The last line is kept out of the loop, so the offset at the very end of the text stays on
    // it.
    for (line = 0; line < last && offset >= GetLine(line).GetLength(); ++line)
        offset -= GetLine(line).GetLength();
    index = std::min(offset, GetLine(line).GetContentLength());
}

int32_t CEditTextBuffer::PositionToOffset(int32_t line, int32_t index) const {
    line = std::clamp(line, 0, GetLineCount() - 1);
    int64_t offset = 0;
    for (int32_t i = 0; i < line; ++i)
        offset += GetLine(i).GetLength();
    return static_cast<int32_t>(offset + std::clamp(index, 0, GetLine(line).GetLength()));
}

void CEditTextBuffer::NormalizeSelection(const SEditSelection& selection, int32_t& startLine,
                                         int32_t& endLine, int32_t& startColumn,
                                         int32_t& endColumn) const {
    if (m_lines.empty()) {
        startLine = endLine = startColumn = endColumn = 0;
        return;
    }
    const int32_t last = GetLineCount() - 1;
    const SEditSelection ordered = selection.Ordered();
    startLine = std::clamp(ordered.m_startLine, 0, last);
    endLine = std::clamp(ordered.m_endLine, 0, last);
    // Each column is held to the width of its own line, so the line numbers must be clamped first.
    startColumn = std::clamp(ordered.m_startColumn, 0, GetLine(startLine).m_displayWidth);
    endColumn = std::clamp(ordered.m_endColumn, 0, GetLine(endLine).m_displayWidth);
}

void CEditTextBuffer::GetText(const SEditSelection& selection, int32_t* startOffset,
                              int32_t* endOffset, std::string* text) const {
    int32_t startLine = 0;
    int32_t endLine = 0;
    int32_t startColumn = 0;
    int32_t endColumn = 0;
    NormalizeSelection(selection, startLine, endLine, startColumn, endColumn);
    const int32_t start = PositionToOffset(startLine, ColumnToChar(startLine, startColumn));
    const int32_t end =
        std::max(start, PositionToOffset(endLine, ColumnToChar(endLine, endColumn)));
    if (startOffset != nullptr)
        *startOffset = start;
    if (endOffset != nullptr)
        *endOffset = end;
    if (text != nullptr) {
        text->clear();
        int32_t lineStart = 0;
        // Each line adds the part where its byte range meets the selection's. With lines of 4 and
        // 3 bytes and a selection from 2 to 6, the first gives its bytes 2 and 3 and the second
        // its bytes 0 and 1.
        for (const auto& line : m_lines) {
            const int32_t lineEnd = lineStart + line->GetLength();
            const int32_t from = std::max(start, lineStart);
            const int32_t to = std::min(end, lineEnd);
            if (from < to)
                text->append(line->m_text, static_cast<size_t>(from - lineStart),
                             static_cast<size_t>(to - from));
            if (lineEnd >= end)
                break;
            lineStart = lineEnd;
        }
    }
}

std::string CEditTextBuffer::GetAllText() const {
    std::string text;
    text.reserve(static_cast<size_t>(m_totalLength));
    for (const auto& line : m_lines)
        text += line->m_text;
    return text;
}

// `index` goes in as a position anywhere in the run and comes out as its start. On failure
// `index`, `end` and `word` keep their values. The end of the content fails too, as no character
// stands there.
bool CEditTextBuffer::GetWordAt(int32_t line, int32_t& index, int32_t& end,
                                std::string* word) const {
    if (line < 0 || line >= GetLineCount())
        return false;
    const std::string_view content = GetLine(line).GetContent();
    const int32_t length = static_cast<int32_t>(content.size());
    if (index < 0 || index >= length)
        return false;
    const int32_t start = GetClassRunStart(content, SnapToCharStart(content, index));
    const int32_t stop = GetClassRunEnd(content, start);
    index = start;
    end = stop;
    if (word != nullptr)
        word->assign(content.substr(static_cast<size_t>(start), static_cast<size_t>(stop - start)));
    return true;
}

// Forward passes the rest of the run and then the blanks after it; backward passes blanks first
// and then goes to the run's start. In "foo  bar", with two spaces, index 1 moves forward to 5,
// and 5 moves back to 0.
bool CEditTextBuffer::MoveByWord(int32_t line, int32_t index, int32_t& newLine, int32_t& newIndex,
                                 bool forward) const {
    newLine = line;
    newIndex = index;
    if (line < 0 || line >= GetLineCount())
        return false;
    const std::string_view content = GetLine(line).GetContent();
    const int32_t length = static_cast<int32_t>(content.size());
    index = SnapToCharStart(content, index);
    bool moved = false;
    if (forward && index < length) {
        const char first = content[static_cast<size_t>(index)];
        int32_t at = GetClassRunEnd(content, index);
        while (at < length && IsBlank(content[static_cast<size_t>(at)]))
            ++at;
        // From the last character the move ends at the text's end, unless that character was
        // a blank: then there is no word left on this line.
        moved =
            !(at == length && index + GetCharLength(content, index) == length && IsBlank(first));
        newIndex = at;
    } else if (!forward && index > 0) {
        int32_t at = GetPreviousCharStart(content, index);
        while (at > 0 && IsBlank(content[static_cast<size_t>(at)]))
            at = GetPreviousCharStart(content, at);
        newIndex = GetClassRunStart(content, at);
        moved = true;
    }
    if (moved)
        return true;
    if (forward && line + 1 < GetLineCount()) {
        newLine = line + 1;
        newIndex = 0;
        return true;
    }
    if (!forward && line > 0) {
        newLine = line - 1;
        newIndex = GetLine(line - 1).GetContentLength();
        return true;
    }
    // The forward branch may have stored the text's end in newIndex without counting it as a move,
    // so the starting position is put back, snapped to a character's start.
    newIndex = index;
    return false;
}

} // namespace tollaven
