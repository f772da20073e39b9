#include "viewers/picture/picture_geometry.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "viewers/picture/bitmap_drawing.h"

namespace tollaven {
namespace {

// A canvas at least this much taller (or wider) than the window scrolls by kWheelStep pixels a
// notch; a smaller excess is crossed at once, to the top or the bottom.
constexpr int kWheelStepExcess = 37;
constexpr double kWheelStep = 36.0;
// Bounds a wheel step so that no sum of positions overflows.
constexpr double kMaxWheelMove = 1 << 28;
constexpr int kFarEnd = std::numeric_limits<int>::max();

int WheelStep(int excess, int position, int farEnd, double notches) {
    if (excess >= kWheelStepExcess) {
        const double move =
            std::clamp(std::trunc(notches * -kWheelStep), -kMaxWheelMove, kMaxWheelMove);
        return position + static_cast<int>(move);
    }
    return notches >= 0 ? 0 : farEnd;
}

// Where the canvas steps leave part of the picture rectangle unpainted (a scrolled stretch, a
// canvas changed behind the window's back), the background fills it: the window paints every
// pixel itself.
void CoverTheRest(std::vector<SPictureBlit>& blits, const QRect& picture) {
    const QRectF whole(picture);
    QRectF covered;
    for (const SPictureBlit& blit : blits)
        covered = covered.united(blit.m_target);
    if (covered.isEmpty()) {
        blits.push_back({SPictureBlit::kBackground, whole, {}});
        return;
    }
    if (covered.right() < whole.right()) {
        blits.push_back({SPictureBlit::kBackground,
                         QRectF(QPointF(covered.right(), whole.top()), whole.bottomRight()),
                         {}});
    }
    if (covered.bottom() < whole.bottom()) {
        const QPointF end(std::min(covered.right(), whole.right()), whole.bottom());
        blits.push_back(
            {SPictureBlit::kBackground, QRectF(QPointF(whole.left(), covered.bottom()), end), {}});
    }
}

} // namespace

CPictureGeometry::CPictureGeometry() {
    m_memoryDC.SetCanvasSize(1, 1);
}

QSize CPictureGeometry::GetCanvasSize() const {
    const CPixelSize size = GetCanvas().GetSize();
    return {size.m_width, size.m_height};
}

QRect CPictureGeometry::GetPictureRect(bool sizeOnly) const {
    QSize size = GetCanvasSize();
    if (m_settings.m_zoomMode == kPictureZoomFactors) {
        size = QSize(ScaleLength(size.width(), m_settings.m_zoomX),
                     ScaleLength(size.height(), m_settings.m_zoomY));
    }
    const QRect rect(QPoint(0, 0), size);
    return sizeOnly ? rect : rect.translated(-m_scroll);
}

bool CPictureGeometry::CanPan(QSize client) const {
    if (!m_settings.m_panEnabled)
        return false;
    const QRect picture = GetPictureRect(false);
    return picture.width() > client.width() || picture.height() > client.height();
}

QPoint CPictureGeometry::ClampedScroll(QPoint position, QSize client) const {
    const QSize picture = GetPictureRect(true).size();
    const int x = std::min(position.x(), picture.width() - client.width());
    const int y = std::min(position.y(), picture.height() - client.height());
    return {std::max(x, 0), std::max(y, 0)};
}

void CPictureGeometry::ClampScrollPos(QSize client) {
    m_scroll = ClampedScroll(m_scroll, client);
    const QSize picture = GetPictureRect(true).size();
    QRect rect(0, 0, std::max(std::min(picture.width(), client.width()), 0),
               std::max(std::min(picture.height(), client.height()), 0));
    if (!m_settings.m_noCentring) {
        const int freeAcross = client.width() - rect.width();
        const int freeDown = client.height() - rect.height();
        rect.translate(freeAcross > 0 ? freeAcross / 2 : 0, freeDown > 0 ? freeDown / 2 : 0);
    }
    m_pictureRect = rect;
}

void CPictureGeometry::ScrollTo(QPoint position, QSize client) {
    m_scroll = position;
    ClampScrollPos(client);
}

void CPictureGeometry::OnResize(QSize client) {
    if (m_resizeCount > 0 && m_settings.m_stayAtRightEnd)
        ScrollTo(QPoint(kFarEnd, 0), client);
    else
        ClampScrollPos(client);
    ++m_resizeCount;
}

bool CPictureGeometry::BeginDrag(QPoint mouse, QSize client) {
    if (!CanPan(client))
        return false;
    m_dragStartScroll = m_scroll;
    m_dragStartMouse = mouse;
    m_dragging = true;
    return true;
}

bool CPictureGeometry::DragTo(QPoint mouse, QSize client) {
    if (!m_dragging)
        return false;
    if (!m_settings.m_panEnabled) {
        m_dragging = false;
        return false;
    }
    const QPoint before = m_scroll;
    ScrollTo(m_dragStartScroll + m_dragStartMouse - mouse, client);
    return m_scroll != before;
}

std::optional<QPoint> CPictureGeometry::WheelTarget(double notches, QSize client) const {
    if (m_dragging || !CanPan(client))
        return std::nullopt;
    // The unzoomed canvas decides, as it always has; the zoomed picture bounds the result.
    const QSize canvas = GetCanvasSize();
    const QPoint farEnd = ClampedScroll(QPoint(kFarEnd, kFarEnd), client);
    QPoint target = m_scroll;
    if (canvas.height() > client.height()) {
        target.setY(
            WheelStep(canvas.height() - client.height(), m_scroll.y(), farEnd.y(), notches));
    } else if (canvas.width() > client.width()) {
        target.setX(WheelStep(canvas.width() - client.width(), m_scroll.x(), farEnd.x(), notches));
    }
    if (target == m_scroll)
        return std::nullopt;
    return ClampedScroll(target, client);
}

std::vector<SPictureBlit> CPictureGeometry::PlanDraw() const {
    const QSize canvas = GetCanvasSize();
    const QRect& picture = m_pictureRect;
    if (canvas.isEmpty() || picture.isEmpty())
        return {};
    if (m_settings.m_zoomMode == kPictureZoomFactors)
        return PlanZoom();

    std::vector<SPictureBlit> blits;
    // The canvas from the scroll position to its end.
    const QSizeF rest(canvas.width() - m_scroll.x(), canvas.height() - m_scroll.y());
    const QPointF scroll(m_scroll);
    if (rest.isEmpty()) {
        // The canvas shrank behind the window's back; nothing of it is in view.
    } else if (m_settings.m_zoomMode == kPictureZoomTile) {
        const int columns = (picture.width() + canvas.width() - 1) / canvas.width();
        const int rows = (picture.height() + canvas.height() - 1) / canvas.height();
        for (int row = 0; row < rows; ++row) {
            for (int column = 0; column < columns; ++column) {
                const QPointF origin(picture.x() + column * canvas.width(),
                                     picture.y() + row * canvas.height());
                blits.push_back(
                    {SPictureBlit::kCanvas, QRectF(origin, rest), QRectF(scroll, rest)});
            }
        }
    } else if (m_settings.m_zoomMode == kPictureZoomStretch) {
        // The whole canvas spans the picture rectangle, whatever size that has.
        const double scaleX = double(picture.width()) / canvas.width();
        const double scaleY = double(picture.height()) / canvas.height();
        const QSizeF size(rest.width() * scaleX, rest.height() * scaleY);
        blits.push_back({SPictureBlit::kCanvas, QRectF(QPointF(picture.topLeft()), size),
                         QRectF(scroll, rest)});
    } else {
        const QSizeF size = rest.boundedTo(QSizeF(picture.size()));
        blits.push_back({SPictureBlit::kCanvas, QRectF(QPointF(picture.topLeft()), size),
                         QRectF(scroll, size)});
    }
    CoverTheRest(blits, picture);
    return blits;
}

std::vector<SPictureBlit> CPictureGeometry::PlanZoom() const {
    const QSize canvas = GetCanvasSize();
    const QRect& picture = m_pictureRect;
    const double factorX = m_settings.m_zoomX;
    const double factorY = m_settings.m_zoomY;
    const int zoomedWidth = ScaleLength(canvas.width(), factorX);
    const int zoomedHeight = ScaleLength(canvas.height(), factorY);
    if (zoomedWidth < 1 || zoomedHeight < 1)
        return {};
    // The canvas pixel under the picture's top left, and where that pixel starts on screen.
    const int sourceX = std::clamp(int(std::trunc(m_scroll.x() / factorX)), 0, canvas.width() - 1);
    const int sourceY = std::clamp(int(std::trunc(m_scroll.y() / factorY)), 0, canvas.height() - 1);
    const int startX = picture.x() + ScaleLength(sourceX, factorX) - m_scroll.x();
    const int startY = picture.y() + ScaleLength(sourceY, factorY) - m_scroll.y();
    const QPointF pictureEnd(picture.x() + picture.width(), picture.y() + picture.height());
    if (zoomedWidth >= kZoomLimitLength || zoomedHeight >= kZoomLimitLength)
        return {{SPictureBlit::kZoomLimit, QRectF(QPointF(startX, startY), pictureEnd), {}}};

    // Only the canvas pixels that reach into the picture rectangle are drawn, at the scale of
    // the whole zoomed canvas: a deep zoom costs what the window shows, not the zoomed canvas.
    const double scaleX = double(zoomedWidth) / canvas.width();
    const double scaleY = double(zoomedHeight) / canvas.height();
    const int columns =
        std::min(canvas.width() - sourceX, int(std::ceil((pictureEnd.x() - startX) / scaleX)));
    const int rows =
        std::min(canvas.height() - sourceY, int(std::ceil((pictureEnd.y() - startY) / scaleY)));
    std::vector<SPictureBlit> blits;
    if (columns > 0 && rows > 0) {
        blits.push_back({SPictureBlit::kCanvas,
                         QRectF(startX, startY, columns * scaleX, rows * scaleY),
                         QRectF(sourceX, sourceY, columns, rows)});
    }
    CoverTheRest(blits, picture);
    return blits;
}

} // namespace tollaven
