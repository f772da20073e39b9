#pragma once
// A 32-bit top-down bitmap in plain memory: rows of 0xAARRGGBB words without padding. Decoders
// and scalers write it directly; the window side draws an image view of the same bytes.

#include <cstdint>

#include "imaging/image_decoder.h"
#include "imaging/pixel_surface.h"
#include "res/resource_set.h"

namespace tollaven {

class IByteStream;

enum EEnsureSizeResult : int32_t {
    kEnsureSizeFailed = 0,
    kEnsureSizeKept = 1,    // the bitmap had that size, or a side below 1 freed it
    kEnsureSizeCreated = 2, // a new bitmap of that size, zeroed
};

class CDibSection {
public:
    CDibSection() = default;
    ~CDibSection();
    CDibSection(const CDibSection&) = delete;
    CDibSection& operator=(const CDibSection&) = delete;

    // Replaces the bitmap with a zeroed one; false (no bitmap) for a side below 1 or no memory.
    bool Create(int32_t width, int32_t height);
    // With keepOnly a bitmap of another size is kept and the answer is kEnsureSizeFailed.
    EEnsureSizeResult EnsureSize(int32_t width, int32_t height, bool keepOnly);
    // Frees the bitmap. A large one goes back to the system at once: decoded pictures are big
    // and the program lives long.
    void Free();

    // 0 x 0 without a bitmap.
    CPixelSize GetSize() const { return {m_width, m_height}; }
    // Null without a bitmap.
    uint32_t* GetBits() { return m_bits; }
    const uint32_t* GetBits() const { return m_bits; }
    CPixelSurface GetSurface() { return {m_bits, m_width, m_height}; }
    void Fill(uint32_t pixel);

    // Decodes into this bitmap through a sink that fills it with `background` first. The
    // decoder's result, or 0 when the sink accepted no image.
    int32_t DecodeStream(IByteStream* stream, uint32_t background, EImageType type,
                         IImageDecoder* decoder, bool blend);

    // Loads picture resource `id` of the module (the program's own for null): the bitmap
    // resource of that id through the image dispatcher (our bitmap resources are PNG files),
    // and when that fails and a decoder is given, the resource of `type` through that decoder.
    // Nonzero on success; a failure leaves no bitmap.
    int32_t LoadResourceImage(uint32_t id, EResourceType type, const CResourceSet* module,
                              uint32_t background, IImageDecoder* decoder, bool blend);
    // The program's own bitmap resource `id`.
    int32_t LoadResource(uint32_t id, uint32_t background) {
        return LoadResourceImage(id, EResourceType::kBitmap, nullptr, background, nullptr, false);
    }

private:
    int32_t DecodeResource(uint32_t id, EResourceType type, const CResourceSet* module,
                           uint32_t background, EImageType hint, IImageDecoder* decoder,
                           bool blend);

    uint32_t* m_bits = nullptr;
    int32_t m_width = 0;
    int32_t m_height = 0;
};

} // namespace tollaven
