#pragma once
// Runs an edit script, read from bytes, on the editor's text buffer and on a plain string beside
// it: inserts, deletes and replacements with CR, LF and CR LF at any place, appends, undo and
// redo. After every step the two texts must agree, the buffer's lines must keep their rules, and
// undo and redo must bring back the text each action position had; at the end, undoing
// everything must give the text the script started with. Shared by the differential test and
// the fuzz target.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "viewers/editor/edit_text_buffer.h"
#include "viewers/editor/edit_text_chars.h"

namespace tollaven::edit_script {

// Pieces of inserted text: line breaks of every kind, tabs, UTF-8 characters, stray bytes, the
// halves of a broken sequence and the structure characters of the languages.
constexpr std::string_view kPieces[] = {
    "a",        "bc",   " ",    "\t", "\r", "\n", "\r\n", "\xc3\xa9", "\xe2\x82\xac",
    "\xe2\x82", "\xac", "\xff", "/*", "*/", "\"", "<a>",  "x y",      "\n\r",
};

class CByteReader {
public:
    explicit CByteReader(std::string_view bytes) : m_bytes(bytes) {}
    bool AtEnd() const { return m_at >= m_bytes.size(); }
    uint32_t Next() { return AtEnd() ? 0 : static_cast<uint8_t>(m_bytes[m_at++]); }

private:
    std::string_view m_bytes;
    size_t m_at = 0;
};

// The text as an insertion leaves it: the first line break as written, later ones CR LF.
inline std::string WithTypedBreaks(std::string_view text) {
    std::string out;
    bool first = true;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c != '\r' && c != '\n') {
            out += c;
            continue;
        }
        const bool crlf = c == '\r' && i + 1 < text.size() && text[i + 1] == '\n';
        if (first)
            out += crlf ? "\r\n" : std::string(1, c);
        else
            out += "\r\n";
        first = false;
        if (crlf)
            ++i;
    }
    return out;
}

class CEditScript {
public:
    explicit CEditScript(std::string_view bytes) : m_reader(bytes) {}

    // Empty when every step held; else the first fault.
    std::string Run() {
        const std::string initial = NextText();
        m_buffer.SetText(initial);
        m_buffer.EnableUndo(true);
        m_model = initial;
        m_states = {initial};
        std::string fault = Check("initial text");
        for (int step = 0; fault.empty() && !m_reader.AtEnd() && step < 400; ++step)
            fault = Step();
        if (!fault.empty())
            return fault;
        SEditSelection selection;
        while (m_buffer.Undo(selection)) {
        }
        m_model = initial;
        return Check("undoing everything");
    }

private:
    std::string NextText() {
        std::string text;
        const uint32_t count = m_reader.Next() % 6;
        for (uint32_t i = 0; i < count; ++i)
            text += kPieces[m_reader.Next() % std::size(kPieces)];
        return text;
    }

    // A position on a character start of a line's text; with `pastText`, possibly beyond it.
    void NextPosition(int32_t& line, int32_t& index, bool pastText) {
        line =
            static_cast<int32_t>(m_reader.Next() % static_cast<uint32_t>(m_buffer.GetLineCount()));
        const std::string_view content = m_buffer.GetLine(line).GetContent();
        const uint32_t limit = static_cast<uint32_t>(content.size()) + (pastText ? 3 : 1);
        index = static_cast<int32_t>(m_reader.Next() % limit);
        if (index <= static_cast<int32_t>(content.size()))
            index = SnapToCharStart(content, index);
    }

    int64_t OffsetOf(int32_t line, int32_t index) const {
        int64_t offset = 0;
        for (int32_t i = 0; i < line; ++i)
            offset += m_buffer.GetLine(i).GetLength();
        const CEditLine& text = m_buffer.GetLine(line);
        // An end past the text takes the line end with it.
        return offset + (index > text.GetContentLength() ? text.GetLength() : index);
    }

    std::string Step() {
        const uint32_t op = m_reader.Next() % 6;
        SEditSelection selection;
        if (op == 4 || op == 5) {
            const bool acted = op == 4 ? m_buffer.Undo(selection) : m_buffer.Redo(selection);
            if (!acted)
                return Check("nothing to undo or redo");
            m_model = m_states[static_cast<size_t>(m_buffer.GetActionPosition())];
            return Check(op == 4 ? "undo" : "redo");
        }
        int32_t line = 0;
        int32_t index = 0;
        NextPosition(line, index, false);
        int32_t endLine = line;
        int32_t endIndex = index;
        if (op == 1 || op == 2) {
            NextPosition(endLine, endIndex, true);
            const int64_t start = OffsetOf(line, index);
            const int64_t end = OffsetOf(endLine, endIndex);
            if (end < start) {
                std::swap(line, endLine);
                std::swap(index, endIndex);
                index = std::min(index, m_buffer.GetLine(line).GetContentLength());
            } else if (end == start) {
                endLine = line;
                endIndex = index;
            }
        }
        const std::string text = op == 1 ? std::string() : NextText();
        const bool append = op == 3;
        std::string inserted = append ? text : WithTypedBreaks(text);
        int64_t from = append ? static_cast<int64_t>(m_model.size()) : OffsetOf(line, index);
        const int64_t to = append ? from : OffsetOf(endLine, endIndex);
        if (append)
            m_buffer.AppendText(text);
        else
            m_buffer.ReplaceText(line, index, &endLine, &endIndex, text);
        m_model.replace(static_cast<size_t>(from), static_cast<size_t>(to - from), inserted);
        // The end may lie inside a line end (behind an inserted CR whose LF was there).
        const int64_t end = OffsetOf(endLine, 0) + endIndex;
        if (!append && end != from + static_cast<int64_t>(inserted.size()))
            return "the end of an insertion at " + std::to_string(from) + " is " +
                   std::to_string(end) + ", not behind its " + std::to_string(inserted.size()) +
                   " bytes";
        m_states.resize(static_cast<size_t>(m_buffer.GetActionPosition()) + 1);
        m_states.back() = m_model;
        return Check(append ? "append" : "replace");
    }

    std::string Check(const char* step) const {
        if (m_buffer.GetAllText() != m_model)
            return std::string("text differs from the model after ") + step;
        std::string fault = m_buffer.CheckInvariants();
        if (!fault.empty())
            return fault + " after " + step;
        int64_t total = 0;
        for (int32_t i = 0; i < m_buffer.GetLineCount(); ++i)
            total += m_buffer.GetLine(i).GetLength();
        if (total != m_buffer.GetTotalLength())
            return std::string("total length wrong after ") + step;
        return {};
    }

    CByteReader m_reader;
    CEditTextBuffer m_buffer;
    std::string m_model;
    // The text at each action position.
    std::vector<std::string> m_states;
};

} // namespace tollaven::edit_script
