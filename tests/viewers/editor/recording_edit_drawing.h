/*
 * Turns each drawing call into an SDrawCall appended to one public list, so the list keeps the
 * order in which the editor drew. Tests read the whole list to check order, or filter it by kind
 * through Of.
 */
#pragma once
// A drawing target that records what the editor draws, for tests to compare.

#include <cstdint>
#include <string>
#include <vector>

#include "viewers/editor/edit_drawing.h"

namespace tollaven {

// The drawing methods fill this by position in braces, so a field added or moved here shifts the
// values in those lists.
struct SDrawCall {
    enum EKind { kFill, kText, kNumber, kLine, kFont, kSave, kRestore };
    EKind kind = kFill;
    int32_t left = 0;
    int32_t top = 0;
    int32_t right = 0;
    int32_t bottom = 0;
    std::string text;
    int32_t cells = 0;
    uint32_t textColor = 0;
    uint32_t backColor = 0;
};

class CRecordingEditDrawing : public IEditDrawing {
public:
    void SaveState() override { Add(SDrawCall::kSave); }
    void RestoreState() override { Add(SDrawCall::kRestore); }
    // Only the fact of a font change is kept; the font itself is dropped.
    void SetFont(const QFont&) override { Add(SDrawCall::kFont); }
    void FillRect(int32_t left, int32_t top, int32_t right, int32_t bottom,
                  uint32_t color) override {
        // A fill's colour goes into backColor, with textColor left at 0.
        m_calls.push_back({SDrawCall::kFill, left, top, right, bottom, {}, 0, 0, color});
    }
    void DrawTextRun(int32_t x, int32_t top, int32_t cellWidth, int32_t height,
                     std::string_view text, int32_t cells, uint32_t textColor,
                     uint32_t backColor) override {
        // The right edge is derived from the cells: x 10 with 4 cells of width 8 gives 42. The
        // text is copied, since a string_view does not own its characters.
        m_calls.push_back({SDrawCall::kText, x, top, x + cells * cellWidth, top + height,
                           std::string(text), cells, textColor, backColor});
    }
    void DrawRightAlignedText(int32_t right, int32_t top, int32_t height, std::string_view text,
                              uint32_t textColor, uint32_t backColor) override {
        // No width is passed in, so left and right both hold the right edge.
        m_calls.push_back({SDrawCall::kNumber, right, top, right, top + height, std::string(text),
                           0, textColor, backColor});
    }
    void DrawVerticalLine(int32_t x, int32_t top, int32_t bottom, uint32_t color) override {
        // Unlike a fill, a line stores its colour in textColor.
        m_calls.push_back({SDrawCall::kLine, x, top, x + 1, bottom, {}, 0, color, 0});
    }

    // Returns copies in drawing order.
    std::vector<SDrawCall> Of(SDrawCall::EKind kind) const {
        std::vector<SDrawCall> found;
        for (const SDrawCall& call : m_calls) {
            if (call.kind == kind)
                found.push_back(call);
        }
        return found;
    }

    std::vector<SDrawCall> m_calls;

private:
    void Add(SDrawCall::EKind kind) {
        SDrawCall call;
        call.kind = kind;
        m_calls.push_back(call);
    }
};

} // namespace tollaven
