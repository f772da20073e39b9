#pragma once
// Where decoders put what they decode. A decoder describes each image in a header, hands it to
// the sink, then hands over rows in the file's own sample layout; the sink owns the 32-bit
// target and converts every row into it. A decoder that can produce the target's own pixels
// (libjpeg) may instead write them straight into the target, where the sink allows it.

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

    // Whether BeginImageInPlace may be used: the sink hands its target's rows to a decoder that
    // writes every pixel itself, opaque, in the target's own layout (0xFFRRGGBB words), which
    // saves the copy through ConvertPixels and the fill of the target. Such pixels come out the
    // same whether stored or blended.
    virtual bool OffersRowsInPlace() const { return false; }
    // Begins the image as BeginImage does, but leaves the target unfilled and returns it, sized
    // exactly to the header: the decoder writes its rows top to bottom. Empty when the image is
    // refused. Once it is not, EndImageInPlace must follow, whatever becomes of the decode.
    virtual CPixelSurface BeginImageInPlace(const CImageHeader&) { return {}; }
    // Fills the rows from `rowsWritten` down as BeginImage would have filled them, so that a
    // decode that stops early leaves what the ConvertPixels path leaves.
    virtual void EndImageInPlace(int32_t /*rowsWritten*/) {}

    // Begins an image as BeginImage does, for a decoder that then delivers its rows top to
    // bottom, each once and whole (ConvertPixels from column 0): a sink that only wants the
    // picture smaller may reduce the rows as they come rather than hold the picture whole.
    virtual bool BeginImageInRowOrder(const CImageHeader& header) { return BeginImage(header); }
    // Whether such a sink would take the rows as the decoder gets them, before it has read the
    // rest of the file, so that the decoder need not hold the image whole either: the image is
    // then begun as soon as its header is known, and a file found broken later still fails
    // after some rows were delivered: its caller drops what the sink holds (a caller that would
    // try another image into the same sink has the file read first instead, as DecodeIco does
    // through DecodePngReadWhole). False by default: an image the sink is given is one whose
    // file was read whole.
    virtual bool TakesRowsAsDecoded() const { return false; }

    // Whether a picture of fullWidth x fullHeight may come at the smaller width x height
    // instead, from a decoder that can scale while it decodes (JPEG): it asks before BeginImage,
    // from its smallest size up, and decodes at the first size taken. The default keeps every
    // picture whole.
    virtual bool TakesReducedSize(int32_t /*width*/, int32_t /*height*/, int32_t /*fullWidth*/,
                                  int32_t /*fullHeight*/) {
        return false;
    }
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
    bool OffersRowsInPlace() const override { return true; }
    // The checks and the header of BeginImage, with AllocateUnfilled.
    CPixelSurface BeginImageInPlace(const CImageHeader& header) override;
    // Fills with GetFillPixel.
    void EndImageInPlace(int32_t rowsWritten) override;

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
    // Allocate without the fill, for an image whose every pixel the decoder writes; the target
    // is then exactly width x height. The default fills anyway.
    virtual bool AllocateUnfilled(int32_t width, int32_t height, int32_t format) {
        return Allocate(width, height, format);
    }
    // What Allocate fills the target with.
    virtual uint32_t GetFillPixel() const { return 0; }
    // Sets the rows from `from` down to the fill pixel.
    void FillRowsFrom(int32_t from);
    // The conversion of ConvertPixels into a row of `width` pixels of the caller's.
    bool ConvertIntoRow(uint32_t* row, int32_t width, int32_t x, const uint8_t* data,
                        int32_t byteCount, const CColorTable* palette, const uint8_t* mask,
                        int32_t maskBytes) const;

    // The first step of every single-picture Allocate: a later image replaces the one held
    // only when it is larger in bits, and no image passes the pixel budget.
    bool IsLargerThanHeld(int32_t width, int32_t height, int32_t format) const;
    void ForgetImage() { m_header = CImageHeader{}; }
    // After a failed allocation: a larger image replaces the held one in a new block, so the
    // held one may be gone with the old block, and its header must not outlive its pixels.
    void ForgetLostImage();
    // The header as a sink keeps it: with the bits per pixel of its format.
    static CImageHeader WithFormatBits(const CImageHeader& header);

    bool m_blend = false;
    CImageHeader m_header;
};

} // namespace tollaven
