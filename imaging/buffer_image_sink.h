#pragma once
// The sink that decodes one picture into a caller's CColorTable (the thumbnail loader), whose
// width and height then describe the bitmap.

#include <cstdint>

#include "imaging/image_sink.h"

namespace tollaven {

class CColorTable;

class CBufferImageSink : public CImageSink {
public:
    // The target (not owned) is filled with `fillPixel` when an image is allocated.
    explicit CBufferImageSink(CColorTable* target, uint32_t fillPixel = 0, bool blend = false)
        : CImageSink(blend), m_target(target), m_fillPixel(fillPixel) {}

    // A later image replaces the first only when it is larger in bits. When no memory is left
    // the table is left empty and the image refused.
    bool Allocate(int32_t width, int32_t height, int32_t format) override;
    CPixelSurface GetSurface() override;

protected:
    bool AllocateUnfilled(int32_t width, int32_t height, int32_t format) override;
    uint32_t GetFillPixel() const override { return m_fillPixel; }

private:
    CColorTable* m_target;
    uint32_t m_fillPixel;
};

} // namespace tollaven
