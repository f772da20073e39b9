#pragma once
// Everything the picture window decides without a widget: where the picture sits, how far it is
// scrolled, what a drag or a wheel turn does and which parts of the canvas land where when it is
// painted. Sizes and points are in client pixels; the canvas is in canvas pixels.

#include <QPoint>
#include <QRect>
#include <QRectF>
#include <QSize>
#include <cstdint>
#include <optional>
#include <vector>

#include "imaging/memory_dc.h"
#include "imaging/sys_color_pair.h"

namespace tollaven {

enum EPictureZoomMode : int32_t {
    kPictureZoomPlain = 0, // and every value not listed
    kPictureZoomTile = 1,
    kPictureZoomStretch = 2,
    kPictureZoomFactors = 3, // by m_zoomX and m_zoomY
};

// What the owner sets directly; it then calls SetCanvasSize or ScrollTo to lay the picture out.
struct SPictureSettings {
    int32_t m_zoomMode = kPictureZoomPlain;
    bool m_noCentring = false; // a picture smaller than the window stays at the top left
    double m_zoomX = 1.0;
    double m_zoomY = 1.0;
    bool m_panEnabled = false;
    bool m_stayAtRightEnd = false; // resizes show the right end (a graph that grows rightwards)
    // Around the picture: the first colour, mixed with the second by m_mixAlpha unless it is -1.
    CSysColorPair m_background{{kSysColorWindow, 0}, {-1, 0}};
    int32_t m_mixAlpha = -1;
};

// One step of painting the picture rectangle.
struct SPictureBlit {
    enum EKind {
        kCanvas,     // the canvas's m_source pixels over m_target
        kZoomLimit,  // m_target filled with kZoomLimitColor: the zoomed picture is too large
        kBackground, // m_target filled with the background: no canvas pixel lands there
    };
    EKind m_kind = kCanvas;
    QRectF m_target;
    QRectF m_source;
    bool operator==(const SPictureBlit&) const = default;
};

// A zoomed side this long or longer is not drawn: its area gets kZoomLimitColor instead.
constexpr int32_t kZoomLimitLength = 32000;
constexpr uint32_t kZoomLimitColor = 0x006464; // 0x00BBGGRR: red 100, green 100, blue 0

class CPictureGeometry {
public:
    // The canvas starts at 1 x 1.
    CPictureGeometry();

    SPictureSettings& Settings() { return m_settings; }
    const SPictureSettings& Settings() const { return m_settings; }
    CMemoryDC& GetMemoryDC() { return m_memoryDC; }
    const CDibSection& GetCanvas() const { return m_memoryDC.GetCanvas(); }
    QSize GetCanvasSize() const;

    QPoint GetScrollPos() const { return m_scroll; }
    // Where the picture shows in the client area, as the last ClampScrollPos placed it.
    QRect GetPlacedRect() const { return m_pictureRect; }
    // (0, 0) and the picture's size: the canvas's, multiplied by the factors in zoom mode; without
    // sizeOnly, where the whole picture lies in client coordinates (moved back by the scroll).
    QRect GetPictureRect(bool sizeOnly) const;
    // Pan is on and the picture is wider or taller than the client area.
    bool CanPan(QSize client) const;

    // Keeps the scroll position within the picture and places the picture rectangle: cut to the
    // client area and, unless m_noCentring, centred where there is room (odd room rounded down).
    void ClampScrollPos(QSize client);
    void ScrollTo(QPoint position, QSize client);
    // Every resize keeps the view clamped; from the second one on, with m_stayAtRightEnd, it
    // shows the right end (the first comes before the owner has laid anything out).
    void OnResize(QSize client);
    int32_t GetResizeCount() const { return m_resizeCount; }

    // Starts a drag when the picture can pan; false when it cannot.
    bool BeginDrag(QPoint mouse, QSize client);
    // While dragging: moves the picture with the mouse and answers whether the scroll position
    // changed. A drag ends here when pan was turned off meanwhile.
    bool DragTo(QPoint mouse, QSize client);
    void EndDrag() { m_dragging = false; }
    bool IsDragging() const { return m_dragging; }

    // The scroll position `notches` wheel notches lead to (positive away from the user), or
    // nothing when the wheel is not the picture's: while dragging, when it cannot pan, when the
    // canvas is no larger than the window, or when the turn moves it by nothing.
    std::optional<QPoint> WheelTarget(double notches, QSize client) const;

    // What paints the picture rectangle, in order; nothing for an empty canvas or rectangle.
    std::vector<SPictureBlit> PlanDraw() const;

private:
    QPoint ClampedScroll(QPoint position, QSize client) const;
    std::vector<SPictureBlit> PlanZoom() const;

    SPictureSettings m_settings;
    CMemoryDC m_memoryDC;
    QRect m_pictureRect;
    QPoint m_scroll;
    QPoint m_dragStartMouse;
    QPoint m_dragStartScroll;
    bool m_dragging = false;
    int32_t m_resizeCount = 0;
};

} // namespace tollaven
