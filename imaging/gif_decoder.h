#pragma once
// GIF files (87a and 89a) with all their images: each becomes a frame with its place on the
// logical screen, transparent index, disposal and display time.
#include <cstdint>
#include <memory>

#include "imaging/image_header.h"

namespace tollaven {

class IByteStream;
class IImageSink;
class CColorTable;

// The logical screen descriptor; a side outside 1..kMaxImageSide is kept as 0, so that the
// canvas follows the frame.
struct CGifScreen {
    int32_t m_width = 0;
    int32_t m_height = 0;
    uint8_t m_flags = 0;
};

class CGifDecoder {
public:
    CGifDecoder();
    ~CGifDecoder();
    CGifDecoder(const CGifDecoder&) = delete;
    CGifDecoder& operator=(const CGifDecoder&) = delete;

    // Nonzero on success; `recognised` is set to 1 once the signature has been read.
    int32_t DecodeGif(IByteStream* stream, IImageSink* sink, int32_t acceptPartial,
                      int32_t* recognised);

private:
    struct CWorkArea;
    enum class EImageResult { kDone, kStop };

    // Reads one extension after its 0x21; false ends the decode with m_result.
    bool ReadExtension(IByteStream* stream, int32_t acceptPartial);
    // Reads, decodes and delivers one image after its 0x2C; kStop ends the decode with
    // m_result.
    EImageResult DecodeImage(IByteStream* stream, IImageSink* sink, int32_t acceptPartial,
                             const CColorTable& globalColors);
    // Fills up to `count` indices, m_indexCount of them; false when the data breaks off before
    // the last or is not valid LZW.
    bool DecodeLzw(IByteStream* stream, int32_t minCodeSize, int64_t count);
    // Grows the index buffer, kept from image to image, to hold `needed` indices of an image of
    // `count`: it grows with the pixels the data decodes to, not with the image's sides.
    bool EnsureIndexRoom(int64_t needed, int64_t count);

    std::unique_ptr<CWorkArea> m_work;
    uint8_t* m_indices = nullptr;
    int64_t m_indexCapacity = 0;
    int64_t m_indexCount = 0; // of the current image
    CGifScreen m_screen;
    int32_t m_displayMilliseconds = 0;
    int32_t m_transparentIndex = -1;
    int32_t m_disposal = -1;
    int32_t m_images = 0;
    int32_t m_result = 0;
};

} // namespace tollaven
