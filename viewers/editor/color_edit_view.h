#pragma once
// The colour-coded editor view: a text buffer shown with syntax colours and line numbers, a
// caret and a selection, edited from the keyboard and the clipboard, scrolled by its bars and the
// wheel, selected with the mouse, printed, and able to follow a transfer log live. The content
// pane derives from it. What it does lives in CEditViewModel; this is the widget around it.

#include <QWidget>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/window/command_target.h"
#include "platform/window/window.h"
#include "viewers/editor/edit_log_follower.h"
#include "viewers/editor/edit_recolour.h"
#include "viewers/editor/edit_view_model.h"

class QScrollBar;
class QTimer;

namespace tollaven {

class CEditColorScheme;
class CEditTextBuffer;
class CDelayedMessageService;
class IClockSource;
class ILog;
class ISyntaxRules;

// The document a view edits for: its title heads printed pages, and its modified flag follows
// the buffer's.
class IEditViewDocument {
public:
    virtual ~IEditViewDocument() = default;
    virtual std::string GetTitle() const = 0;
    virtual void SetModifiedFlag(bool modified) = 0;
};

// Command ids of the view.
inline constexpr uint32_t kIdFilePrint = 57607;
inline constexpr uint32_t kIdFilePrintDirect = 57608;
inline constexpr uint32_t kIdFilePrintPreview = 57609;
inline constexpr uint32_t kIdEditCopy = 57634;
inline constexpr uint32_t kIdEditCut = 57635;
inline constexpr uint32_t kIdEditPaste = 57637;
inline constexpr uint32_t kIdEditSelectAll = 57642;
inline constexpr uint32_t kIdEditUndo = 57643;
inline constexpr uint32_t kIdEditRedo = 57644;

class CColorEditView : public CWindow<QWidget>, public CCommandTarget, private IEditViewHost {
public:
    // The clock and service of the recolouring wait; null for the process's.
    explicit CColorEditView(QWidget* parent = nullptr, IClockSource* clock = nullptr,
                            CDelayedMessageService* service = nullptr);
    ~CColorEditView() override;

    // The name views are made by (CreateObject).
    static constexpr const char* kClassName = "CColorEditView";

    void SetBuffer(CEditTextBuffer* buffer, bool owns);
    CEditTextBuffer* GetBuffer() const { return m_buffer; }
    void SetSyntaxRules(ISyntaxRules* rules, bool owns, bool redraw);
    void SetTabSize(int32_t width, bool redraw);
    void SetShowLineNumbers(bool show, bool redraw);
    bool GetShowLineNumbers() const { return m_model.m_showLineNumbers; }
    // firstLine: 0 the top, above 0 that line, below 0 the end while the view is at the end.
    void SetText(std::string_view text, bool redraw, int32_t firstLine);
    void AppendText(std::string_view text, bool redraw, int32_t firstLine);
    // The previous flag.
    bool SetReadOnly(bool readOnly);
    void ShowText(bool show, bool redraw);
    // False suspends drawing; true after a suspension lays out and redraws everything.
    void SetRedraw(bool redraw);
    void EnableUndo(bool enable);
    void ClearUndo();
    void SetSavePoint();
    SEditSelection GetSelection() const { return m_model.GetSelection(); }
    void SetSelection(const SEditSelection& record, bool redraw);
    void SelectOffsets(int32_t start, int32_t end, bool redraw);
    void GetFirstVisible(int32_t& line, int32_t& column) const;
    void SetFirstVisible(int32_t line, int32_t column);
    // Follows the log (null: none, and the text is emptied).
    void AttachLog(ILog* log);
    void SetDocument(IEditViewDocument* document) { m_document = document; }
    // The clipboard the edit commands use; null for the desktop's.
    void SetClipboard(IEditClipboard* clipboard);

    CEditViewModel& Model() { return m_model; }
    CEditColorScheme& Scheme() { return *m_scheme; }
    const CRecolourScheduler& Recolour() const { return m_recolour; }
    QScrollBar* VerticalBar() const { return m_verticalBar; }
    QScrollBar* HorizontalBar() const { return m_horizontalBar; }
    // A scroll code (scroll_code.h) on a bar, as its arrows and trough give them.
    void OnVScroll(int code, int thumbPosition);
    void OnHScroll(int code, int thumbPosition);

    LResult OnMessage(uint32_t message, WParam wParam, LParam lParam) override;

protected:
    // After every edit: the document's modified flag follows the buffer.
    void OnTextChanged() override;

    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void changeEvent(QEvent* event) override;
    QVariant inputMethodQuery(Qt::InputMethodQuery query) const override;
    void inputMethodEvent(QInputMethodEvent* event) override;

private:
    // IEditViewHost.
    void InvalidateLines(int32_t first, int32_t last) override;
    void UpdateScrollBars() override;
    void ScheduleRecolour() override;

    void AddEditCommands();
    void AddPrintCommands();
    void Layout();
    void UpdateFromLog();
    void ApplyText(std::string_view text, bool append, bool redraw, int32_t firstLine);
    void RestartCaretBlink();
    void OnBarAction(QScrollBar& bar, int action, bool vertical);
    bool HandleKeyEvent(QKeyEvent* event);
    std::string GetTitle() const;

    std::unique_ptr<CEditColorScheme> m_scheme;
    CEditViewModel m_model;
    std::unique_ptr<IEditClipboard> m_desktopClipboard;
    CEditTextBuffer* m_buffer = nullptr;
    bool m_ownsBuffer = false;
    ISyntaxRules* m_rules = nullptr;
    bool m_ownsRules = false;
    CRecolourScheduler m_recolour;
    CEditLogFollower m_logFollower;
    IEditViewDocument* m_document = nullptr;
    QScrollBar* m_verticalBar = nullptr;
    QScrollBar* m_horizontalBar = nullptr;
    QTimer* m_caretTimer = nullptr;
    bool m_caretOn = true;
    bool m_redrawSuspended = false;
    bool m_updatingBars = false;
    int32_t m_sizeCount = 0;
    // A key the shortcut pass already ran, whose key press is then only swallowed.
    int m_overriddenKey = 0;
};

} // namespace tollaven
