#pragma once
// The sink that decodes one picture into a CDibSection (user-interface images, the picture
// window).

#include <cstdint>

#include "imaging/image_sink.h"

namespace tollaven {

class CDibSection;

class CDibImageSink : public CImageSink {
public:
    // The target (not owned) is filled with `fillPixel` when an image is allocated.
    CDibImageSink(CDibSection* target, uint32_t fillPixel = 0, bool blend = false)
        : CImageSink(blend), m_target(target), m_fillPixel(fillPixel) {}

    // A later image replaces the first only when it is larger in bits (an icon file's best
    // picture wins).
    bool Allocate(int32_t width, int32_t height, int32_t format) override;
    CPixelSurface GetSurface() override;

protected:
    bool AllocateUnfilled(int32_t width, int32_t height, int32_t format) override;
    uint32_t GetFillPixel() const override { return m_fillPixel; }

private:
    // Sizes the target; `created` tells a new (zeroed) bitmap from one kept.
    bool Resize(int32_t width, int32_t height, int32_t format, bool& created);

    CDibSection* m_target;
    uint32_t m_fillPixel;
};

} // namespace tollaven
