/*
 * Owns a zero-initialised block of 32-bit pixels and fills it from image streams or program
 * resources. LoadResourceImage goes through DecodeResource, which copies the resource into memory,
 * and then DecodeStream, which wraps this bitmap in a CDibImageSink for the decoder. The sink
 * calls back into EnsureSize, so the bitmap can be replaced in the middle of a decode. The pointer
 * and both sides change together: a null block goes with 0 x 0.
 */
#include "imaging/dib_section.h"

#include <malloc.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "core/shell/resource_data.h"
#include "imaging/buffer_read_stream.h"
#include "imaging/dib_image_sink.h"

namespace tollaven {
namespace {

// Freeing at least this much hands the heap's free memory back to the system.
constexpr size_t kTrimThreshold = size_t{1} << 20;

} // namespace

CDibSection::~CDibSection() {
    Free();
}

bool CDibSection::Create(int32_t width, int32_t height) {
    Free();
    if (width < 1 || height < 1)
        return false;
    const uint64_t pixels = uint64_t(width) * uint64_t(height);
    // Dividing the limit keeps the byte count from wrapping. With a 64-bit size_t two positive
    // 32-bit sides cannot reach it; with a 32-bit one they can.
    if (pixels > SIZE_MAX / sizeof(uint32_t))
        return false;
    m_bits = static_cast<uint32_t*>(std::calloc(pixels, sizeof(uint32_t)));
    if (m_bits == nullptr)
        return false;
    // The sides are set only once the block exists, since Fill and Free compute its length from
    // them.
    m_width = width;
    m_height = height;
    return true;
}

EEnsureSizeResult CDibSection::EnsureSize(int32_t width, int32_t height, bool keepOnly) {
    if (width <= 0 || height <= 0) {
        Free();
        return kEnsureSizeKept;
    }
    if (m_bits != nullptr && width == m_width && height == m_height)
        return kEnsureSizeKept;
    if (keepOnly)
        return kEnsureSizeFailed;
    return Create(width, height) ? kEnsureSizeCreated : kEnsureSizeFailed;
}

void CDibSection::Free() {
    if (m_bits == nullptr)
        return;
    // Taken before the sides are cleared. A 512 x 512 bitmap is exactly 1 MiB and so reaches the
    // trim threshold.
    const size_t bytes = size_t(m_width) * size_t(m_height) * sizeof(uint32_t);
    std::free(m_bits);
    m_bits = nullptr;
    m_width = m_height = 0;
    if (bytes >= kTrimThreshold)
        malloc_trim(0);
}

void CDibSection::Fill(uint32_t pixel) {
    if (m_bits != nullptr)
        std::fill_n(m_bits, size_t(m_width) * size_t(m_height), pixel);
}

int32_t CDibSection::DecodeStream(IByteStream* stream, uint32_t background, EImageType type,
                                  IImageDecoder* decoder, bool blend) {
    if (stream == nullptr || decoder == nullptr)
        return 0;
    CDibImageSink sink(this, background, blend);
    const int32_t result = decoder->Decode(stream, &sink, 1, &type);
    // A decoder may return nonzero although the sink took nothing: CGifDecoder reports 1 for an
    // image over the pixel budget.
    return sink.HasImage() ? result : 0;
}

int32_t CDibSection::LoadResourceImage(uint32_t id, EResourceType type, const CResourceSet* module,
                                       uint32_t background, IImageDecoder* decoder, bool blend) {
    // Holds no state, so one serves every caller.
    static CImageDecoder dispatcher;
    int32_t result = DecodeResource(id, EResourceType::kBitmap, module, background, kImagePng,
                                    &dispatcher, blend);
    if (result == 0 && decoder != nullptr)
        result = DecodeResource(id, type, module, background, kImageUnknown, decoder, blend);
    // Also drops a bitmap held from before the call, or one left by a failed decode.
    if (result == 0)
        Free();
    return result;
}

int32_t CDibSection::DecodeResource(uint32_t id, EResourceType type, const CResourceSet* module,
                                    uint32_t background, EImageType hint, IImageDecoder* decoder,
                                    bool blend) {
    // The first call passes no buffer and only obtains the size; the second fills a buffer of that
    // size.
    size_t size = 0;
    if (!LoadResourceData(id, type, module, nullptr, size) || size < 1)
        return 0;
    std::vector<unsigned char> bytes(size);
    if (!LoadResourceData(id, type, module, bytes.data(), size))
        return 0;
    CBufferReadStream stream(bytes.data(), size);
    return DecodeStream(&stream, background, hint, decoder, blend);
}

} // namespace tollaven
