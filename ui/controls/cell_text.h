#pragma once
// The text of one list cell as the lists draw it: aligned as its column asks only when it fits,
// else left-aligned and cut with an ellipsis, with 6 pixels of room on each side.

#include <QColor>
#include <QRect>
#include <QString>
#include <optional>

class QPainter;

namespace tollaven {

// The room left and right of a cell text.
inline constexpr int kCellTextPadding = 6;

enum class ECellFill {
    kNone,     // leave the background
    kCell,     // the whole cell (rows selected whole)
    kTextOnly, // the first column: the text's own width when it fits, else the whole cell
};

// True when the text's width with both paddings fits the cell's width.
bool CellTextFits(int textWidth, int cellWidth);

// Draws the text with the painter's font. format is a column format (0 left, 1 right,
// 2 centred); without a colour the painter's pen and the background are kept.
void DrawCellText(QPainter& painter, const QString& text, const QRect& cell, int format,
                  ECellFill fill, std::optional<QColor> textColor, std::optional<QColor> backColor);

} // namespace tollaven
