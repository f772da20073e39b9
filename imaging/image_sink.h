#pragma once
// Where decoders put what they decode. A decoder describes each image in a header, hands it to
// the sink, then hands over rows in the file's own sample layout; the sink owns the 32-bit
// target and converts every row into it.

#include <cstdint>

#include "imaging/image_header.h"
#include "imaging/pixel_surface.h"

namespace tollaven {

class CColorTable;

class IImageSink {
public:
    virtual ~IImageSink() = default;
    // False refuses the image; the decoder then stops.
    virtual bool BeginImage(const CImageHeader& header) = 0;
    // Converts the samples of one row of the current image into target row `y` from column
    // `x` on (see CImageSink). False makes the decoder stop.
    virtual bool ConvertPixels(int32_t x, int32_t y, const uint8_t* data, int32_t byteCount,
                               const CColorTable* palette, const uint8_t* mask,
                               int32_t maskBytes) = 0;
};

// The conversion and the checks that every sink shares. A sink keeps the header of the image it
// accepted last: a fresh sink describes no image.
class CImageSink : public IImageSink {
public:
    explicit CImageSink(bool blend = false) : m_blend(blend) {}

    // Refuses a header IsAcceptableHeader refuses, or one Allocate cannot serve; otherwise
    // keeps it, with the bits per pixel of its format.
    bool BeginImage(const CImageHeader& header) override;
    // A row outside the target writes nothing; a start column below 0 counts as 0 and the run
    // stops at the last column. The header's transparent key, the mask bits and the palette
    // apply as CPixelRun describes. False when there is no target.
    bool ConvertPixels(int32_t x, int32_t y, const uint8_t* data, int32_t byteCount,
                       const CColorTable* palette, const uint8_t* mask, int32_t maskBytes) override;

    // Makes the target ready for a width x height image of the format.
    virtual bool Allocate(int32_t width, int32_t height, int32_t format) = 0;
    // The target's pixels; empty when there is none.
    virtual CPixelSurface GetSurface() = 0;

    const CImageHeader& GetHeader() const { return m_header; }
    // Whether an image was accepted: a decode whose sink took none has failed, whatever the
    // decoder said.
    bool HasImage() const { return m_header.m_geometry.m_width >= 1; }
    bool IsBlending() const { return m_blend; }
    void SetBlend(bool blend) { m_blend = blend; }

protected:
    // The first step of every single-picture Allocate: a later image replaces the one held
    // only when it is larger in bits, and no image passes the pixel budget.
    bool IsLargerThanHeld(int32_t width, int32_t height, int32_t format) const;
    void ForgetImage() { m_header = CImageHeader{}; }
    // The header as a sink keeps it: with the bits per pixel of its format.
    static CImageHeader WithFormatBits(const CImageHeader& header);

    bool m_blend = false;
    CImageHeader m_header;
};

} // namespace tollaven
