/*
 * Puts a Qt widget round the editor's model. Qt events are translated into the model's own key,
 * modifier and scroll codes and passed to it, and the model calls back through InvalidateLines,
 * UpdateScrollBars and ScheduleRecolour to get the screen and bars brought up to date. Scroll
 * position and selection live in the shared colour scheme, which paintEvent hands to the buffer
 * for drawing. Log changes and recolour ticks arrive as window messages in OnMessage. Text, size
 * or margin changes must reach the model before the bars are recomputed, since the bars take their
 * state from it.
 */
#include "viewers/editor/color_edit_view.h"

#include <QApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QPrinter>
#include <QScrollBar>
#include <QStyle>
#include <QTimer>
#include <algorithm>

#include "core/log/log.h"
#include "platform/window/print_job.h"
#include "platform/window/runtime_class.h"
#include "platform/window/scroll_code.h"
#include "viewers/editor/edit_color_scheme.h"
#include "viewers/editor/edit_desktop_clipboard.h"
#include "viewers/editor/edit_print_job.h"
#include "viewers/editor/edit_text_buffer.h"
#include "viewers/editor/painter_edit_drawing.h"
#include "viewers/editor/syntax_rules.h"

namespace tollaven {

namespace {

// A first visible line past any text: the view scrolls to its end.
constexpr int32_t kLastLine = 1000000;

// The initialiser registers the factory during static initialisation, before any view has been
// made. Views made this way get the constructor's default clock and service.
const bool kRegistered = RegisterRuntimeClass(CColorEditView::kClassName, [](QWidget* parent) {
    return static_cast<QWidget*>(new CColorEditView(parent));
});

// Red sits in the lowest byte: 0xFF8040 gives red 0x40, green 0x80 and blue 0xFF.
QColor ToQColor(uint32_t color) {
    return QColor(color & 0xFF, (color >> 8) & 0xFF, (color >> 16) & 0xFF);
}

uint32_t ToEditModifiers(Qt::KeyboardModifiers modifiers) {
    uint32_t result = 0;
    if (modifiers & Qt::ShiftModifier)
        result |= kEditShift;
    if (modifiers & Qt::ControlModifier)
        result |= kEditCtrl;
    if (modifiers & Qt::AltModifier)
        result |= kEditAlt;
    return result;
}

// Keys outside this list become kEditKeyOther, which HandleKeyEvent never passes to the model, so
// letters and digits go on to be typed as text. Return and the keypad's Enter count as one key.
EEditKey ToEditKey(int key) {
    switch (key) {
    case Qt::Key_Backspace:
        return kEditKeyBackspace;
    case Qt::Key_Tab:
        return kEditKeyTab;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return kEditKeyEnter;
    case Qt::Key_PageUp:
        return kEditKeyPageUp;
    case Qt::Key_PageDown:
        return kEditKeyPageDown;
    case Qt::Key_Home:
        return kEditKeyHome;
    case Qt::Key_End:
        return kEditKeyEnd;
    case Qt::Key_Left:
        return kEditKeyLeft;
    case Qt::Key_Right:
        return kEditKeyRight;
    case Qt::Key_Up:
        return kEditKeyUp;
    case Qt::Key_Down:
        return kEditKeyDown;
    case Qt::Key_Insert:
        return kEditKeyInsert;
    case Qt::Key_Delete:
        return kEditKeyDelete;
    case Qt::Key_A:
        return kEditKeyA;
    case Qt::Key_C:
        return kEditKeyC;
    case Qt::Key_V:
        return kEditKeyV;
    case Qt::Key_X:
        return kEditKeyX;
    case Qt::Key_Y:
        return kEditKeyY;
    case Qt::Key_Z:
        return kEditKeyZ;
    case Qt::Key_U:
        return kEditKeyU;
    default:
        return kEditKeyOther;
    }
}

// Gives -1 for slider actions that have no scroll code, which OnBarAction ignores.
int ToScrollCode(int action) {
    switch (action) {
    case QAbstractSlider::SliderSingleStepSub:
        return kScrollLineUp;
    case QAbstractSlider::SliderSingleStepAdd:
        return kScrollLineDown;
    case QAbstractSlider::SliderPageStepSub:
        return kScrollPageUp;
    case QAbstractSlider::SliderPageStepAdd:
        return kScrollPageDown;
    case QAbstractSlider::SliderToMinimum:
        return kScrollTop;
    case QAbstractSlider::SliderToMaximum:
        return kScrollBottom;
    case QAbstractSlider::SliderMove:
        return kScrollThumbTrack;
    default:
        return -1;
    }
}

} // namespace

// Members are initialised in the header's order, not this list's. m_scheme must stay declared
// before m_model, whose constructor is given the scheme it points to.
CColorEditView::CColorEditView(QWidget* parent, IClockSource* clock,
                               CDelayedMessageService* service)
    : CWindow<QWidget>(parent), m_scheme(std::make_unique<CEditColorScheme>()),
      m_model(*m_scheme, *this), m_desktopClipboard(std::make_unique<CDesktopEditClipboard>()),
      m_recolour(clock, service), m_logFollower(GetHandle()) {
    (void)kRegistered;
    // Recolour ticks come to this handle as kRecolourTickMessage and are answered in OnMessage.
    m_recolour.SetWindow(GetHandle());
    m_model.SetClipboard(m_desktopClipboard.get());
    setFocusPolicy(Qt::StrongFocus);
    // Qt then skips erasing the background before a paint, so the painting code has to fill the
    // area itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_InputMethodEnabled);
    setCursor(Qt::IBeamCursor);
    m_verticalBar = new QScrollBar(Qt::Vertical, this);
    m_horizontalBar = new QScrollBar(Qt::Horizontal, this);
    for (QScrollBar* bar : {m_verticalBar, m_horizontalBar}) {
        // A child widget inherits its parent's cursor, so without this the bars would show the
        // text cursor.
        bar->setCursor(Qt::ArrowCursor);
        // Clicking a bar must not take the keyboard focus away from the text.
        bar->setFocusPolicy(Qt::NoFocus);
        // An explicit hide makes isVisibleTo report false, so UpdateScrollBars notices the first
        // time a bar appears.
        bar->hide();
        const bool vertical = bar == m_verticalBar;
        // Arrow and trough clicks come through this signal, which Qt sends after moving the slider
        // position but before changing the value. Thumb drags come through valueChanged below.
        connect(bar, &QAbstractSlider::actionTriggered, this,
                [this, bar, vertical](int action) { OnBarAction(*bar, action, vertical); });
        connect(bar, &QAbstractSlider::valueChanged, this, [this, vertical](int value) {
            // UpdateScrollBars sets ranges and values itself; without this test those changes
            // would come back as scroll requests.
            if (m_updatingBars)
                return;
            if (vertical)
                m_model.SetFirstVisible(value, m_scheme->m_firstVisibleColumn);
            else
                m_model.SetFirstVisible(m_scheme->m_firstVisibleLine, value);
        });
    }
    m_caretTimer = new QTimer(this);
    // The blink calls update directly. InvalidateLines would set m_caretOn back to true and
    // restart the timer, so the caret would never go dark.
    connect(m_caretTimer, &QTimer::timeout, this, [this] {
        m_caretOn = !m_caretOn;
        int32_t x = 0;
        int32_t y = 0;
        if (m_model.GetCaretPoint(x, y))
            update(x, y, m_scheme->GetCaretWidth() + 1, m_scheme->GetCharHeight());
    });
    AddEditCommands();
    AddPrintCommands();
}

CColorEditView::~CColorEditView() {
    // No tick or log post may reach the window while its members go.
    ReleaseHandle();
    m_recolour.Cancel();
    m_logFollower.Attach(nullptr);
    // The buffer goes before the rules, because it may still hold the rules pointer that
    // SetSyntaxRules gave it.
    if (m_ownsBuffer)
        delete m_buffer;
    if (m_ownsRules)
        delete m_rules;
}

void CColorEditView::AddEditCommands() {
    // Each row ties a command id to the model method that runs it and the one that says whether it
    // is enabled. The state is asked of the model each time, so nothing has to be refreshed when
    // the selection or undo history changes.
    struct SCommand {
        uint32_t id;
        void (CEditViewModel::*run)();
        bool (CEditViewModel::*enabled)() const;
    };
    static constexpr SCommand kCommands[] = {
        {kIdEditCopy, &CEditViewModel::Copy, &CEditViewModel::CanCopy},
        {kIdEditCut, &CEditViewModel::Cut, &CEditViewModel::CanCut},
        {kIdEditPaste, &CEditViewModel::Paste, &CEditViewModel::CanPaste},
        {kIdEditSelectAll, &CEditViewModel::SelectAll, &CEditViewModel::CanSelectAll},
        {kIdEditUndo, &CEditViewModel::Undo, &CEditViewModel::CanUndo},
        {kIdEditRedo, &CEditViewModel::Redo, &CEditViewModel::CanRedo},
    };
    for (const SCommand& command : kCommands) {
        AddCommandHandler(
            command.id, [this, run = command.run] { (m_model.*run)(); },
            [this, enabled = command.enabled](CCommandState& state) {
                state.Enable((m_model.*enabled)());
            });
    }
}

void CColorEditView::AddPrintCommands() {
    const auto hasBuffer = [this](CCommandState& state) { state.Enable(m_buffer != nullptr); };
    AddCommandHandler(
        kIdFilePrint,
        [this] {
            // The handler tests the buffer itself, so running the command does not depend on its
            // enabled state having been asked first.
            if (m_buffer == nullptr)
                return;
            CEditPrintJob job(*m_buffer, GetTitle());
            Print(job, this);
        },
        hasBuffer);
    AddCommandHandler(
        kIdFilePrintDirect,
        [this] {
            if (m_buffer == nullptr)
                return;
            CEditPrintJob job(*m_buffer, GetTitle());
            QPrinter printer(QPrinter::HighResolution);
            // Without a default printer the dialog lets the user pick one.
            if (CreatePrinterDC(printer))
                PrintDirect(job, printer);
            else
                Print(job, this);
        },
        hasBuffer);
    AddCommandHandler(
        kIdFilePrintPreview,
        [this] {
            if (m_buffer == nullptr)
                return;
            CEditPrintJob job(*m_buffer, GetTitle());
            PrintPreview(job, this);
        },
        hasBuffer);
}

std::string CColorEditView::GetTitle() const {
    if (m_document != nullptr)
        return m_document->GetTitle();
    return windowTitle().toStdString();
}

// Null falls back to the desktop clipboard, so the model is never given a null one here.
void CColorEditView::SetClipboard(IEditClipboard* clipboard) {
    m_model.SetClipboard(clipboard != nullptr ? clipboard : m_desktopClipboard.get());
}

void CColorEditView::SetBuffer(CEditTextBuffer* buffer, bool owns) {
    // Passing the current buffer again keeps it alive and only changes who owns it.
    if (m_ownsBuffer && buffer != m_buffer)
        delete m_buffer;
    m_buffer = buffer;
    m_ownsBuffer = owns;
    // The new buffer takes over the view's current rules, so rules may be set before or after the
    // buffer.
    if (m_buffer != nullptr)
        m_buffer->SetSyntaxRules(m_rules, false);
    m_model.SetBuffer(m_buffer);
    m_scheme->m_selection = {};
    Layout();
}

void CColorEditView::SetSyntaxRules(ISyntaxRules* rules, bool owns, bool redraw) {
    // The buffer lets go of the old rules before they are deleted and gets the new ones
    // afterwards, so it never holds a pointer to deleted rules.
    if (m_buffer != nullptr)
        m_buffer->SetSyntaxRules(nullptr, false);
    if (m_ownsRules && rules != m_rules)
        delete m_rules;
    m_rules = rules;
    m_ownsRules = owns;
    if (m_buffer != nullptr)
        m_buffer->SetSyntaxRules(m_rules, false);
    if (redraw)
        InvalidateLines(0, -1);
}

void CColorEditView::SetTabSize(int32_t width, bool redraw) {
    if (m_buffer == nullptr || width == m_buffer->GetTabWidth())
        return;
    // The selection's ends as characters survive the change of width; columns would not.
    SEditSelection& selection = m_scheme->m_selection;
    // Both ends must be turned into character indexes before the width changes, since the same
    // column then means another character. A caret just after a leading tab, for example, moves
    // four columns right when the width goes from 4 to 8, while its character index stays the
    // same.
    const int32_t anchorIndex =
        m_buffer->ColumnToChar(selection.m_startLine, selection.m_startColumn);
    const int32_t caretIndex = m_buffer->ColumnToChar(selection.m_endLine, selection.m_endColumn);
    m_buffer->SetTabWidth(width);
    selection.m_startColumn = m_buffer->CharToColumn(selection.m_startLine, anchorIndex);
    selection.m_endColumn = m_buffer->CharToColumn(selection.m_endLine, caretIndex);
    if (redraw) {
        UpdateScrollBars();
        InvalidateLines(0, -1);
    }
}

// The margin takes width from the text, so it is refreshed before the bars are worked out, even
// when no redraw is asked for.
void CColorEditView::SetShowLineNumbers(bool show, bool redraw) {
    m_model.m_showLineNumbers = show;
    m_model.RefreshMargin();
    UpdateScrollBars();
    if (redraw)
        InvalidateLines(0, -1);
}

void CColorEditView::ApplyText(std::string_view text, bool append, bool redraw, int32_t firstLine) {
    if (m_buffer == nullptr)
        return;
    // This must be read before the text changes, because it tells whether the user was looking at
    // the old end.
    const bool atEnd = m_model.m_atEnd;
    if (append) {
        m_buffer->AppendText(text);
    } else {
        // The old selection's lines and columns need not exist in the new text. An append leaves
        // the existing lines in place, so it keeps the selection.
        m_scheme->m_selection = {};
        m_buffer->SetText(text);
    }
    m_model.RefreshMargin();
    m_scheme->m_firstVisibleColumn = 0;
    if (firstLine == 0)
        m_scheme->m_firstVisibleLine = 0;
    else if (firstLine > 0)
        m_scheme->m_firstVisibleLine = firstLine;
    else if (atEnd)
        m_scheme->m_firstVisibleLine = kLastLine;
    // This brings the requested line, kLastLine included, back within the text that is really
    // there.
    m_model.ClampScroll();
    if (redraw) {
        UpdateScrollBars();
        InvalidateLines(0, -1);
    }
}

void CColorEditView::SetText(std::string_view text, bool redraw, int32_t firstLine) {
    ApplyText(text, false, redraw, firstLine);
}

void CColorEditView::AppendText(std::string_view text, bool redraw, int32_t firstLine) {
    ApplyText(text, true, redraw, firstLine);
}

bool CColorEditView::SetReadOnly(bool readOnly) {
    return std::exchange(m_model.m_readOnly, readOnly);
}

void CColorEditView::ShowText(bool show, bool redraw) {
    m_model.m_textShown = show;
    if (redraw) {
        UpdateScrollBars();
        InvalidateLines(0, -1);
    }
}

void CColorEditView::SetRedraw(bool redraw) {
    const bool wasSuspended = m_redrawSuspended;
    m_redrawSuspended = !redraw;
    // Only the change from suspended to active redraws. Calls do not nest: one true ends the
    // suspension however many times false was given. The flag is already cleared here, as
    // InvalidateLines would otherwise return without doing anything.
    if (redraw && wasSuspended) {
        UpdateScrollBars();
        InvalidateLines(0, -1);
    }
}

// Undo settings and the save point belong to the buffer. A call made before SetBuffer is lost and
// is not repeated for a later buffer.
void CColorEditView::EnableUndo(bool enable) {
    if (m_buffer != nullptr)
        m_buffer->EnableUndo(enable);
}

void CColorEditView::ClearUndo() {
    if (m_buffer != nullptr)
        m_buffer->ClearUndo();
}

void CColorEditView::SetSavePoint() {
    if (m_buffer != nullptr)
        m_buffer->SetSavePoint();
}

void CColorEditView::SetSelection(const SEditSelection& record, bool redraw) {
    m_model.SetSelection(record, redraw);
}

void CColorEditView::SelectOffsets(int32_t start, int32_t end, bool redraw) {
    m_model.SelectOffsets(start, end, redraw);
}

void CColorEditView::GetFirstVisible(int32_t& line, int32_t& column) const {
    line = m_scheme->m_firstVisibleLine;
    column = m_scheme->m_firstVisibleColumn;
}

void CColorEditView::SetFirstVisible(int32_t line, int32_t column) {
    m_model.SetFirstVisible(line, column);
}

void CColorEditView::AttachLog(ILog* log) {
    m_logFollower.Attach(log);
    if (log == nullptr) {
        SetText({}, true, 0);
        return;
    }
    // Shows what the log already holds without waiting for its next change message. The buffer
    // should be set first, since UpdateFromLog does nothing without one.
    UpdateFromLog();
}

void CColorEditView::UpdateFromLog() {
    // Tested before Update is called, so no change is taken from the follower while there is no
    // buffer to put it in.
    if (m_buffer == nullptr || m_logFollower.GetLog() == nullptr)
        return;
    SLogUpdate update = m_logFollower.Update();
    switch (update.action) {
    case SLogUpdate::kNone:
        return;
    case SLogUpdate::kClear:
        SetText({}, true, 0);
        break;
    // Either way the view shows the log's end.
    case SLogUpdate::kReplace:
        SetText(update.text, true, kLastLine);
        break;
    case SLogUpdate::kAppend:
        AppendText(update.text, true, kLastLine);
        break;
    }
    // Text that came from the log counts as saved, not as the user's edit.
    m_buffer->SetSavePoint();
}

LResult CColorEditView::OnMessage(uint32_t message, WParam wParam, LParam lParam) {
    if (message == kRecolourTickMessage) {
        if (m_recolour.OnTick())
            InvalidateLines(0, -1);
        return 0;
    }
    if (message == kLogChangedMessage) {
        UpdateFromLog();
        return 0;
    }
    return CWindowCore::OnMessage(message, wParam, lParam);
}

void CColorEditView::OnTextChanged() {
    // The flag is copied from the buffer, not just set, so it also drops when the buffer reports
    // itself unmodified again.
    if (m_document != nullptr && m_buffer != nullptr)
        m_document->SetModifiedFlag(m_buffer->IsModified());
}

// Schedule returning true asks for a repaint now. Otherwise the repaint waits for a tick in
// OnMessage that OnTick answers with true.
void CColorEditView::ScheduleRecolour() {
    if (m_buffer != nullptr && m_recolour.Schedule(m_buffer->GetLineCount(), m_rules != nullptr))
        InvalidateLines(0, -1);
}

void CColorEditView::InvalidateLines(int32_t first, int32_t last) {
    if (m_redrawSuspended)
        return;
    // Any repaint asked for here also shows the caret at once, so it stays visible while the user
    // types or moves.
    RestartCaretBlink();
    const int32_t lineHeight = std::max(m_scheme->GetLineHeight(), 1);
    const int32_t top = std::max(first - m_scheme->m_firstVisibleLine, 0) * lineHeight;
    const int32_t bottom =
        last < 0 ? height() : (last - m_scheme->m_firstVisibleLine + 1) * lineHeight;
    if (bottom > top)
        update(0, top, width(), bottom - top);
}

void CColorEditView::UpdateScrollBars() {
    if (m_updatingBars)
        return;
    m_updatingBars = true;
    // isVisibleTo ignores whether the view itself is on screen; isVisible would report both bars
    // as hidden while the view is hidden.
    const bool hadVertical = m_verticalBar->isVisibleTo(this);
    const bool hadHorizontal = m_horizontalBar->isVisibleTo(this);
    const auto apply = [](QScrollBar& bar, const SScrollBarState& state) {
        bar.setVisible(state.visible);
        // The range goes before the value, because a slider cuts its value to the current range:
        // position 80 would become 50 under an old maximum of 50.
        bar.setRange(0, state.maximum);
        bar.setPageStep(std::max(state.page, 1));
        bar.setSingleStep(1);
        bar.setValue(state.position);
        bar.setEnabled(state.enabled);
    };
    apply(*m_verticalBar, m_model.GetVerticalBar());
    apply(*m_horizontalBar, m_model.GetHorizontalBar());
    // Cleared before Layout, which calls back into this method and would otherwise be turned away.
    // The calls end once a pass leaves both bars as visible as they were.
    m_updatingBars = false;
    // A bar that came or went changes the text area.
    if (hadVertical != m_verticalBar->isVisibleTo(this) ||
        hadHorizontal != m_horizontalBar->isVisibleTo(this))
        Layout();
}

void CColorEditView::Layout() {
    const bool vertical = m_model.HasText();
    const int barWidth = style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    // Any text reserves room for both bars, whether or not each is shown. A 400 by 300 view with
    // 16-pixel bars leaves 384 by 284 for text, and the full 400 by 300 without text.
    const int textWidth = width() - (vertical ? barWidth : 0);
    const int textHeight = height() - (vertical ? barWidth : 0);
    m_verticalBar->setGeometry(textWidth, 0, barWidth, std::max(textHeight, 0));
    m_horizontalBar->setGeometry(0, textHeight, std::max(textWidth, 0), barWidth);
    // The model needs the new size before it can limit the scroll position, and the bars are then
    // read from that result.
    m_model.SetClientSize(textWidth, textHeight);
    m_model.ClampScroll();
    UpdateScrollBars();
    InvalidateLines(0, -1);
}

void CColorEditView::OnBarAction(QScrollBar& bar, int action, bool vertical) {
    const int code = ToScrollCode(action);
    // Thumb moves are left to Qt, whose value change reaches the model through the valueChanged
    // handler.
    if (code < 0 || code == kScrollThumbTrack)
        return;
    // Qt moved the slider by its own page; the view's page keeps one row or column in view.
    const int target = bar.sliderPosition();
    // Undoes Qt's own step, so that the view's step starts from the old value.
    bar.setSliderPosition(bar.value());
    if (vertical)
        OnVScroll(code, target);
    else
        OnHScroll(code, target);
    // Qt copies the slider position into the value once this handler returns. Matching the two
    // here keeps it from adding a second move.
    bar.setSliderPosition(bar.value());
}

void CColorEditView::OnVScroll(int code, int thumbPosition) {
    // A page of 30 visible rows moves by 29, so one row carries over. The minimum of 1 keeps
    // paging working in a very low view.
    const int page = std::max(m_scheme->m_visibleRows - 1, 1);
    if (ApplyScrollCode(code, thumbPosition, *m_verticalBar, 1, page, true))
        m_model.SetFirstVisible(m_verticalBar->value(), m_scheme->m_firstVisibleColumn);
}

void CColorEditView::OnHScroll(int code, int thumbPosition) {
    const int page = std::max(m_model.GetTextColumns() - 1, 1);
    if (ApplyScrollCode(code, thumbPosition, *m_horizontalBar, 1, page, true))
        m_model.SetFirstVisible(m_scheme->m_firstVisibleLine, m_horizontalBar->value());
}

void CColorEditView::paintEvent(QPaintEvent* event) {
    if (m_redrawSuspended)
        return;
    QPainter painter(this);
    const SEditRect& client = m_scheme->m_clientRect;
    // The corner between the two bars.
    if (m_verticalBar->isVisible() && m_horizontalBar->isVisible()) {
        painter.fillRect(QRect(client.m_right, client.m_bottom, width() - client.m_right,
                               height() - client.m_bottom),
                         palette().window());
    }
    // Set after the corner is filled, because the corner lies outside the text area and would be
    // clipped away.
    painter.setClipRect(QRect(0, 0, client.m_right, client.m_bottom) & event->rect());
    if (!m_model.HasText()) {
        painter.fillRect(rect(), ToQColor(m_scheme->m_emptyViewBackground.Get()));
        return;
    }
    // The drawing gets its focus state from the scheme, so this must be up to date before the
    // lines are drawn.
    m_scheme->m_hasFocus = hasFocus();
    CPainterEditDrawing drawing(painter);
    // The minimum of 1 guards the divisions below against a zero line height.
    const int32_t lineHeight = std::max(m_scheme->GetLineHeight(), 1);
    const int32_t first = m_scheme->m_firstVisibleLine + event->rect().top() / lineHeight;
    const int32_t last = m_scheme->m_firstVisibleLine + event->rect().bottom() / lineHeight;
    // This also draws the rows below the last line: the margin with its separator, and the
    // background after the text.
    m_buffer->ColorVisibleLines(drawing, *m_scheme, first, std::max(last, 1),
                                m_recolour.IsAutoColor());
    int32_t x = 0;
    int32_t y = 0;
    // The caret is painted last, over the text, and stays hidden while a mouse selection is under
    // way.
    if (hasFocus() && m_caretOn && !m_model.m_mouseCaptured && m_model.GetCaretPoint(x, y)) {
        painter.fillRect(QRect(x, y, m_scheme->GetCaretWidth(), m_scheme->GetCharHeight()),
                         ToQColor(m_scheme->GetColor(0, false, false, 0)));
    }
}

void CColorEditView::resizeEvent(QResizeEvent*) {
    ++m_sizeCount;
    // Read before Layout, since the new size can change whether the end is in view. A view that
    // was at the end stays there, except at the first resize, which leaves the scroll position to
    // Layout.
    const bool atEnd = m_model.m_atEnd;
    Layout();
    if (m_sizeCount > 1 && atEnd)
        m_model.SetFirstVisible(kLastLine, m_scheme->m_firstVisibleColumn);
}

bool CColorEditView::HandleKeyEvent(QKeyEvent* event) {
    const EEditKey key = ToEditKey(event->key());
    return key != kEditKeyOther && m_model.HandleKey(key, ToEditModifiers(event->modifiers()));
}

bool CColorEditView::event(QEvent* event) {
    // The view's keys come before the window's shortcuts: the shortcut pass asks first.
    if (event->type() == QEvent::ShortcutOverride) {
        auto* key = static_cast<QKeyEvent*>(event);
        // The key is carried out here, not merely claimed. Accepting the event makes Qt deliver it
        // as a normal key press instead of firing a shortcut, and keyPressEvent swallows that
        // press by the remembered key. Without that, one Ctrl+V would paste twice.
        if (HandleKeyEvent(key)) {
            m_overriddenKey = key->key();
            event->accept();
            return true;
        }
    }
    if (event->type() == QEvent::KeyPress) {
        // Tab is the view's own key, not a focus move.
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) {
            keyPressEvent(key);
            return true;
        }
    }
    return CWindow<QWidget>::event(event);
}

void CColorEditView::keyPressEvent(QKeyEvent* event) {
    if (m_overriddenKey != 0 && m_overriddenKey == event->key()) {
        m_overriddenKey = 0;
        event->accept();
        return;
    }
    // A remembered key that does not match is dropped, so it cannot swallow a later press.
    m_overriddenKey = 0;
    if (HandleKeyEvent(event)) {
        event->accept();
        return;
    }
    // Ctrl and Alt combinations the model did not take are not typed as text but go on to the base
    // class.
    const bool command = (event->modifiers() & (Qt::ControlModifier | Qt::AltModifier)) != 0;
    if (!command && m_model.TypeText(event->text().toStdString())) {
        event->accept();
        return;
    }
    CWindow<QWidget>::keyPressEvent(event);
}

void CColorEditView::inputMethodEvent(QInputMethodEvent* event) {
    // Only committed text is inserted; text still being composed is not shown in the view.
    if (!event->commitString().isEmpty())
        m_model.TypeText(event->commitString().toStdString());
    event->accept();
}

QVariant CColorEditView::inputMethodQuery(Qt::InputMethodQuery query) const {
    // Input methods use this rectangle to place their window beside the caret.
    if (query == Qt::ImCursorRectangle || query == Qt::ImAnchorRectangle) {
        int32_t x = 0;
        int32_t y = 0;
        m_model.GetCaretPoint(x, y);
        return QRect(x, y, m_scheme->GetCaretWidth(), m_scheme->GetCharHeight());
    }
    if (query == Qt::ImEnabled)
        return m_model.IsEditable();
    return QWidget::inputMethodQuery(query);
}

void CColorEditView::mousePressEvent(QMouseEvent* event) {
    // A press takes the focus, whichever button.
    setFocus(Qt::MouseFocusReason);
    if (event->button() != Qt::LeftButton)
        return;
    const QPoint point = event->position().toPoint();
    m_model.MousePress(point.x(), point.y(), ToEditModifiers(event->modifiers()));
}

void CColorEditView::mouseMoveEvent(QMouseEvent* event) {
    const QPoint point = event->position().toPoint();
    m_model.MouseMove(point.x(), point.y(), ToEditModifiers(event->modifiers()));
}

void CColorEditView::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton)
        return;
    m_model.MouseRelease();
    // MouseRelease comes first, as paintEvent leaves the caret out while the mouse is captured.
    RestartCaretBlink();
    InvalidateLines(0, -1);
}

void CColorEditView::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton)
        return;
    const QPoint point = event->position().toPoint();
    m_model.MouseDoubleClick(point.x(), point.y());
}

void CColorEditView::wheelEvent(QWheelEvent* event) {
    // A tilted wheel or a touchpad's sideways stroke scrolls sideways, as Shift with the wheel
    // does.
    const QPoint delta = event->angleDelta();
    // Qt reports 120 units for one notch of an ordinary wheel, so 120 becomes 1.0 and a finer step
    // of 60 becomes 0.5.
    if (delta.y() != 0)
        m_model.Wheel(delta.y() / 120.0, (event->modifiers() & Qt::ShiftModifier) != 0);
    if (delta.x() != 0)
        m_model.Wheel(delta.x() / 120.0, true);
    // The text has moved under a resting pointer, so its position is sent again to let the drag
    // selection reach the text now below it.
    if (m_model.m_mouseCaptured) {
        const QPoint point = event->position().toPoint();
        m_model.MouseMove(point.x(), point.y(), ToEditModifiers(event->modifiers()));
    }
    event->accept();
}

void CColorEditView::focusInEvent(QFocusEvent* event) {
    CWindow<QWidget>::focusInEvent(event);
    RestartCaretBlink();
    InvalidateLines(0, -1);
}

void CColorEditView::focusOutEvent(QFocusEvent* event) {
    CWindow<QWidget>::focusOutEvent(event);
    // Losing the focus ends a drag selection, since the button's release may go to another window.
    m_model.MouseRelease();
    m_caretTimer->stop();
    InvalidateLines(0, -1);
}

void CColorEditView::changeEvent(QEvent* event) {
    // The desktop's colours changed.
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange) {
        // The tints are refreshed before the repaint that uses them.
        m_scheme->RefreshTints();
        InvalidateLines(0, -1);
    }
    CWindow<QWidget>::changeEvent(event);
}

void CColorEditView::RestartCaretBlink() {
    m_caretOn = true;
    // The flash time covers a whole on-and-off cycle, so the timer runs at half of it: 1000 ms
    // gives a toggle every 500 ms. Zero or less means no blinking, and the caret then stays lit.
    const int flash = QApplication::cursorFlashTime();
    if (hasFocus() && flash > 0)
        m_caretTimer->start(flash / 2);
    else
        m_caretTimer->stop();
}

} // namespace tollaven
