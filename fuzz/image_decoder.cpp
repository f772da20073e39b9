// The decoder dispatcher over any bytes. The first byte picks the type hint (its low three bits,
// so TIFF and unknown hints come up too), the sink (a frame image or a single buffer) and whether
// partial pictures are accepted (0 or -1, as the content loader asks).
#include "imaging/image_decoder.h"

#include "fuzz/image_fuzz_support.h"
#include "imaging/buffer_image_sink.h"
#include "imaging/color_table.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace tollaven;
    if (size == 0)
        return 0;
    const uint8_t choice = data[0];
    const EImageType hint = static_cast<EImageType>(choice & 7);
    const bool toFrames = (choice & 8) != 0;
    const int32_t acceptPartial = (choice & 16) != 0 ? -1 : 0;
    ++data;
    --size;

    SetPixelBudget(fuzzing::kFuzzPixelBudget);
    CImageDecoder decoder;
    CBufferReadStream stream(data, size);
    EImageType type = hint;
    int32_t result = 0;
    int64_t pixels = 0;
    if (toFrames) {
        CFrameImage frames;
        result = decoder.Decode(&stream, &frames, acceptPartial, &type);
        for (int32_t i = 0; i < frames.GetFrameCount(); ++i) {
            const CPixelSurface surface = frames.GetFrame(i)->GetSurface();
            fuzzing::Require(!surface.IsEmpty());
            pixels += int64_t{surface.m_width} * surface.m_height;
        }
        // Nothing that was not an image of a known format may leave frames behind.
        fuzzing::Require(type != kImageUnknown || frames.GetFrameCount() == 0);
    } else {
        CColorTable target;
        CBufferImageSink sink(&target);
        result = decoder.Decode(&stream, &sink, acceptPartial, &type);
        pixels = int64_t{target.GetWidth()} * target.GetHeight();
        fuzzing::Require(type != kImageUnknown || !sink.HasImage());
    }
    fuzzing::Require(pixels <= fuzzing::kFuzzPixelBudget);
    // Only a format's own result comes back, and only a decoder that took the data succeeds.
    fuzzing::Require(result == 0 || result == 1 || result == acceptPartial);
    fuzzing::Require(result == 0 || type != kImageUnknown);
    fuzzing::Require(type != kImageTiff && type >= kImageUnknown && type <= kImagePcx);
    // A hint no decoder has reads nothing.
    if (hint == kImageTiff)
        fuzzing::Require(type == kImageUnknown && result == 0 &&
                         stream.Seek(0, kSeekFromCurrent) == 0);
    return 0;
}
