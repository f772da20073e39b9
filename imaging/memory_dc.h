#pragma once
// The back buffer of a window: a 32-bit canvas that its owner fills and the window shows. The
// window side draws it through an image view of the same bytes (viewers/picture/bitmap_drawing.h).

#include <cstdint>

#include "imaging/dib_section.h"

namespace tollaven {

class CMemoryDC {
public:
    // The canvas at that size (its pixels zeroed when it had another); a side below 1 frees it.
    EEnsureSizeResult SetCanvasSize(int32_t width, int32_t height) {
        return m_canvas.EnsureSize(width, height, false);
    }
    CDibSection& GetCanvas() { return m_canvas; }
    const CDibSection& GetCanvas() const { return m_canvas; }

private:
    CDibSection m_canvas;
};

} // namespace tollaven
