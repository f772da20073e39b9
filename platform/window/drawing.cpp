/*
 * Paints outlines, styled text, progress bars and uncovered areas with a QPainter. DrawProgressBar
 * builds on the rest: DrawRectFrame draws the border, BarWidth sizes the fill and DrawStyledText
 * centres the label. DrawRectFrame puts the old pen back and DrawStyledText restores the whole
 * painter state, so callers keep their own settings.
 */
#include "platform/window/drawing.h"

#include <QPainter>
#include <algorithm>

#include "platform/kernel/format.h"
#include "platform/window/system_colors.h"

namespace tollaven {
namespace {

constexpr int kInactiveCaptionColor = 3;
constexpr int kProgressInset = 2;

const QColor kProgressColor(100, 200, 100);
const QColor kProgressAlternativeColor(0, 100, 0);
const QColor kCompleteColor(200, 200, 230);
const QColor kCompleteAlternativeColor(0, 0, 100);

// The bar's width: the part of the inner width the percentage covers, cut to whole pixels and
// kept inside the frame.
int BarWidth(int innerWidth, double percent) {
    // Written as a negated comparison so that a NaN percentage also gives no bar.
    if (!(percent > 0) || innerWidth <= 0) {
        return 0;
    }
    // With an inner width of 96, 42 % gives 40.32, cut to 40, while 150 % is held to 100 % and
    // fills all 96.
    const double width = innerWidth * std::min(percent, 100.0) / 100.0;
    return static_cast<int>(width);
}

} // namespace

void DrawRectFrame(QPainter& painter, const QRect& rect, Qt::PenStyle style, int width,
                   const QColor& color) {
    const QPen old = painter.pen();
    painter.setPen(QPen(QBrush(color), width, style));
    DrawRectOutline(painter, rect);
    painter.setPen(old);
}

void DrawRectOutline(QPainter& painter, const QRect& rect) {
    // The first corner is repeated to close the line. Going through the corners keeps a 1-pixel
    // pen inside the rectangle, where QPainter::drawRect would reach one pixel further right and
    // down.
    const QPoint points[] = {rect.topLeft(), rect.topRight(), rect.bottomRight(), rect.bottomLeft(),
                             rect.topLeft()};
    painter.drawPolyline(points, 5);
}

void DrawStyledText(QPainter& painter, std::string_view text, const QRect& rect, int flags,
                    const STextStyle& style) {
    painter.save();
    if (style.color) {
        painter.setPen(*style.color);
    }
    if (style.background) {
        painter.setBackground(*style.background);
    }
    if (style.font != nullptr) {
        painter.setFont(*style.font);
    }
    if (style.backgroundMode) {
        painter.setBackgroundMode(*style.backgroundMode);
    }
    painter.drawText(rect, flags,
                     QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
    painter.restore();
}

void DrawProgressBar(QPainter& painter, const QRect& rect, double percent, bool alternative,
                     std::optional<QColor> textColor, const QFont* font) {
    DrawRectFrame(painter, rect, Qt::SolidLine, 1, GetSysQColor(kInactiveCaptionColor));
    // The inset comes off both sides, so a rectangle 100 pixels wide leaves 96 for the bar.
    const QRect inner =
        rect.adjusted(kProgressInset, kProgressInset, -kProgressInset, -kProgressInset);
    const int width = BarWidth(inner.width(), percent);
    if (width > 0 && inner.height() > 0) {
        // Only exactly 100 takes the complete colours: 99.9 keeps the progress colour although its
        // label rounds to 100.
        const QColor& color = percent == 100.0
                                  ? (alternative ? kCompleteAlternativeColor : kCompleteColor)
                                  : (alternative ? kProgressAlternativeColor : kProgressColor);
        painter.fillRect(QRect(inner.left(), inner.top(), width, inner.height()), color);
    }
    // NaN fails this test just as negative values do, and neither gets a bar, so only the frame
    // shows.
    if (percent >= 0) {
        DrawStyledText(painter, FormatString("%.0f %%", percent), rect,
                       Qt::AlignCenter | Qt::TextSingleLine,
                       {textColor, std::nullopt, font, Qt::TransparentMode});
    }
}

void FillRectDifference(QPainter& painter, const QColor& color, const QRect& oldRect,
                        const QRect& newRect) {
    if (oldRect == newRect) {
        return;
    }
    if (!oldRect.intersects(newRect)) {
        painter.fillRect(oldRect, color);
        return;
    }
    const QRect inside = oldRect.intersected(newRect);
    // The top and bottom bands span the old width and the side bands only the overlapping rows, so
    // no pixel is filled twice. If the old rectangle covers columns and rows 0 to 9 and the new
    // one columns 5 to 14 of the same rows, only the left band, columns 0 to 4, is valid; the
    // other three come out inverted and are skipped below.
    const QRect bands[] = {
        QRect(QPoint(oldRect.left(), oldRect.top()), QPoint(oldRect.right(), inside.top() - 1)),
        QRect(QPoint(oldRect.left(), inside.bottom() + 1),
              QPoint(oldRect.right(), oldRect.bottom())),
        QRect(QPoint(oldRect.left(), inside.top()), QPoint(inside.left() - 1, inside.bottom())),
        QRect(QPoint(inside.right() + 1, inside.top()), QPoint(oldRect.right(), inside.bottom())),
    };
    for (const QRect& band : bands) {
        if (band.isValid()) {
            painter.fillRect(band, color);
        }
    }
}

} // namespace tollaven
