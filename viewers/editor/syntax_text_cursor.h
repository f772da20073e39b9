#pragma once
// A position in a text buffer that moves character by character (byte by byte) across lines,
// so that the lexer's constructs may run over line ends.

#include <cstdint>
#include <string_view>

#include "viewers/editor/edit_text_buffer.h"

namespace tollaven {

class CTextCursor {
public:
    CTextCursor(const CEditTextBuffer& buffer, int32_t line, int32_t position)
        : m_buffer(&buffer), m_line(line), m_position(position) {
        Settle();
    }

    // Past the end of the text.
    bool IsEmpty() const { return m_line >= m_buffer->GetLineCount(); }
    // The character, or 0 when empty.
    char Peek() const { return IsEmpty() ? '\0' : m_text[static_cast<size_t>(m_position)]; }
    void Next() {
        if (IsEmpty())
            return;
        ++m_position;
        if (m_position >= static_cast<int32_t>(m_text.size())) {
            ++m_line;
            m_position = 0;
            Settle();
        }
    }
    int32_t GetLine() const { return m_line; }
    // The byte position in the line; past the end, the length of the last line.
    int32_t GetColumn() const {
        if (!IsEmpty())
            return m_position;
        const int32_t count = m_buffer->GetLineCount();
        return count > 0 ? m_buffer->GetLine(count - 1).GetLength() : 0;
    }
    // The rest of the current line's stored text.
    std::string_view GetLineRest() const {
        return IsEmpty() ? std::string_view() : m_text.substr(static_cast<size_t>(m_position));
    }
    std::string_view GetLineText() const { return m_text; }
    // Moves to a position on the current line (at most its length).
    void MoveInLine(int32_t position) {
        m_position = position;
        Settle();
    }
    // Moves to the start of the next line.
    void NextLine() {
        ++m_line;
        m_position = 0;
        Settle();
    }

private:
    // Skips past line ends of the text (only the last line can be empty).
    void Settle() {
        const int32_t count = m_buffer->GetLineCount();
        while (m_line < count) {
            m_text = m_buffer->GetLine(m_line).m_text;
            if (m_position < static_cast<int32_t>(m_text.size()))
                return;
            ++m_line;
            m_position = 0;
        }
        m_line = count;
        m_position = 0;
        m_text = {};
    }

    const CEditTextBuffer* m_buffer;
    int32_t m_line;
    int32_t m_position;
    std::string_view m_text;
};

} // namespace tollaven
