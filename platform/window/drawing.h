#pragma once
// Small drawing helpers that the lists, the tree, the editor and the picture window share.
// Rectangles are QRect: right() and bottom() are the last pixels inside.

#include <QColor>
#include <QRect>
#include <Qt>
#include <optional>
#include <string_view>

class QFont;
class QPainter;

namespace tollaven {

// A one-off look for a text: each given attribute is used for this text only.
struct STextStyle {
    std::optional<QColor> color;
    std::optional<QColor> background;
    const QFont* font = nullptr;
    std::optional<Qt::BGMode> backgroundMode;
};

// The rectangle's outline with a pen of its own; the painter's pen is left as it was.
void DrawRectFrame(QPainter& painter, const QRect& rect, Qt::PenStyle style, int width,
                   const QColor& color);
// The outline along the rectangle's outermost pixels with the painter's pen.
void DrawRectOutline(QPainter& painter, const QRect& rect);
// The UTF-8 text in the rectangle with Qt's alignment and text flags (Qt::AlignCenter |
// Qt::TextSingleLine for a caption).
void DrawStyledText(QPainter& painter, std::string_view text, const QRect& rect, int flags,
                    const STextStyle& style = {});
// A progress bar: a frame in the inactive caption's colour, and 2 pixels inside it a bar over
// the given percentage of the width (green, a dark green when `alternative`, and blue-grey or
// dark blue at exactly 100 %); "42 %" centred on it unless the percentage is below 0.
void DrawProgressBar(QPainter& painter, const QRect& rect, double percent, bool alternative = false,
                     std::optional<QColor> textColor = std::nullopt, const QFont* font = nullptr);
// Fills what the old rectangle covered and the new one does not: the bands around the new one
// when they overlap, else the whole old one; nothing when they are equal.
void FillRectDifference(QPainter& painter, const QColor& color, const QRect& oldRect,
                        const QRect& newRect);

} // namespace tollaven
