/*
 * Shows text, HTML source or a picture in one pane, switching between the editor and a picture
 * window laid over it. Every load, message or clear goes through SetMode first, which stops the
 * animation, forgets the file and leaves redrawing off until the caller turns it on again. For an
 * animated image, AdvanceFrame composes the due frame into m_animation and LayoutImage then brings
 * it to the canvas, prompted by the timer or by a key. While a picture is shown, its keys are
 * taken before the editor sees them.
 */
#include "viewers/content/text_image_view.h"

#include <QKeyEvent>

#include "core/settings/setting_ids.h"
#include "core/settings/settings_store.h"
#include "core/tasks/clock_source.h"
#include "imaging/image_frame.h"
#include "platform/window/command_target.h"
#include "platform/window/control_id.h"
#include "platform/window/runtime_class.h"
#include "viewers/content/text_preview.h"
#include "viewers/editor/edit_text_buffer.h"
#include "viewers/picture/picture_wnd.h"

namespace tollaven {
namespace {

const bool kRegistered = RegisterRuntimeClass(CTextImageView::kClassName, [](QWidget* parent) {
    return static_cast<QWidget*>(new CTextImageView(parent));
});

constexpr uint32_t kAnimationTimer = 1;
// The side of the red square a picture that does not decode leaves.
constexpr int32_t kFailureSide = 10;
constexpr uint32_t kOpaqueRed = 0xFFFF0000u;

int32_t GetDefaultTabSize() {
    return GetSettingsStore()->GetIntValue(kSettingDefaultTabSize);
}

} // namespace

CTextImageView::CTextImageView(QWidget* parent, IClockSource* clock,
                               CDelayedMessageService* service)
    : CColorEditView(parent, clock, service),
      m_clock(clock != nullptr ? clock : &GetSystemClockSource()) {
    (void)kRegistered;
    // Only a stored value above 1 starts the pane with auto-fit on; toggling it later changes
    // m_autoFit and not the setting.
    m_autoFit = GetSettingsStore()->GetIntValue(kSettingFitImage) > 1;
    AddImageCommands();
}

CTextImageView::~CTextImageView() {
    StopAnimationTimer();
}

void CTextImageView::AddImageCommands() {
    // Shared by the commands that can run whenever a picture is shown; the zoom steps have limits
    // and auto-fit a check mark, so those bring their own updaters.
    const auto imageCommand = [this](CCommandState& state) { UpdateImageCommand(state); };
    AddCommandHandler(
        kIdZoomIn, [this] { ZoomIn(); }, [this](CCommandState& state) { UpdateZoomIn(state); });
    AddCommandHandler(
        kIdZoomOut, [this] { ZoomOut(); }, [this](CCommandState& state) { UpdateZoomOut(state); });
    AddCommandHandler(
        kIdFullSize, [this] { FullSize(); }, imageCommand);
    AddCommandHandler(
        kIdFitImageToBounds, [this] { FitImageToBounds(); }, imageCommand);
    AddCommandHandler(
        kIdAutoFitImage, [this] { AutoFitImage(); },
        [this](CCommandState& state) { UpdateAutoFitImage(state); });
    // An image has nothing to copy.
    AddCommandHandler(
        kIdEditCopy,
        [this] {
            // Tested here as well as in the updater, so that a copy in image mode does nothing
            // even when the menu state was not refreshed first.
            if (m_mode != kContentImage)
                Model().Copy();
        },
        [this](CCommandState& state) {
            state.Enable(m_mode != kContentImage && Model().CanCopy());
        });
}

// Resets the pane even when the mode stays the same; only the window switch and the release of the
// frames wait for a real change. It clears m_fileName, so a caller that needs the old name must
// compare it beforehand.
void CTextImageView::SetMode(int32_t mode) {
    StopAnimationTimer();
    m_frameIndex = 0;
    // With the clock and the duration both 0, the first AdvanceFrame finds its frame due at once.
    m_frameClock = 0;
    m_frameMilliseconds = 0;
    m_fileName.clear();
    ClearUndo();
    SetReadOnly(true);
    SetRedraw(false);
    if (mode != m_mode) {
        m_mode = mode;
        if (mode == kContentImage) {
            ShowPictureWindow();
        } else {
            HidePictureWindow();
            m_frames.RemoveAll();
            m_animation.Free();
        }
    }
    if (mode == kContentEmpty || mode == kContentImage) {
        ShowText(false, false);
        SetText({}, false, 0);
        return;
    }
    if (GetBuffer() == nullptr) {
        auto* buffer = new CEditTextBuffer;
        buffer->SetTabWidth(GetDefaultTabSize());
        SetBuffer(buffer, true);
    }
    ShowText(true, false);
}

void CTextImageView::ShowPictureWindow() {
    if (m_picture == nullptr) {
        m_picture = new CPictureWnd(this);
        SetControlId(m_picture, kImageViewControlId);
        m_picture->setWindowTitle(QString::fromLatin1(kImageViewText));
        m_picture->hide();
        // A press on the picture makes the pane the focus, whose keys drive the picture.
        m_picture->installEventFilter(this);
    }
    m_picture->Settings().m_panEnabled = true;
    // resizeEvent leaves the picture window alone outside image mode, so its size may be stale by
    // now.
    m_picture->setGeometry(rect());
    m_picture->ScrollTo(0, 0);
    m_picture->setEnabled(true);
    m_picture->show();
    m_picture->raise();
}

void CTextImageView::HidePictureWindow() {
    if (m_picture == nullptr)
        return;
    m_picture->hide();
    m_picture->setEnabled(false);
    m_picture->SetCanvasSize(0, 0);
}

void CTextImageView::Clear() {
    SetMode(kContentEmpty);
    SetRedraw(true);
}

void CTextImageView::ShowMessage(std::string_view text, bool redraw) {
    SetMode(kContentText);
    SetText(text, redraw, 0);
    SetRedraw(true);
}

bool CTextImageView::LoadTextFile(std::string_view path, bool readOnly) {
    return LoadText(path, readOnly, false, kContentText);
}

bool CTextImageView::LoadHtmlFile(std::string_view path, bool readOnly, bool allowMissing) {
    return LoadText(path, readOnly, allowMissing, kContentHtml);
}

// With allowMissing the pane stays empty instead of showing an error, but only an empty path then
// counts as success; a file that cannot be opened or read still returns false.
bool CTextImageView::LoadText(std::string_view path, bool readOnly, bool allowMissing,
                              int32_t mode) {
    // The mode switch forgets the file shown; a reload of it keeps the reader's place.
    const bool reload =
        !path.empty() && path == m_fileName && (m_mode == kContentText || m_mode == kContentHtml);
    // The selection and the scroll position must be read before SetText replaces the text they
    // belong to.
    const SEditSelection selection = GetSelection();
    int32_t firstLine = 0;
    int32_t firstColumn = 0;
    GetFirstVisible(firstLine, firstColumn);
    SetMode(mode);
    if (path.empty()) {
        ShowLoadError(allowMissing ? "" : "ERROR: empty file name");
        return allowMissing;
    }
    m_fileName = path;
    std::string text;
    switch (ReadTextPreview(path, text)) {
    case ETextPreview::kCannotOpen:
        ShowLoadError(allowMissing ? "" : "ERROR: cannot open local file");
        return false;
    case ETextPreview::kCannotRead:
        ShowLoadError(allowMissing ? "" : "ERROR: is not ASCII file");
        return false;
    case ETextPreview::kRead:
        break;
    }
    // Read from the settings at each load, so a changed tab size takes effect with the next file.
    SetTabSize(GetDefaultTabSize(), false);
    SetText(text, false, 0);
    SetReadOnly(readOnly);
    // Redrawing is still off here, so the new text and the restored place appear together.
    if (reload) {
        SetSelection(selection, false);
        SetFirstVisible(firstLine, firstColumn);
    }
    SetRedraw(true);
    return true;
}

void CTextImageView::ShowLoadError(std::string_view text) {
    SetText(text, false, 0);
    SetRedraw(true);
}

bool CTextImageView::LoadImageFile(std::string_view path, int32_t quality) {
    SetMode(kContentImage);
    SetRedraw(true);
    m_fileName = path;
    CImageDecoder decoder;
    if (m_frames.Load(path, kImageUnknown, &decoder) == 0) {
        ShowDecodeFailure();
        return false;
    }
    // With two or more frames this composes the first one, which LayoutImage needs in m_animation.
    // A single frame makes it return false and is laid out straight from m_frames.
    AdvanceFrame();
    LayoutImage(quality, m_autoFit, true);
    if (m_frames.GetFrameCount() >= 2) {
        // The tick only polls; AdvanceFrame decides by each frame's own duration whether the next
        // one is due.
        SetTimer(kAnimationTimer, kAnimationTickMs);
        m_timerOn = true;
    }
    return true;
}

void CTextImageView::ShowDecodeFailure() {
    // A decode that broke off may have left frames; none of them shows.
    m_frames.RemoveAll();
    // The previous picture's zoom would otherwise enlarge the square. m_zoom is not touched.
    SPictureSettings& settings = m_picture->Settings();
    settings.m_zoomMode = kPictureZoomPlain;
    settings.m_zoomX = settings.m_zoomY = 1.0;
    if (m_picture->SetCanvasSize(kFailureSide, kFailureSide))
        m_picture->GetCanvas().Fill(kOpaqueRed);
    m_picture->Redraw();
}

void CTextImageView::StopAnimationTimer() {
    KillTimer(kAnimationTimer);
    m_timerOn = false;
}

void CTextImageView::OnTimer(uint32_t id) {
    // Laid out at m_zoom without fitting, since an earlier fit has already stored its ratio there.
    // It has to be forced: at a zoom of 1 or more, a canvas that already has the right size would
    // keep the old frame.
    if (id == kAnimationTimer && m_animationRunning && AdvanceFrame())
        LayoutImage(0, false, true);
    CColorEditView::OnTimer(id);
}

// Returns true only when a new frame was composed, which tells the caller to lay it out again.
bool CTextImageView::AdvanceFrame() {
    if (m_mode != kContentImage)
        return false;
    CScopedLock lock(m_frames.GetLock());
    const int32_t count = m_frames.GetFrameCount();
    const int64_t now = m_clock->GetMillisecondsSinceStart();
    // A frame drawn at 1000 with 100 ms to show is kept at 1050 and replaced at 1100. A late tick
    // delays the following frames and skips none, because the clock restarts from `now`.
    if (count < 2 || now - m_frameClock < m_frameMilliseconds)
        return false;
    // The index was wrapped by an earlier count, which may have been larger.
    if (m_frameIndex >= count)
        m_frameIndex = 0;
    CImageFrame* frame = m_frames.GetFrame(m_frameIndex);
    if (m_frameIndex == 0)
        m_animation.Reset();
    // On failure the index and the clock stay as they were, so the next tick tries the same frame
    // again.
    if (!m_animation.DrawFrame(frame->GetHeader(), frame->GetSurface()))
        return false;
    m_frameMilliseconds = frame->GetHeader().m_displayMilliseconds;
    m_frameClock = now;
    m_frameIndex = (m_frameIndex + 1) % count;
    return true;
}

CTextImageView::EImageKey CTextImageView::ClassifyImageKey(const QKeyEvent& key) {
    // The keypad flag is masked out and tested separately; otherwise no keypad key would count as
    // plain. Ctrl with Shift is neither plain nor ctrl and gives no action.
    const Qt::KeyboardModifiers modifiers =
        key.modifiers() & (Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier);
    const bool plain = modifiers == Qt::NoModifier;
    const bool ctrl = modifiers == Qt::ControlModifier;
    const bool keypad = (key.modifiers() & Qt::KeypadModifier) != 0;
    switch (key.key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
        return plain  ? EImageKey::kToggleAnimation
               : ctrl ? EImageKey::kStepFrame
                      : EImageKey::kNone;
    case Qt::Key_Asterisk:
        if (!keypad)
            return EImageKey::kNone;
        return plain ? EImageKey::kAutoFitOn : ctrl ? EImageKey::kFitToBounds : EImageKey::kNone;
    case Qt::Key_Plus:
        return keypad && plain ? EImageKey::kZoomIn : EImageKey::kNone;
    case Qt::Key_Minus:
        return keypad && plain ? EImageKey::kZoomOut : EImageKey::kNone;
    case Qt::Key_Slash:
        return keypad && plain ? EImageKey::kFullSize : EImageKey::kNone;
    default:
        return EImageKey::kNone;
    }
}

void CTextImageView::RunImageKey(EImageKey key) {
    switch (key) {
    case EImageKey::kNone:
        break;
    case EImageKey::kToggleAnimation:
        // The timer goes on ticking while paused, and OnTimer ignores it. SetMode does not reset
        // the flag, so a pause also holds for the next animation.
        m_animationRunning = !m_animationRunning;
        break;
    case EImageKey::kStepFrame:
        m_animationRunning = false;
        // Makes the next frame due at once, however long the current one had left to show.
        m_frameMilliseconds = 0;
        if (AdvanceFrame())
            LayoutImage(0, false, true);
        break;
    case EImageKey::kAutoFitOn:
        // AutoFitImage toggles, so it is called only while auto-fit is off; when it is on already,
        // the key just fits the picture again.
        if (!m_autoFit)
            AutoFitImage();
        else
            LayoutImage(-1, true, false);
        break;
    case EImageKey::kFitToBounds:
        FitImageToBounds();
        break;
    case EImageKey::kZoomIn:
        ZoomIn();
        break;
    case EImageKey::kZoomOut:
        ZoomOut();
        break;
    case EImageKey::kFullSize:
        FullSize();
        break;
    }
}

bool CTextImageView::event(QEvent* event) {
    // In image mode the image's keys come before the editor's and the window's shortcuts.
    if (m_mode == kContentImage &&
        (event->type() == QEvent::KeyPress || event->type() == QEvent::ShortcutOverride)) {
        auto* key = static_cast<QKeyEvent*>(event);
        const EImageKey action = ClassifyImageKey(*key);
        if (action != EImageKey::kNone) {
            // Accepting the ShortcutOverride makes Qt deliver the key as a KeyPress instead of
            // firing a shortcut. The action waits for that KeyPress, or it would run twice.
            event->accept();
            if (event->type() == QEvent::KeyPress)
                RunImageKey(action);
            return true;
        }
    }
    return CColorEditView::event(event);
}

bool CTextImageView::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_picture && event->type() == QEvent::MouseButtonPress)
        setFocus(Qt::MouseFocusReason);
    // The press is not swallowed here, so the picture window can still use it, for panning say.
    return CColorEditView::eventFilter(watched, event);
}

void CTextImageView::resizeEvent(QResizeEvent* event) {
    CColorEditView::resizeEvent(event);
    if (m_mode != kContentImage || m_picture == nullptr)
        return;
    m_picture->setGeometry(rect());
    // Without auto-fit only the window changes size; the zoom and the canvas stay as they are.
    if (m_autoFit)
        LayoutImage(-1, true, false);
}

void CTextImageView::focusInEvent(QFocusEvent* event) {
    CColorEditView::focusInEvent(event);
    PostFocusChange(true);
}

void CTextImageView::focusOutEvent(QFocusEvent* event) {
    CColorEditView::focusOutEvent(event);
    PostFocusChange(false);
}

// Sends the pane's handle with 1 for focus gained and 0 for lost. Being posted, it reaches the
// owner after the focus event has been handled.
void CTextImageView::PostFocusChange(bool gained) {
    if (m_owner != kNoWindow)
        PostMessage(m_owner, kPaneFocusMessage, static_cast<WParam>(GetHandle()), gained ? 1 : 0);
}

} // namespace tollaven
