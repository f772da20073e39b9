/*
 * Adapts a QPainter to the IEditDrawing interface, so that code written against the interface can
 * draw without touching the painter. Font, pen and saved states live in the painter itself; the
 * class keeps just a reference to it.
 */
#pragma once
// The editor's drawing operations on a QPainter.

#include "viewers/editor/edit_drawing.h"

class QPainter;

namespace tollaven {

class CPainterEditDrawing : public IEditDrawing {
public:
    explicit CPainterEditDrawing(QPainter& painter) : m_painter(painter) {}

    void SaveState() override;
    void RestoreState() override;
    void SetFont(const QFont& font) override;
    void FillRect(int32_t left, int32_t top, int32_t right, int32_t bottom,
                  uint32_t color) override;
    void DrawTextRun(int32_t x, int32_t top, int32_t cellWidth, int32_t height,
                     std::string_view text, int32_t cells, uint32_t textColor,
                     uint32_t backColor) override;
    void DrawRightAlignedText(int32_t right, int32_t top, int32_t height, std::string_view text,
                              uint32_t textColor, uint32_t backColor) override;
    void DrawVerticalLine(int32_t x, int32_t top, int32_t bottom, uint32_t color) override;

private:
    // Not owned: the painter must outlive this object.
    QPainter& m_painter;
};

} // namespace tollaven
