// Animations composed frame by frame, compared with ImageMagick's coalesced frames of GIFs that
// ImageMagick and gifsicle wrote (offsets, every disposal, transparent pixels, a frame reaching
// past the screen), and the cases no fixture shows: frames of other sizes, partly transparent
// pixels, the pixel budget.

#include <gtest/gtest.h>

#include "imaging/animation_canvas.h"
#include "imaging/buffer_read_stream.h"
#include "imaging/frame_image.h"
#include "imaging/image_decoder.h"
#include "imaging/image_frame.h"
#include "tests/imaging/decoder_test_support.h"
#include "tests/imaging/imaging_test_support.h"

namespace tollaven {
namespace {

using testing::CPixelBudgetScope;
using testing::ExpectSurfaceMatches;
using testing::MakeHeader;
using testing::ReadFixture;

// Decodes the fixture into frames.
void LoadFrames(CFrameImage& frames, const std::string& bytes) {
    CBufferReadStream stream(bytes.data(), bytes.size());
    EImageType type = kImageGif;
    CImageDecoder decoder;
    ASSERT_NE(decoder.Decode(&stream, &frames, 1, &type), 0);
    ASSERT_GE(frames.GetFrameCount(), 2);
}

TEST(AnimationCanvas, ComposesEveryFrameAsImageMagickCoalescesIt) {
    for (const char* name :
         {"magick_disposals.gif", "gifsicle_disposals.gif", "gifsicle_optimised.gif"}) {
        SCOPED_TRACE(name);
        const std::string folder = "animations/";
        const std::string reference = ReadFixture(folder + name + ".coalesced");
        CFrameImage frames;
        LoadFrames(frames, ReadFixture(folder + name));
        ASSERT_FALSE(reference.empty());
        CAnimationCanvas canvas;
        // Twice round: the loop starts the picture again from the first frame.
        for (int pass = 0; pass < 2; ++pass) {
            canvas.Reset();
            size_t at = 0;
            for (int32_t index = 0; index < frames.GetFrameCount(); ++index) {
                CImageFrame* frame = frames.GetFrame(index);
                ASSERT_TRUE(canvas.DrawFrame(frame->GetHeader(), frame->GetSurface()));
                ExpectSurfaceMatches(canvas.GetSurface(), reference, at, index);
                if (HasFatalFailure())
                    return;
            }
            EXPECT_EQ(at, reference.size());
        }
    }
}

// A frame of `width` x `height` pixels of one value on a canvas of its own size.
struct SFrame {
    CImageHeader m_header;
    std::vector<uint32_t> m_pixels;

    SFrame(int32_t width, int32_t height, uint32_t pixel)
        : m_header(MakeHeader(width, height)),
          m_pixels(static_cast<size_t>(width) * height, pixel) {}
    CPixelSurface Surface() {
        return {m_pixels.data(), m_header.m_geometry.m_width, m_header.m_geometry.m_height};
    }
};

TEST(AnimationCanvas, AFrameOfAnotherSizeStartsAPictureOfItsOwnKeepingItsAlpha) {
    CAnimationCanvas canvas;
    SFrame small(2, 2, 0xFF0000FF);
    SFrame large(3, 1, 0x80FF0000); // half transparent red
    ASSERT_TRUE(canvas.DrawFrame(small.m_header, small.Surface()));
    ASSERT_TRUE(canvas.DrawFrame(large.m_header, large.Surface()));
    const CPixelSurface picture = canvas.GetSurface();
    ASSERT_EQ(picture.m_width, 3);
    ASSERT_EQ(picture.m_height, 1);
    for (int32_t x = 0; x < 3; ++x)
        EXPECT_EQ(picture.Row(0)[x], 0x80FF0000u) << x;
}

TEST(AnimationCanvas, RefusesWhatItCannotHoldAndKeepsThePicture) {
    CAnimationCanvas canvas;
    SFrame first(4, 4, 0xFF00FF00);
    ASSERT_TRUE(canvas.DrawFrame(first.m_header, first.Surface()));
    // A logical screen larger than the budget allows, though the frame itself is small.
    SFrame wide(1, 1, 0xFFFFFFFF);
    wide.m_header.m_geometry.m_canvasWidth = 20000;
    wide.m_header.m_geometry.m_canvasHeight = 20000;
    {
        CPixelBudgetScope budget(1000);
        EXPECT_FALSE(canvas.DrawFrame(wide.m_header, wide.Surface()));
    }
    SFrame empty(1, 1, 0);
    EXPECT_FALSE(canvas.DrawFrame(empty.m_header, CPixelSurface{}));
    const CPixelSurface picture = canvas.GetSurface();
    ASSERT_EQ(picture.m_width, 4);
    EXPECT_EQ(picture.Row(3)[3], 0xFF00FF00u);
}

} // namespace
} // namespace tollaven
