/*
 * Draws one list cell in two layers, an optional background fill and then a single line of text
 * inside the padding. Whether the whole text fits is measured once, and that answer decides the
 * fill's width, the alignment and the eliding, so the three agree.
 */
#include "ui/controls/cell_text.h"

#include <QFontMetrics>
#include <QPainter>

#include "ui/controls/list_column_layout.h"

namespace tollaven {

namespace {

Qt::Alignment AlignmentOf(int format, bool fits) {
    // A text cut short reads from its start, whatever its column's alignment.
    if (!fits || format == kColumnLeft) {
        return Qt::AlignLeft;
    }
    return format == kColumnRight ? Qt::AlignRight : Qt::AlignHCenter;
}

QRect FillRect(const QRect& cell, ECellFill fill, int textWidth, bool fits) {
    if (fill == ECellFill::kTextOnly && fits) {
        // A text 40 pixels wide gives 40 + 2 * 6 = 52, the same sum CellTextFits compared with the
        // cell's width, so this fill does not pass the cell's right edge.
        return QRect(cell.left(), cell.top(), textWidth + 2 * kCellTextPadding, cell.height());
    }
    return cell;
}

} // namespace

bool CellTextFits(int textWidth, int cellWidth) {
    return textWidth + 2 * kCellTextPadding <= cellWidth;
}

void DrawCellText(QPainter& painter, const QString& text, const QRect& cell, int format,
                  ECellFill fill, std::optional<QColor> textColor,
                  std::optional<QColor> backColor) {
    const QFontMetrics metrics = painter.fontMetrics();
    const int textWidth = metrics.horizontalAdvance(text);
    const bool fits = CellTextFits(textWidth, cell.width());
    if (backColor && fill != ECellFill::kNone) {
        painter.fillRect(FillRect(cell, fill, textWidth, fits), *backColor);
    }
    const QRect textRect = cell.adjusted(kCellTextPadding, 0, -kCellTextPadding, 0);
    // A cell of 12 pixels or less has no room between its paddings; it keeps the background
    // painted above and gets no text.
    if (textRect.width() <= 0) {
        return;
    }
    // Saved so that a pen set for this cell does not stay on the caller's painter.
    painter.save();
    if (textColor) {
        painter.setPen(*textColor);
    }
    const QString shown = fits ? text : metrics.elidedText(text, Qt::ElideRight, textRect.width());
    painter.drawText(textRect, Qt::AlignVCenter | AlignmentOf(format, fits) | Qt::TextSingleLine,
                     shown);
    painter.restore();
}

} // namespace tollaven
