#pragma once
// A child window that shows one 32-bit picture, its canvas, which the owner fills: plain, tiled,
// stretched or zoomed by two factors, centred when smaller than the window on a plain or mixed
// background, and panned by dragging with the left button or by the wheel. The image preview,
// the rate graph and the Options header draw through it.

#include <QCursor>
#include <QWidget>
#include <optional>

#include "platform/window/window.h"
#include "viewers/picture/picture_geometry.h"

class QPainter;

namespace tollaven {

class CPictureWnd : public CWindow<QWidget> {
public:
    explicit CPictureWnd(QWidget* parent = nullptr);

    // The zoom mode, factors, flags and colours; the owner changes them directly and then lays
    // the picture out again (SetCanvasSize, ScrollTo) and redraws.
    SPictureSettings& Settings() { return m_geometry.Settings(); }
    const CPictureGeometry& Geometry() const { return m_geometry; }
    // Shown over a picture that can be panned, and while dragging it; none as created.
    void SetHandCursor(std::optional<QCursor> cursor) { m_handCursor = std::move(cursor); }
    void SetDragCursor(std::optional<QCursor> cursor) { m_dragCursor = std::move(cursor); }

    // The canvas the owner fills (with CDibSection's pixels or WritableImageView).
    CDibSection& GetCanvas() { return m_geometry.GetMemoryDC().GetCanvas(); }
    // Resizes the canvas and lays the picture out again. False when the canvas could not take
    // that size (it is then empty).
    bool SetCanvasSize(int32_t width, int32_t height);
    void ScrollTo(int32_t x, int32_t y);
    void ClampScrollPos();
    // Paints at once rather than at the next paint event.
    void Redraw();

    QRect GetPictureRect(bool sizeOnly) const { return m_geometry.GetPictureRect(sizeOnly); }
    bool CanPan() const { return m_geometry.CanPan(size()); }
    // Shows the drag cursor while dragging, else the hand cursor over a picture that can pan;
    // false (and the window's own cursor) when there is none to show.
    bool UpdateCursor();

    // Paints every pixel of the client area: the background around the picture, then the picture.
    void Draw(QPainter& painter);

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    // The mouse's implicit grab ended (the button's release, the window's deactivation or its
    // hiding): the drag ends with it, or it would go on without the mouse, and the wheel,
    // which pans only when no drag runs, would stay dead until the next click.
    void EndDrag();

    CPictureGeometry m_geometry;
    std::optional<QCursor> m_handCursor;
    std::optional<QCursor> m_dragCursor;
};

} // namespace tollaven
