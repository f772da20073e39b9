#pragma once
// What the colour-coded editor view does, without a widget: the layout in rows and columns, the
// scroll position and its bars, the caret and the selection, the key table, the edit commands,
// mouse selection and the wheel. The widget (color_edit_view.h) turns Qt's events into these
// calls and draws what the model says; tests drive the model directly.
//
// The selection lives in the colour scheme as {anchor line, caret line, anchor column, caret
// column} (m_startLine, m_endLine, m_startColumn, m_endColumn), in display columns.

#include <cstdint>
#include <string>
#include <string_view>

#include "viewers/editor/edit_selection.h"

namespace tollaven {

class CEditColorScheme;
class CEditTextBuffer;

// The keys of the editor's key table; everything else is kEditKeyOther.
enum EEditKey : int32_t {
    kEditKeyOther,
    kEditKeyBackspace,
    kEditKeyTab,
    kEditKeyEnter,
    kEditKeyPageUp,
    kEditKeyPageDown,
    kEditKeyHome,
    kEditKeyEnd,
    kEditKeyLeft,
    kEditKeyRight,
    kEditKeyUp,
    kEditKeyDown,
    kEditKeyInsert,
    kEditKeyDelete,
    kEditKeyA,
    kEditKeyC,
    kEditKeyV,
    kEditKeyX,
    kEditKeyY,
    kEditKeyZ,
    kEditKeyU,
};

enum EEditModifiers : uint32_t {
    kEditShift = 1,
    kEditCtrl = 2,
    kEditAlt = 4,
};

// The clipboard as the editor uses it: what goes on it and comes back are the buffer's bytes
// (the desktop's shows other programs the text they show as, and takes their text as UTF-8).
// The widget passes the desktop's, tests a fake.
class IEditClipboard {
public:
    virtual ~IEditClipboard() = default;
    virtual bool IsTextAvailable() = 0;
    virtual bool GetText(std::string& text) = 0;
    virtual bool SetText(std::string_view text) = 0;
};

// What the model asks of the window it lives in.
class IEditViewHost {
public:
    virtual ~IEditViewHost() = default;
    // Lines first..last need drawing again; last -1 means to the end, (0, -1) everything.
    virtual void InvalidateLines(int32_t first, int32_t last) = 0;
    // The scroll position, the text's size or the layout changed.
    virtual void UpdateScrollBars() = 0;
    // After every edit.
    virtual void OnTextChanged() = 0;
    // After an edit, with the line count; the host decides when the text is coloured again.
    virtual void ScheduleRecolour() = 0;
};

// One scroll bar as a QScrollBar takes it: positions 0..maximum, a page of `page`.
struct SScrollBarState {
    bool visible = false;
    bool enabled = false;
    int32_t maximum = 0;
    int32_t page = 0;
    int32_t position = 0;

    bool operator==(const SScrollBarState&) const = default;
};

// The line-number margin in characters for a text of `lineCount` lines (0 without a margin).
int32_t GetLineNumberWidth(int32_t lineCount, bool showLineNumbers);

class CEditViewModel {
public:
    CEditViewModel(CEditColorScheme& scheme, IEditViewHost& host);

    void SetBuffer(CEditTextBuffer* buffer) { m_buffer = buffer; }
    CEditTextBuffer* GetBuffer() const { return m_buffer; }
    void SetClipboard(IEditClipboard* clipboard) { m_clipboard = clipboard; }

    bool m_readOnly = false;
    bool m_textShown = true;
    bool m_showLineNumbers = true;
    // The first visible line is at the end of the text, so new text keeps it in view.
    bool m_atEnd = false;
    bool m_mouseCaptured = false;

    bool HasText() const;
    bool IsEditable() const { return HasText() && !m_readOnly; }
    int32_t GetLineNumberWidth() const;

    // Layout from the client area in pixels: visible rows and columns (rounded up), margin.
    void SetClientSize(int32_t width, int32_t height);
    // The visible columns that show text: the margin takes its columns from the window's.
    int32_t GetTextColumns() const;
    void RefreshMargin();
    // The scroll position within its bounds; sets the at-end flag.
    void ClampScroll();
    void SetFirstVisible(int32_t line, int32_t column);
    SScrollBarState GetVerticalBar() const;
    SScrollBarState GetHorizontalBar() const;
    void UpdateAtEnd();
    // The wheel: `notches` (delta / 120, fractional) scrolls 3 lines a notch, sideways (Shift)
    // 4 columns. Fine wheels and touchpads send parts of a notch: what does not make a whole
    // line or column waits for the next turn the same way. True when something scrolled.
    bool Wheel(double notches, bool sideways);
    // Ctrl+Up/Down: the view moves by lines, the caret stays.
    void ScrollLines(int32_t lines);

    // Caret and selection.
    const SEditSelection& GetSelection() const;
    void SetCaret(int32_t line, int32_t column, bool collapse, bool redraw, bool scroll);
    void MoveCaret(int32_t lines, int32_t columns, bool collapse);
    void SetSelection(const SEditSelection& record, bool redraw);
    void SelectOffsets(int32_t start, int32_t end, bool redraw);
    // The caret's place in pixels of the client area; false when it lies outside the text area.
    bool GetCaretPoint(int32_t& x, int32_t& y) const;

    // The key table; false when the key goes on to the window (shortcuts, the framework).
    bool HandleKey(EEditKey key, uint32_t modifiers);
    // Typed text (UTF-8): replaces the selection when editable; control characters are left out.
    bool TypeText(std::string_view text);

    // The edit commands and whether each is enabled now.
    bool CanCopy() const;
    bool CanCut() const;
    bool CanPaste() const;
    bool CanSelectAll() const;
    bool CanUndo() const;
    bool CanRedo() const;
    void Copy();
    void Cut();
    void Paste();
    void SelectAll();
    void Undo();
    void Redo();
    void Backspace(bool word);
    void Delete(bool word);
    void ChangeCase(bool upper);
    void ReplaceSelection(std::string_view text);

    // The cell under a point of the client area: column (negative in the margin) and line.
    void CellAt(int32_t x, int32_t y, int32_t& line, int32_t& column) const;
    bool IsInMargin(int32_t x) const;
    void MousePress(int32_t x, int32_t y, uint32_t modifiers);
    void MouseMove(int32_t x, int32_t y, uint32_t modifiers);
    void MouseRelease();
    void MouseDoubleClick(int32_t x, int32_t y);

private:
    // The line clamped to the text and the column snapped to a character of it.
    void ClampPosition(int32_t& line, int32_t& column) const;
    void InvalidateSelectionLines(const SEditSelection& selection);
    // (line, column) moved by one character; false when there is none that way.
    bool StepChar(int32_t& line, int32_t& column, bool forward) const;
    bool StepWord(int32_t& line, int32_t& column, bool forward) const;
    // The word around (line, column) in columns; false outside the line's text.
    bool WordAt(int32_t line, int32_t column, int32_t& start, int32_t& end) const;
    void SelectWordAt(int32_t line, int32_t column);
    // From the start of the anchor line to the start of the caret line.
    void SelectLines(int32_t anchorLine, int32_t caretLine);
    void ExtendByWords(int32_t line, int32_t column);
    // With an empty selection, the character or word after (forward) or before the caret.
    void DeleteBeside(bool forward, bool word);
    void DeleteTo(int32_t line, int32_t column, bool forward);
    void AfterEdit(int32_t result, int32_t linesBefore, int32_t firstLine, bool recolour);

    CEditColorScheme& m_scheme;
    IEditViewHost& m_host;
    CEditTextBuffer* m_buffer = nullptr;
    IEditClipboard* m_clipboard = nullptr;
    int32_t m_preferredColumn = 0;
    // Where the last vertical move left the caret.
    int32_t m_verticalLine = -1;
    int32_t m_verticalColumn = -1;
    // The press that started a mouse selection.
    int32_t m_pressLine = 0;
    int32_t m_pressColumn = 0;
    bool m_pressInMargin = false;
    int32_t m_marginAnchorLine = 0;
    // The parts of a line and of a column that turns of the wheel left over.
    double m_wheelLines = 0;
    double m_wheelColumns = 0;
};

} // namespace tollaven
