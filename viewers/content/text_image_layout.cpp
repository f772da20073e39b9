// The content pane's picture: how the current frame, or the composed animation, lands on the
// picture window's canvas, and the zoom commands that choose it.

#include "imaging/alpha_blit.h"
#include "imaging/image_frame.h"
#include "imaging/image_scaler.h"
#include "imaging/rgba_color.h"
#include "imaging/sys_color_pair.h"
#include "platform/window/command_target.h"
#include "viewers/content/text_image_view.h"
#include "viewers/picture/picture_wnd.h"
#include "viewers/picture/zoom_ladder.h"

namespace tollaven {
namespace {

// The desktop's window colour, opaque, under every picture.
uint32_t GetWindowPixel() {
    return FromColorRef(GetSysColor(kSysColorWindow)).ToPixel();
}

// Sizes the canvas, fills it with the background and scales the source into it; a side below 1
// leaves no canvas.
void ScaleOntoCanvas(CPictureWnd& window, CImageScaler& scaler, const CPixelSurface& source,
                     const CFrameGeometry& geometry, uint32_t background) {
    CFrameGeometry output;
    scaler.GetOutputRect(output, geometry);
    const int32_t width = GetCanvasWidth(output);
    const int32_t height = GetCanvasHeight(output);
    if (width < 1 || height < 1 || !window.SetCanvasSize(width, height)) {
        window.SetCanvasSize(0, 0);
        return;
    }
    window.GetCanvas().Fill(background);
    scaler.Scale(source, window.GetCanvas().GetSurface(), geometry);
}

} // namespace

void CTextImageView::LayoutImage(int32_t quality, bool fit, bool force) {
    if (m_picture == nullptr)
        return;
    // The frames may be filled or released elsewhere while they are read.
    CScopedLock lock(m_frames.GetLock());
    const int32_t count = m_frames.GetFrameCount();
    const CPixelSurface source = count == 1   ? m_frames.GetFrame(0)->GetSurface()
                                 : count >= 2 ? m_animation.GetSurface()
                                              : CPixelSurface{};
    if (source.IsEmpty())
        return;
    const CFrameGeometry geometry{source.m_width, source.m_height, 0, 0,
                                  source.m_width, source.m_height};
    SPictureSettings& settings = m_picture->Settings();
    settings.m_zoomMode = kPictureZoomPlain;
    settings.m_zoomX = settings.m_zoomY = 1.0;
    const uint32_t background = GetWindowPixel();
    if (fit) {
        CFrameGeometry fitted;
        int32_t numerator = 1;
        int32_t denominator = 1;
        FitSizeKeepingAspect(fitted, numerator, denominator, m_picture->width(),
                             m_picture->height(), geometry);
        // A window with no room yet says nothing about the zoom.
        if (numerator >= 1)
            m_zoom = static_cast<double>(numerator) / denominator;
        CZoomScaler scaler(numerator, denominator, quality);
        ScaleOntoCanvas(*m_picture, scaler, source, geometry, background);
    } else if (m_zoom >= 1.0) {
        // The window enlarges while it paints.
        settings.m_zoomMode = kPictureZoomFactors;
        settings.m_zoomX = settings.m_zoomY = m_zoom;
        const CPixelSize canvas = m_picture->GetCanvas().GetSize();
        if (!force && canvas.m_width == source.m_width && canvas.m_height == source.m_height) {
            m_picture->ClampScrollPos();
        } else if (m_picture->SetCanvasSize(source.m_width, source.m_height)) {
            m_picture->GetCanvas().Fill(background);
            AlphaBlit(m_picture->GetCanvas().GetSurface(), source, 0, 0, 0, 0, source.m_width,
                      source.m_height);
        }
    } else {
        CZoomScaler scaler(m_zoom, quality);
        ScaleOntoCanvas(*m_picture, scaler, source, geometry, background);
    }
    settings.m_background.m_first = {-1, ToColorRef(CRgbaColor::FromPixel(background))};
    settings.m_mixAlpha = -1;
    m_picture->ClampScrollPos();
    m_picture->Redraw();
}

void CTextImageView::ZoomIn() {
    // The key still acts at exactly the last step, where the menu entry is disabled.
    if (m_mode != kContentImage || m_zoom > kZoomInLast)
        return;
    m_autoFit = false;
    m_zoom = ZoomInStep(m_zoom);
    LayoutImage(-1, false, false);
}

void CTextImageView::ZoomOut() {
    if (m_mode != kContentImage || m_zoom <= kZoomOutFloor)
        return;
    m_autoFit = false;
    m_zoom = ZoomOutStep(m_zoom);
    LayoutImage(-1, false, false);
}

void CTextImageView::FullSize() {
    ShowWholePicture(false);
}

void CTextImageView::FitImageToBounds() {
    ShowWholePicture(true);
}

void CTextImageView::ShowWholePicture(bool fit) {
    if (m_mode != kContentImage)
        return;
    m_zoom = 1.0;
    m_autoFit = false;
    LayoutImage(-1, fit, false);
}

void CTextImageView::AutoFitImage() {
    m_autoFit = !m_autoFit;
    if (m_autoFit) {
        m_zoom = 1.0;
        LayoutImage(-1, true, false);
    }
}

void CTextImageView::UpdateZoomIn(CCommandState& state) const {
    state.Enable(m_mode == kContentImage && m_zoom < kZoomInLast);
}

void CTextImageView::UpdateZoomOut(CCommandState& state) const {
    state.Enable(m_mode == kContentImage && m_zoom > kZoomOutFloor);
}

void CTextImageView::UpdateImageCommand(CCommandState& state) const {
    state.Enable(m_mode == kContentImage);
}

void CTextImageView::UpdateAutoFitImage(CCommandState& state) const {
    state.SetCheck(m_autoFit ? 1 : 0);
    state.Enable(m_mode == kContentImage);
}

} // namespace tollaven
