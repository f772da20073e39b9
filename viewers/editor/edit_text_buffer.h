#pragma once
// The document model of the colour-coded text editor: lines of bytes (see edit_text_chars.h
// for what a character is), each with its own line end, display width and colour spans; one
// edit primitive, ReplaceText, that records undoable actions; change stamps and a save point for
// the modified state. It is also the line sink through which the syntax rules draw the visible
// lines with the colours and font of a colour scheme.
//
// Positions are (line, byte index in the line's stored text), both 32-bit. An absolute offset
// counts bytes from the start of the text, line ends included.

#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "viewers/editor/edit_line_sink.h"
#include "viewers/editor/edit_selection.h"

namespace tollaven {

class CEditColorScheme;
class IEditDrawing;
class ISyntaxRules;

struct SColorSpan {
    int32_t m_start = 0;
    int32_t m_length = 0;
    int32_t m_color = 0;
};

class CEditLine {
public:
    // The characters followed by the line end ("\r\n", "\n" or "\r"); the last line has none.
    std::string m_text;
    int32_t m_tabCount = 0;
    // Columns of the text before the line end, tabs expanded.
    int32_t m_displayWidth = 0;
    // Bits 1, 2, 4 and 8 tint the line's number in the margin.
    uint32_t m_markers = 0;
    std::vector<SColorSpan> m_spans;

    int32_t GetLength() const { return static_cast<int32_t>(m_text.size()); }
    int32_t GetContentLength() const;
    std::string_view GetContent() const { return {m_text.data(), size_t(GetContentLength())}; }
    bool HasLineEnd() const { return GetContentLength() < GetLength(); }
};

// One recorded edit. Its places are absolute offsets, not (line, index): a text that undo
// brings back is the same text, but not always split into the same lines (a CR at the end of
// one line and a LF starting the next come back as one CR LF line end).
struct CEditAction {
    // The bytes the edit inserted (typed line breaks already made CR LF) and removed.
    std::string m_newText;
    std::string m_oldText;
    int32_t m_start = 0;
    // The end of the replaced range before the edit, and of the new text after it.
    int32_t m_oldEnd = 0;
    int32_t m_newEnd = 0;
};

// What an edit answers: the lines after the edited ones may need new colours, or not, or the
// edit was refused because the text would pass the length limit (nothing changed).
constexpr int32_t kEditRecolor = -1;
constexpr int32_t kEditDone = 0;
constexpr int32_t kEditRefused = 1;

// Positions are 32-bit, so no text may be longer than this.
constexpr int32_t kMaxEditTextLength = std::numeric_limits<int32_t>::max();

class CEditTextBuffer : public IEditLineSink {
public:
    // `maxLength` caps the total length; an edit that would pass it is refused.
    explicit CEditTextBuffer(int32_t maxLength = kMaxEditTextLength);
    ~CEditTextBuffer() override;
    CEditTextBuffer(const CEditTextBuffer&) = delete;
    CEditTextBuffer& operator=(const CEditTextBuffer&) = delete;

    void SetSyntaxRules(ISyntaxRules* rules, bool owns);
    ISyntaxRules* GetSyntaxRules() const { return m_rules; }

    // Below 1 becomes 4, above 100 becomes 100.
    void SetTabWidth(int32_t width);
    int32_t GetTabWidth() const { return m_tabWidth; }

    void EnableUndo(bool enable);
    void ClearUndo();
    bool CanUndo() const { return m_undoEnabled && m_actionPosition > 0; }
    bool CanRedo() const {
        return m_undoEnabled && m_actionPosition < static_cast<int32_t>(m_actions.size());
    }
    int32_t SetSavePoint();
    bool IsModified() const;

    int32_t GetLineCount() const { return static_cast<int32_t>(m_lines.size()); }
    const CEditLine& GetLine(int32_t line) const { return *m_lines[static_cast<size_t>(line)]; }
    CEditLine& GetLine(int32_t line) { return *m_lines[static_cast<size_t>(line)]; }
    int32_t GetTotalLength() const { return m_totalLength; }
    int32_t GetLongestLine() const { return m_longestLine; }
    int32_t GetWidestLine() const { return m_widestLine; }
    uint32_t GetChangeStamp() const { return m_changeStamp; }
    int32_t GetActionCount() const { return static_cast<int32_t>(m_actions.size()); }
    int32_t GetActionPosition() const { return m_actionPosition; }

    // Replaces (line, position)..(*endLine, *endPosition) by the text (empty deletes); the ends
    // then hold the end of the inserted text. An end beyond a line's text takes its line end.
    // Line breaks of the text after its first become CR LF. Positions are clamped to the text
    // and moved to the start of the character they fall in.
    int32_t ReplaceText(int32_t line, int32_t position, int32_t* endLine, int32_t* endPosition,
                        std::string_view text);
    // The whole text, or more text at its end, with the line ends as written.
    int32_t SetText(std::string_view text);
    int32_t AppendText(std::string_view text);
    // Replaces the selection's text and collapses the selection to the end of the new text.
    int32_t ReplaceSelection(SEditSelection& selection, std::string_view text);
    // Both collapse the selection to the end of the re-inserted text; false when nothing was
    // done.
    bool Undo(SEditSelection& selection);
    bool Redo(SEditSelection& selection);

    // Display columns (tabs expanded, one column a character) and byte indexes on one line.
    int32_t CharToColumn(int32_t line, int32_t index) const;
    int32_t ColumnToChar(int32_t line, int32_t column) const;
    // Clamps the column to the line and moves one inside a tab's expansion back to the tab;
    // whether it changed.
    bool SnapColumn(int32_t line, int32_t& column) const;
    std::string GetExpandedText(int32_t line) const;
    // The index of the character after, or before, the one at `index` (caret steps).
    int32_t GetNextCharIndex(int32_t line, int32_t index) const;
    int32_t GetPreviousCharIndex(int32_t line, int32_t index) const;

    // A position inside a line end becomes the end of that line's text.
    void OffsetToPosition(int32_t offset, int32_t& line, int32_t& index) const;
    int32_t PositionToOffset(int32_t line, int32_t index) const;
    // The ends ordered, lines clamped to the text and columns to their lines.
    void NormalizeSelection(const SEditSelection& selection, int32_t& startLine, int32_t& endLine,
                            int32_t& startColumn, int32_t& endColumn) const;
    // The selection's absolute offsets and, when asked, its text.
    void GetText(const SEditSelection& selection, int32_t* startOffset, int32_t* endOffset,
                 std::string* text) const;
    std::string GetAllText() const;
    // The run of characters of one class around `index`: its start in `index`, its end in
    // `end`. False when the index lies outside the line's text.
    bool GetWordAt(int32_t line, int32_t& index, int32_t& end, std::string* word) const;
    bool MoveByWord(int32_t line, int32_t index, int32_t& newLine, int32_t& newIndex,
                    bool forward) const;

    // Draws the visible lines from firstLine to lastLine (below 1: to the last line) of the
    // scheme's layout, colouring the text first when `autoColor`.
    void ColorVisibleLines(IEditDrawing& drawing, CEditColorScheme& scheme, int32_t firstLine,
                           int32_t lastLine, bool autoColor);

    // Empty when the lines, lengths and action position agree; else what is wrong.
    std::string CheckInvariants() const;

    // The line sink, for the syntax rules.
    void BeginRender() override;
    void EndRender() override;
    void BeginLine(int32_t line) override;
    void EndLine(int32_t line) override;
    SLineSelection GetLineSelection(int32_t line) override;
    void PutCell(std::string_view character, int32_t color, bool selected, int32_t column) override;
    void PutCells(std::string_view cells, int32_t color, bool selected, int32_t column) override;

private:
    struct SRenderRun {
        int32_t m_startColumn = 0;
        int32_t m_cells = 0;
        uint32_t m_textColor = 0;
        uint32_t m_backColor = 0;
        int32_t m_byteStart = 0;
    };

    int32_t DoReplace(int32_t line, int32_t position, int32_t* endLine, int32_t* endPosition,
                      std::string_view text, bool keepBreaks);
    // Undo and redo: the bytes from `start` to `end` become `text`.
    void Reapply(int32_t start, int32_t end, const std::string& text, SEditSelection& selection);
    // Whether the edit of (line, position)..(endLine, endIndex) by `text` may change the
    // colours of later lines.
    bool NeedsRecolor(int32_t line, int32_t position, int32_t endLine, int32_t endIndex,
                      std::string_view text) const;
    // Replaces the bytes from..to (absolute offsets) and splits what changed into lines again.
    void ReplaceBytes(int32_t from, int32_t to, std::string_view bytes, std::string* removed);
    // The same between two byte positions as GetBytePosition gives them.
    // The same between two byte positions as GetBytePosition gives them; the end arguments
    // receive the position behind the new bytes.
    void ReplaceRange(int32_t line1, int32_t index1, int32_t line2, int32_t index2,
                      std::string_view bytes, std::string* removed, int32_t& endLine,
                      int32_t& endIndex);
    void ReplaceLines(int32_t first, int32_t last, std::string_view text);
    // The line holding the byte at `offset` (the end of the text: the last line) and the index
    // of that byte in its stored text.
    void GetBytePosition(int32_t offset, int32_t& line, int32_t& index) const;
    void NormalizeRangeEnd(int32_t line, int32_t& endLine, int32_t& endIndex) const;
    bool IsStructureCharAt(const CEditLine& line, int32_t index) const;

    void DeleteChars(CEditLine& line, int32_t from, int32_t to);
    void InsertChars(CEditLine& line, int32_t position, std::string_view chars);
    void MeasureLine(CEditLine& line) const;
    void RecomputeExtremes();
    // The longest and widest line are kept up to date as lines come and go; only a line that
    // held a maximum going or shrinking sends the next update through all lines.
    void NoteLineLeaving(const CEditLine& line);
    void NoteLineArriving(const CEditLine& line);
    void UpdateExtremes();
    void RaiseChangeStamp();
    void CollapseSelection(SEditSelection& selection, int32_t line, int32_t index) const;
    void AssertInvariants() const;

    // Grows the current run by one cell, or starts a new one where the colours change.
    void AddRenderCell(int32_t color, bool selected, int32_t column);
    void DrawMargin(int32_t top, int32_t bottom, int32_t line);

    std::vector<std::unique_ptr<CEditLine>> m_lines;
    std::vector<std::unique_ptr<CEditAction>> m_actions;
    int32_t m_longestLine = 0;
    int32_t m_widestLine = 0;
    int32_t m_totalLength = 0;
    bool m_extremesStale = false;
    int32_t m_maxLength;
    int32_t m_actionPosition = 0;
    int32_t m_savedActionPosition = 0;
    int32_t m_tabWidth = 4;
    int32_t m_lastTypedClass = -1;
    bool m_undoEnabled = false;
    ISyntaxRules* m_rules = nullptr;
    bool m_ownsRules = false;

    // The state of one paint.
    CEditColorScheme* m_scheme = nullptr;
    IEditDrawing* m_drawing = nullptr;
    int32_t m_renderLine = 0;
    int32_t m_renderRow = 0;
    uint32_t m_renderMarkers = 0;
    std::vector<SRenderRun> m_renderRuns;
    std::string m_renderChars;

    uint32_t m_changeStamp = 0;
    uint32_t m_savedChangeStamp = 0;
};

} // namespace tollaven
