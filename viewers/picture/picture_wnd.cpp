/*
 * Connects the picture window's Qt events to the geometry object, which holds the scroll position,
 * drag state and canvas and makes the layout decisions. Mouse, wheel and resize handlers pass it
 * the current client size, then update the cursor and repaint where the view moved. Painting runs
 * the other way: Draw asks the geometry for the placed rectangle and a list of blits, and carries
 * them out in order. Placement is computed when the picture is scrolled, clamped or resized, not
 * while painting, so settings changed directly need a new layout before the next draw.
 */
#include "viewers/picture/picture_wnd.h"

#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>

#include "platform/window/drawing.h"
#include "viewers/picture/bitmap_drawing.h"
#include "viewers/picture/desktop_colors.h"

namespace tollaven {
namespace {

// One notch of a classic wheel.
constexpr double kWheelDelta = 120.0;

// Red sits in the lowest byte, the reverse of Qt's usual order: 0x006464 gives red 100, green 100,
// blue 0.
QColor ColorFromRef(uint32_t color) {
    return QColor(int(color & 0xFF), int(color >> 8 & 0xFF), int(color >> 16 & 0xFF));
}

} // namespace

CPictureWnd::CPictureWnd(QWidget* parent) : CWindow<QWidget>(parent) {
    // The background is a desktop colour by default: the table must hold the palette's.
    FollowApplicationPalette();
    // Draw paints every pixel, so nothing needs erasing first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAutoFillBackground(false);
}

bool CPictureWnd::SetCanvasSize(int32_t width, int32_t height) {
    const bool sized = m_geometry.GetMemoryDC().SetCanvasSize(width, height) != kEnsureSizeFailed;
    // Runs even when sizing failed, so that the scroll position and placed rectangle match the
    // canvas as it now is.
    ClampScrollPos();
    return sized;
}

void CPictureWnd::ScrollTo(int32_t x, int32_t y) {
    m_geometry.ScrollTo(QPoint(x, y), size());
    UpdateCursor();
}

void CPictureWnd::ClampScrollPos() {
    m_geometry.ClampScrollPos(size());
    UpdateCursor();
}

void CPictureWnd::Redraw() {
    repaint();
}

bool CPictureWnd::UpdateCursor() {
    // The nullopt branch makes the whole conditional a temporary copy, which the const reference
    // keeps alive until the function returns. A drag without a drag cursor does not fall back to
    // the hand cursor.
    const std::optional<QCursor>& cursor =
        m_geometry.IsDragging() ? m_dragCursor : (CanPan() ? m_handCursor : std::nullopt);
    if (cursor.has_value()) {
        setCursor(*cursor);
        return true;
    }
    unsetCursor();
    return false;
}

void CPictureWnd::Draw(QPainter& painter) {
    const SPictureSettings& settings = m_geometry.Settings();
    const QColor background = ColorFromRef(settings.m_background.GetBlended(settings.m_mixAlpha));
    const QRect picture = m_geometry.GetPlacedRect();
    FillRectDifference(painter, background, rect(), picture);
    const std::vector<SPictureBlit> blits = m_geometry.PlanDraw();
    if (blits.empty())
        return;
    // Save and restore bracket the clip, so the caller's painter comes back unchanged; the clip
    // keeps blit targets from painting over the surrounding background.
    painter.save();
    painter.setClipRect(picture);
    for (const SPictureBlit& blit : blits) {
        switch (blit.m_kind) {
        case SPictureBlit::kCanvas:
            DrawBitmapRect(painter, m_geometry.GetCanvas(), blit.m_target, blit.m_source);
            break;
        case SPictureBlit::kZoomLimit:
            painter.fillRect(blit.m_target, ColorFromRef(kZoomLimitColor));
            break;
        case SPictureBlit::kBackground:
            painter.fillRect(blit.m_target, background);
            break;
        }
    }
    painter.restore();
}

bool CPictureWnd::event(QEvent* event) {
    // Another window taking the activation takes the mouse too; the window never takes the
    // focus, so no focus-out would tell it.
    if (event->type() == QEvent::WindowDeactivate)
        EndDrag();
    return CWindow<QWidget>::event(event);
}

void CPictureWnd::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    Draw(painter);
}

void CPictureWnd::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    m_geometry.OnResize(size());
    UpdateCursor();
}

void CPictureWnd::mousePressEvent(QMouseEvent* event) {
    // Accepted whatever happens, so that the press's implicit grab stays with this window.
    event->accept();
    if (event->button() == Qt::LeftButton &&
        m_geometry.BeginDrag(event->position().toPoint(), size()))
        UpdateCursor();
}

void CPictureWnd::mouseMoveEvent(QMouseEvent* event) {
    if (m_geometry.IsDragging()) {
        if (m_geometry.DragTo(event->position().toPoint(), size()))
            Redraw();
    }
    // Stays outside the drag branch because DragTo may itself end the drag, when pan was turned
    // off, and the cursor must then change too.
    UpdateCursor();
    event->accept();
}

void CPictureWnd::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton)
        EndDrag();
    event->accept();
}

void CPictureWnd::wheelEvent(QWheelEvent* event) {
    // Only the vertical wheel pans; a sideways tilt is left to the parent.
    const int delta = event->angleDelta().y();
    // A delta of 60 is half a notch and -240 is two notches towards the user; fractions are passed
    // on unrounded.
    const std::optional<QPoint> target =
        delta != 0 ? m_geometry.WheelTarget(delta / kWheelDelta, size()) : std::nullopt;
    if (!target.has_value()) {
        event->ignore();
        return;
    }
    event->accept();
    if (*target != m_geometry.GetScrollPos()) {
        // ScrollTo only moves the picture and updates the cursor, so the repaint has to follow it.
        ScrollTo(target->x(), target->y());
        Redraw();
    }
}

void CPictureWnd::enterEvent(QEnterEvent* event) {
    QWidget::enterEvent(event);
    UpdateCursor();
}

void CPictureWnd::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    EndDrag();
}

void CPictureWnd::EndDrag() {
    if (!m_geometry.IsDragging())
        return;
    // Must come before UpdateCursor, which picks the cursor from the drag state.
    m_geometry.EndDrag();
    UpdateCursor();
}

} // namespace tollaven
