// Animations composed frame by frame from decoded GIFs: offsets, canvas sizes and disposals
// come from the file, and no combination may write outside the composed picture.
#include "imaging/animation_canvas.h"

#include "fuzz/image_fuzz_support.h"
#include "imaging/gif_decoder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace tollaven;
    SetPixelBudget(fuzzing::kFuzzPixelBudget);
    CBufferReadStream stream(data, size);
    CFrameImage frames;
    int32_t recognised = 0;
    CGifDecoder().DecodeGif(&stream, &frames, 1, &recognised);
    CAnimationCanvas canvas;
    // Twice round, as the pane loops.
    for (int pass = 0; pass < 2; ++pass) {
        canvas.Reset();
        for (int32_t index = 0; index < frames.GetFrameCount(); ++index) {
            CImageFrame* frame = frames.GetFrame(index);
            const CImageHeader& header = frame->GetHeader();
            if (!canvas.DrawFrame(header, frame->GetSurface()))
                continue;
            const CPixelSurface picture = canvas.GetSurface();
            fuzzing::Require(picture.m_width == GetCanvasWidth(header.m_geometry));
            fuzzing::Require(picture.m_height == GetCanvasHeight(header.m_geometry));
            fuzzing::Require(int64_t{picture.m_width} * picture.m_height <=
                             fuzzing::kFuzzPixelBudget);
        }
    }
    canvas.Free();
    return 0;
}
