#pragma once
// Drawing 32-bit bitmaps into windows and images. A bitmap is drawn through a QImage view of its
// own bytes, never a copy, and as an opaque copy: the fourth byte of each pixel is ignored, as a
// plain copy of a bitmap onto a window always did. Stretches sample the nearest pixel.

#include <QImage>
#include <QPoint>
#include <QRectF>
#include <cstdint>

class QPainter;

namespace tollaven {

class CDibSection;

// Views over the bitmap's bytes, valid while the bitmap keeps its size; null without a bitmap.
// The writable one lets an owner paint its canvas with a QPainter (every pixel it paints becomes
// opaque).
QImage OpaqueImageView(const CDibSection& bitmap);
QImage WritableImageView(CDibSection& bitmap);

// The bitmap's `source` pixels over `target`, stretched when the sizes differ.
void DrawBitmapRect(QPainter& painter, const CDibSection& bitmap, const QRectF& target,
                    const QRectF& source);
// The whole bitmap at the point: copied when both factors are exactly 1, else stretched to its
// width x zoomX by its height x zoomY, each truncated.
void DrawScaled(QPainter& painter, const CDibSection& bitmap, double zoomX, double zoomY,
                QPoint point);
// The bitmap copied to (x, y), cut where it would pass `right` or `bottom`.
void DrawClipped(QPainter& painter, const CDibSection& bitmap, int x, int y, int right, int bottom);
// The bitmap takes the image's size and pixels (with their alpha, not premultiplied). False, and
// the bitmap unchanged, for a null or empty image; false and no bitmap when memory runs out.
bool CopyFromBitmap(CDibSection& bitmap, const QImage& image);

// A length scaled by a factor and truncated, kept within what a window can draw; 0 for a factor
// that is not a positive number.
int32_t ScaleLength(int32_t length, double factor);

} // namespace tollaven
