/*
 * Draws a CDibSection through a painter, and copies a QImage into one. DrawScaled and DrawClipped
 * only work out rectangles; DrawBitmapRect draws for both, choosing first between the bitmap's own
 * bytes and an opaque copy, then between a plain copy and a stretch. It draws nothing for an empty
 * rectangle, which DrawScaled relies on when a zoom truncates a length to 0.
 */
#include "viewers/picture/bitmap_drawing.h"

#include <QPaintEngine>
#include <QPainter>
#include <QPixmap>
#include <algorithm>
#include <cmath>
#include <cstring>

#include "imaging/dib_section.h"

namespace tollaven {
namespace {

// Far beyond any screen, and small enough that sums of a few lengths stay in range.
constexpr double kMaxScaledLength = 1 << 28;

// A rectangle starting at 10.5 fails, since toRect rounds it to another position.
bool IsWholePixels(const QRectF& rect) {
    return rect == QRectF(rect.toRect());
}

// True when the painter's pixels keep an alpha channel (an ARGB image, a translucent window's
// store). Qt copies the pixels of an RGB32 image as they stand, so there a fourth byte of 0
// would arrive as transparency; opaque stores (a window's usual one) simply ignore it.
bool TargetKeepsAlpha(QPainter& painter) {
    // A painter begun on a widget may really draw into a backing store; the engine's device is the
    // one that receives the pixels.
    const QPaintEngine* engine = painter.paintEngine();
    const QPaintDevice* device = engine != nullptr ? engine->paintDevice() : painter.device();
    if (device == nullptr)
        return false;
    if (device->devType() == QInternal::Image)
        return static_cast<const QImage*>(device)->hasAlphaChannel();
    if (device->devType() == QInternal::Pixmap)
        return static_cast<const QPixmap*>(device)->hasAlphaChannel();
    // Other kinds of device count as opaque, which spares them the copy.
    return false;
}

// The part of the view with every fourth byte set, for targets that would keep it.
QImage OpaqueCopy(const QImage& view, const QRect& part) {
    // The copy starts at (0, 0) whatever the part's position, so the caller has to shift its
    // source rectangle. The part must lie inside the view, as the rows are read unchecked.
    QImage copy(part.size(), QImage::Format_RGB32);
    if (copy.isNull())
        return copy;
    for (int y = 0; y < part.height(); ++y) {
        const auto* from = reinterpret_cast<const uint32_t*>(view.constScanLine(part.y() + y));
        auto* to = reinterpret_cast<uint32_t*>(copy.scanLine(y));
        for (int x = 0; x < part.width(); ++x)
            to[x] = from[part.x() + x] | 0xFF000000u;
    }
    return copy;
}

} // namespace

QImage OpaqueImageView(const CDibSection& bitmap) {
    const CPixelSize size = bitmap.GetSize();
    if (bitmap.GetBits() == nullptr)
        return {};
    // The row length is passed explicitly because the rows are packed: 101 pixels take 404 bytes.
    return QImage(reinterpret_cast<const uchar*>(bitmap.GetBits()), size.m_width, size.m_height,
                  qsizetype(size.m_width) * 4, QImage::Format_RGB32);
}

QImage WritableImageView(CDibSection& bitmap) {
    const CPixelSize size = bitmap.GetSize();
    if (bitmap.GetBits() == nullptr)
        return {};
    // The non-const pointer matters: given const bytes, QImage would detach into a copy of its own
    // at the first write, and the painting would miss the bitmap.
    return QImage(reinterpret_cast<uchar*>(bitmap.GetBits()), size.m_width, size.m_height,
                  qsizetype(size.m_width) * 4, QImage::Format_RGB32);
}

void DrawBitmapRect(QPainter& painter, const CDibSection& bitmap, const QRectF& target,
                    const QRectF& source) {
    QImage view = OpaqueImageView(bitmap);
    QRectF from = source;
    if (view.isNull() || target.isEmpty() || source.isEmpty())
        return;
    if (TargetKeepsAlpha(painter)) {
        // A source from 1.5 to 11.5 needs pixels 1 to 11, so the part is widened to whole pixels.
        // Shifted by the part's left edge of 1, the source then starts at 0.5 in the copy.
        const QRect part = source.toAlignedRect().intersected(view.rect());
        if (part.isEmpty())
            return;
        view = OpaqueCopy(view, part);
        from = source.translated(-part.topLeft());
        if (view.isNull())
            return;
    }
    if (target.size() == from.size() && IsWholePixels(target) && IsWholePixels(from)) {
        painter.drawImage(target.topLeft().toPoint(), view, from.toRect());
        return;
    }
    // The painter belongs to the caller, so its hint is put back after the stretch.
    const bool smooth = painter.testRenderHint(QPainter::SmoothPixmapTransform);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    painter.drawImage(target, view, from);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, smooth);
}

void DrawScaled(QPainter& painter, const CDibSection& bitmap, double zoomX, double zoomY,
                QPoint point) {
    const CPixelSize size = bitmap.GetSize();
    const QRectF source(0, 0, size.m_width, size.m_height);
    if (zoomX == 1.0 && zoomY == 1.0) {
        DrawBitmapRect(painter, bitmap, QRectF(point, source.size()), source);
        return;
    }
    // At a zoom of 0.5 a width of 101 gives 50.
    DrawBitmapRect(painter, bitmap,
                   QRectF(point.x(), point.y(), ScaleLength(size.m_width, zoomX),
                          ScaleLength(size.m_height, zoomY)),
                   source);
}

void DrawClipped(QPainter& painter, const CDibSection& bitmap, int x, int y, int right,
                 int bottom) {
    const CPixelSize size = bitmap.GetSize();
    // A bitmap 100 wide at x = 950 with right = 1000 shows its first 50 columns; from x = 1000 on
    // the width is 0 or less and nothing is drawn.
    const int width = std::min(size.m_width, right - x);
    const int height = std::min(size.m_height, bottom - y);
    if (width > 0 && height > 0)
        DrawBitmapRect(painter, bitmap, QRectF(x, y, width, height), QRectF(0, 0, width, height));
}

bool CopyFromBitmap(CDibSection& bitmap, const QImage& image) {
    if (image.isNull() || image.width() < 1 || image.height() < 1)
        return false;
    // Converting before the bitmap is resized leaves it untouched if the conversion fails.
    const QImage pixels = image.convertToFormat(QImage::Format_ARGB32);
    if (pixels.isNull() ||
        bitmap.EnsureSize(pixels.width(), pixels.height(), false) == kEnsureSizeFailed)
        return false;
    const size_t rowBytes = size_t(pixels.width()) * 4;
    for (int y = 0; y < pixels.height(); ++y)
        std::memcpy(bitmap.GetSurface().Row(y), pixels.constScanLine(y), rowBytes);
    return true;
}

int32_t ScaleLength(int32_t length, double factor) {
    // Written as a negation so that NaN, which fails every comparison, also gives 0.
    if (!(factor > 0))
        return 0;
    // The cap is applied while the value is still a double, since casting one beyond int32_t is
    // undefined: 2000000 x 2000 becomes 268435456.
    return static_cast<int32_t>(std::min(std::trunc(double(length) * factor), kMaxScaledLength));
}

} // namespace tollaven
