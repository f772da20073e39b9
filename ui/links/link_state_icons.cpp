/*
 * Paints a node's state as a small vector shape, so no bitmap is needed and the picture follows
 * the size of the square it is given. An index selects a row of a constant table, which pairs a
 * shape with a colour, and one routine draws that shape in proportion to the box. Several states
 * share a shape and differ only in colour. The painter's state is saved and restored around the
 * drawing, so the caller's pen and brush survive.
 */
#include "ui/links/link_state_icons.h"

#include <QPainter>
#include <QPainterPath>
#include <QRect>

namespace tollaven {
namespace {

enum class EShape { kDot, kRing, kSquare, kCheck, kCross, kArrow, kPage, kFolder, kInfo, kDash };

// The colour is alpha, red, green, blue from the top byte down; an alpha of ff makes it opaque.
struct SStateIcon {
    EShape shape;
    QRgb color;
};

// By GetLinkItemIcon's index.
constexpr SStateIcon kStateIcons[kLinkStateIconCount] = {
    {EShape::kRing, 0xff8c8c8c},   // 0 unknown
    {EShape::kSquare, 0xffc83232}, // 1 stopped
    {EShape::kRing, 0xffd2a000},   // 2 waiting
    {EShape::kArrow, 0xff28a028},  // 3 processing, parsing
    {EShape::kCheck, 0xff1e9628},  // 4 fetched
    {EShape::kInfo, 0xff3c78c8},   // 5 local file facts
    {EShape::kDash, 0xff8c8c8c},   // 6 external, filtered, mail, script
    {EShape::kCross, 0xffd22828},  // 7 broken, not supported
    {EShape::kCheck, 0xff8cc88c},  // 8 fetched duplicate
    {EShape::kSquare, 0xff7850b4}, // 9 form
    {EShape::kArrow, 0xff3c78c8},  // 10 redirect
    {EShape::kPage, 0xff1e9628},   // 11 parsed page
    {EShape::kPage, 0xff8cc88c},   // 12 parsed page, duplicate
    {EShape::kFolder, 0xffd2a000}, // 13 FTP listing
    {EShape::kFolder, 0xffd2b450}, // 14 local folder
    {EShape::kFolder, 0xffb4b4b4}, // 15 local folder not entered
    {EShape::kFolder, 0xffa0a0a0}, // 16 FTP listing not entered
    {EShape::kDot, 0xff8c8c8c},    // 17
    {EShape::kDash, 0xff7850b4},   // 18 max recursion
    {EShape::kDot, 0xff8c8c8c},    // 19
    {EShape::kCross, 0xffe08c28},  // 20 broken without an error
    {EShape::kDash, 0xff3c78c8},   // 21 anchor
    {EShape::kInfo, 0xff1e9628},   // 22 file facts
    {EShape::kInfo, 0xff8cc88c},   // 23 file facts, duplicate
    {EShape::kDash, 0xffb4b4b4},   // 24 not available offline
    {EShape::kPage, 0xff3c78c8},   // 25 link list, generic address
    {EShape::kPage, 0xffd22828},   // 26 page with broken links
    {EShape::kPage, 0xffa0a0a0},   // 27 link list not entered
};

// Measures are fractions of r, half the box width, taken from the centre, so the box should be
// square. A 16 pixel square arrives here as 14, which makes r 7 and the dot's radius 3.5. The pen
// and brush set first are the default, a filled shape with a darker outline, and some cases
// replace them.
void DrawShape(QPainter& painter, const QRectF& box, const SStateIcon& icon) {
    const QColor color(icon.color);
    const QPointF c = box.center();
    const double r = box.width() / 2;
    painter.setPen(QPen(color.darker(130), 1.2));
    painter.setBrush(color);
    switch (icon.shape) {
    case EShape::kDot:
        painter.drawEllipse(c, r * 0.5, r * 0.5);
        break;
    case EShape::kRing:
        // Without a brush the background shows through the middle, which is what tells a ring from
        // a dot.
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(color, 2));
        painter.drawEllipse(c, r * 0.7, r * 0.7);
        break;
    case EShape::kSquare:
        painter.drawRect(box.adjusted(r * 0.35, r * 0.35, -r * 0.35, -r * 0.35));
        break;
    case EShape::kCheck:
        painter.setPen(QPen(color, 2.4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        // The y axis points down: with r 7 the stroke runs from (-4.9, 0) down to (-1.4, 3.85) and
        // up to (5.25, -4.2), relative to the centre.
        painter.drawPolyline(QPolygonF({c + QPointF(-r * 0.7, 0), c + QPointF(-r * 0.2, r * 0.55),
                                        c + QPointF(r * 0.75, -r * 0.6)}));
        break;
    case EShape::kCross:
        painter.setPen(QPen(color, 2.4, Qt::SolidLine, Qt::RoundCap));
        painter.drawLine(c + QPointF(-r * 0.6, -r * 0.6), c + QPointF(r * 0.6, r * 0.6));
        painter.drawLine(c + QPointF(-r * 0.6, r * 0.6), c + QPointF(r * 0.6, -r * 0.6));
        break;
    case EShape::kArrow:
        painter.drawPolygon(QPolygonF({c + QPointF(-r * 0.6, -r * 0.7), c + QPointF(r * 0.7, 0),
                                       c + QPointF(-r * 0.6, r * 0.7)}));
        break;
    case EShape::kPage:
        // The sheet is white whatever the state, so the colour shows in the two text bars and,
        // darkened, in the outline.
        painter.setBrush(Qt::white);
        painter.drawRect(box.adjusted(r * 0.3, r * 0.1, -r * 0.3, -r * 0.1));
        painter.fillRect(QRectF(c.x() - r * 0.4, c.y() - r * 0.35, r * 0.8, r * 0.2), color);
        painter.fillRect(QRectF(c.x() - r * 0.4, c.y() + r * 0.1, r * 0.8, r * 0.2), color);
        break;
    case EShape::kFolder:
        painter.drawRect(box.adjusted(r * 0.1, r * 0.4, -r * 0.1, -r * 0.2));
        // The tab ends at 0.4 r below the top, exactly where the body begins, so the two meet
        // without a gap.
        painter.drawRect(QRectF(box.left() + r * 0.1, box.top() + r * 0.2, r * 0.7, r * 0.2));
        break;
    case EShape::kInfo:
        painter.drawEllipse(c, r * 0.8, r * 0.8);
        // Stem and dot have a fixed width of 2 and do not scale. The gap between them is 0.4 r -
        // 2, so they run together once r falls to 5.
        painter.fillRect(QRectF(c.x() - 1, c.y() - r * 0.1, 2, r * 0.6), Qt::white);
        painter.fillRect(QRectF(c.x() - 1, c.y() - r * 0.5, 2, 2), Qt::white);
        break;
    case EShape::kDash:
        painter.drawRect(QRectF(c.x() - r * 0.7, c.y() - r * 0.15, r * 1.4, r * 0.3));
        break;
    }
}

} // namespace

void DrawLinkStateIcon(QPainter& painter, const QRect& square, int index) {
    if (index < 0 || index >= kLinkStateIconCount) {
        return;
    }
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // The one pixel margin leaves room for the outlines, which are centred on the shape's edge and
    // reach beyond it.
    DrawShape(painter, QRectF(square).adjusted(1, 1, -1, -1), kStateIcons[index]);
    painter.restore();
}

} // namespace tollaven
