/*
 * Draws the editor's text cells, lines and rectangles through a QPainter, turning edge coordinates
 * into QRect and packed colours into QColor. The text calls fill their background first and then
 * draw the glyphs over it in the font last set on the painter, so SetFont has to come before them.
 * SaveState and RestoreState use the painter's own state stack and must be called in pairs.
 */
#include "viewers/editor/painter_edit_drawing.h"

#include <QFontMetrics>
#include <QPainter>
#include <QString>

namespace tollaven {
namespace {

// Red sits in the low byte: 0x0000FF gives QColor(255, 0, 0) and 0xFF0000 gives blue. Bits above
// the low 24 are dropped.
QColor ToQColor(uint32_t color) {
    return QColor(static_cast<int>(color & 0xFF), static_cast<int>((color >> 8) & 0xFF),
                  static_cast<int>((color >> 16) & 0xFF));
}

// Printable ASCII, whose glyphs in the fixed-pitch font each take one cell.
bool IsPrintableAscii(std::string_view text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return c >= 0x20 && c < 0x7F; });
}

} // namespace

void CPainterEditDrawing::SaveState() {
    m_painter.save();
}

void CPainterEditDrawing::RestoreState() {
    m_painter.restore();
}

void CPainterEditDrawing::SetFont(const QFont& font) {
    m_painter.setFont(font);
}

void CPainterEditDrawing::FillRect(int32_t left, int32_t top, int32_t right, int32_t bottom,
                                   uint32_t color) {
    // The right and bottom edges are exclusive: left 10 and right 14 fill 4 pixels. An empty or
    // inverted rectangle draws nothing.
    if (right > left && bottom > top)
        m_painter.fillRect(QRect(left, top, right - left, bottom - top), ToQColor(color));
}

void CPainterEditDrawing::DrawTextRun(int32_t x, int32_t top, int32_t cellWidth, int32_t height,
                                      std::string_view text, int32_t cells, uint32_t textColor,
                                      uint32_t backColor) {
    // The fill covers the cells, not the measured glyphs: 3 cells of 8 pixels fill 24 even when
    // the text is narrower.
    m_painter.fillRect(QRect(x, top, cells * cellWidth, height), ToQColor(backColor));
    m_painter.setPen(ToQColor(textColor));
    // drawText at a point expects the baseline, so the font's ascent is added to the top edge.
    const int baseline = top + QFontMetrics(m_painter.font()).ascent();
    const QString characters = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
    if (IsPrintableAscii(text)) {
        m_painter.drawText(x, baseline, characters);
        return;
    }
    // Characters beyond ASCII may come from a fallback font of another width, and control
    // characters (form feed, escape) have no advance at all: each is put in its own cell so that
    // the columns stay where the caret arithmetic puts them.
    int cell = 0;
    // A surrogate pair is two QString units but one character, so i moves by 2 while cell moves by
    // 1.
    for (qsizetype i = 0; i < characters.size(); ++cell) {
        const qsizetype length =
            characters[i].isHighSurrogate() && i + 1 < characters.size() ? 2 : 1;
        m_painter.drawText(x + cell * cellWidth, baseline, characters.mid(i, length));
        i += length;
    }
}

void CPainterEditDrawing::DrawRightAlignedText(int32_t right, int32_t top, int32_t height,
                                               std::string_view text, uint32_t textColor,
                                               uint32_t backColor) {
    const QString characters = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
    const QFontMetrics metrics(m_painter.font());
    const int width = metrics.horizontalAdvance(characters);
    m_painter.fillRect(QRect(right - width, top, width, height), ToQColor(backColor));
    m_painter.setPen(ToQColor(textColor));
    m_painter.drawText(right - width, top + metrics.ascent(), characters);
}

void CPainterEditDrawing::DrawVerticalLine(int32_t x, int32_t top, int32_t bottom, uint32_t color) {
    if (bottom <= top)
        return;
    m_painter.fillRect(QRect(x, top, 1, bottom - top), ToQColor(color));
}

} // namespace tollaven
