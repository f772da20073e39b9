#pragma once
// The content pane of the main window: the item chosen in the link tree or list shown as
// colour-coded text, as HTML source, as a short message, or as an image that fits the pane or
// zooms in steps, an animated one playing at its own frame times. It is the editor view with a
// picture window laid over it while it shows an image.

#include <cstdint>
#include <string>
#include <string_view>

#include "imaging/animation_canvas.h"
#include "imaging/frame_image.h"
#include "platform/kernel/window_handle.h"
#include "viewers/editor/color_edit_view.h"

class QKeyEvent;

namespace tollaven {

class CCommandState;
class CPictureWnd;

// Posted to the owner when the pane gains (lParam 1) or loses (lParam 0) the focus; wParam is
// the pane's window.
inline constexpr uint32_t kPaneFocusMessage = 2733;

// Command ids of the image.
inline constexpr uint32_t kIdZoomIn = 32799;
inline constexpr uint32_t kIdZoomOut = 32800;
inline constexpr uint32_t kIdFullSize = 32801;
inline constexpr uint32_t kIdFitImageToBounds = 32802;
inline constexpr uint32_t kIdAutoFitImage = 32803;

// The control id and text of the picture window.
inline constexpr int32_t kImageViewControlId = 10001;
inline constexpr const char* kImageViewText = "image view";

// The animation steps at most this often; a frame shows at least this long.
inline constexpr int kAnimationTickMs = 100;

enum EContentMode : int32_t {
    kContentEmpty = 0,
    kContentText = 2,
    kContentHtml = 3,
    kContentImage = 4,
};

class CTextImageView : public CColorEditView {
public:
    // The clock steps the animation and, with the service, times the editor's recolouring; null
    // for the process's.
    explicit CTextImageView(QWidget* parent = nullptr, IClockSource* clock = nullptr,
                            CDelayedMessageService* service = nullptr);
    ~CTextImageView() override;

    static constexpr const char* kClassName = "CTextImageView";

    void Clear();
    // The text as the pane's whole text; redraw passes on to the editor.
    void ShowMessage(std::string_view text, bool redraw);
    // Shows the file as text; false (and an error text shown) when it cannot be read.
    bool LoadTextFile(std::string_view path, bool readOnly);
    // Shows the file as HTML source; with allowMissing an empty path or an unreadable file
    // shows an empty text instead of an error.
    bool LoadHtmlFile(std::string_view path, bool readOnly, bool allowMissing);
    // Decodes the file and shows it; false (and a red square) when it does not decode.
    bool LoadImageFile(std::string_view path, int32_t quality);
    // Scales the current picture into the picture window: fitted into it, or by the zoom.
    // Without force a zoom of 1 or more that left the canvas at the picture's size only
    // clamps the scroll position.
    void LayoutImage(int32_t quality, bool fit, bool force);

    void ZoomIn();
    void ZoomOut();
    void FullSize();
    void FitImageToBounds();
    void AutoFitImage();
    void UpdateZoomIn(CCommandState& state) const;
    void UpdateZoomOut(CCommandState& state) const;
    void UpdateImageCommand(CCommandState& state) const;
    void UpdateAutoFitImage(CCommandState& state) const;

    // The window told of focus changes; kNoWindow for none.
    void SetOwner(WindowHandle owner) { m_owner = owner; }

    int32_t GetMode() const { return m_mode; }
    const std::string& GetFileName() const { return m_fileName; }
    double GetZoom() const { return m_zoom; }
    bool IsAutoFit() const { return m_autoFit; }
    bool IsAnimationRunning() const { return m_animationRunning; }
    bool IsAnimationTimerOn() const { return m_timerOn; }
    // The frame the next animation step draws.
    int32_t GetFrameIndex() const { return m_frameIndex; }
    // Null until the first image.
    CPictureWnd* GetPictureWindow() const { return m_picture; }

    void OnTimer(uint32_t id) override;

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    enum class EImageKey {
        kNone,
        kToggleAnimation,
        kStepFrame,
        kAutoFitOn,
        kFitToBounds,
        kZoomIn,
        kZoomOut,
        kFullSize,
    };

    void AddImageCommands();
    // Zoom 1 without auto fit: the picture as it is, or fitted once.
    void ShowWholePicture(bool fit);
    // Every load starts here: the animation stops, the file name empties, the editor turns
    // read-only with its drawing suspended, and the picture window shows only in image mode.
    void SetMode(int32_t mode);
    void ShowPictureWindow();
    void HidePictureWindow();
    bool LoadText(std::string_view path, bool readOnly, bool allowMissing, int32_t mode);
    void ShowLoadError(std::string_view text);
    void ShowDecodeFailure();
    // Composes the next frame when its time has come; whether the picture changed.
    bool AdvanceFrame();
    void StopAnimationTimer();
    void PostFocusChange(bool gained);
    static EImageKey ClassifyImageKey(const QKeyEvent& key);
    void RunImageKey(EImageKey key);

    CPictureWnd* m_picture = nullptr;
    CAnimationCanvas m_animation;
    CFrameImage m_frames;
    std::string m_fileName;
    int32_t m_mode = kContentEmpty;
    bool m_animationRunning = true;
    bool m_autoFit = false;
    double m_zoom = 1.0;
    int32_t m_frameIndex = 0;
    int64_t m_frameClock = 0;
    int32_t m_frameMilliseconds = 0;
    bool m_timerOn = false;
    IClockSource* m_clock;
    WindowHandle m_owner = kNoWindow;
};

} // namespace tollaven
