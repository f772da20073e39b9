#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>

#include "imaging/buffer_read_stream.h"
#include "imaging/dib_section.h"
#include "imaging/frame_image.h"
#include "imaging/image_decoder.h"
#include "tests/imaging/decoder_test_support.h"

namespace tollaven::testing {
namespace {

// Counts the reads that start at offset 0: each format that looks at the data starts there, so
// the count is the number of formats that read the stream, and a format handed a stream that was
// not rewound would not add to it. Seeks can be made to fail, as on a pipe.
class CCountingStream : public IByteStream {
public:
    CCountingStream(std::string_view bytes, bool seekable)
        : m_inner(bytes.data(), bytes.size()), m_seekable(seekable) {}

    int32_t Read(void* buffer, int32_t length) override {
        if (m_inner.Seek(0, kSeekFromCurrent) == 0)
            ++m_readsAtStart;
        ++m_reads;
        return m_inner.Read(buffer, length);
    }
    int32_t Write(const void*, int32_t) override { return -1; }
    int64_t Seek(int64_t offset, int origin) override {
        ++m_seeks;
        return m_seekable ? m_inner.Seek(offset, origin) : -1;
    }

    int m_readsAtStart = 0;
    int m_reads = 0;
    int m_seeks = 0;

private:
    CBufferReadStream m_inner;
    bool m_seekable;
};

std::string Cut(std::string bytes, size_t keep) {
    bytes.resize(std::min(keep, bytes.size()));
    return bytes;
}

std::string CutEnd(std::string bytes, size_t drop) {
    bytes.resize(bytes.size() > drop ? bytes.size() - drop : 0);
    return bytes;
}

struct CDispatchCase {
    const char* m_name;
    std::string m_bytes;
    EImageType m_hint;
    int32_t m_acceptPartial;
    bool m_seekable;
    int32_t m_result;
    EImageType m_type;
    int m_formatsRead; // reads that started at offset 0
};

TEST(ImageDecoderTest, DispatchesByHintThenByContent) {
    const std::string png = ReadFixture("png_rgb8.png");
    const std::string icon = ReadFixture("icon_palette.ico");
    const std::string gif = ReadFixture("anim.gif");
    ASSERT_FALSE(png.empty());
    ASSERT_FALSE(icon.empty());
    ASSERT_FALSE(gif.empty());
    // A PNG whose first chunk is cut: recognised by its signature, then broken.
    const std::string brokenPng = Cut(png, 20);
    // An animated cursor: a RIFF container that no decoder reads.
    const std::string animatedCursor =
        CByteWriter().Bytes("RIFF").U32(28).Bytes("ACONanih").U32(0).Zeros(16).Text();
    const EImageType gifByName = GetImageTypeByExt("photo.gif");
    const EImageType iconByName = GetImageTypeByExt("busy.ani");

    const CDispatchCase cases[] = {
        {"png named .gif", png, gifByName, 1, true, 1, kImagePng, 3},
        {"png hinted jpeg", png, kImageJpeg, 1, true, 1, kImagePng, 4},
        {"png hinted png", png, kImagePng, 1, true, 1, kImagePng, 1},
        {"gif cut in screen descriptor", Cut(gif, 9), kImageGif, 1, true, 0, kImageGif, 1},
        {"gif cut, hinted png", Cut(gif, 9), kImagePng, 1, true, 0, kImageGif, 2},
        {"broken png ends the search", brokenPng, kImageBmp, 1, true, 0, kImagePng, 3},
        {"tiff hint", png, kImageTiff, 1, true, 0, kImageUnknown, 0},
        {"unknown hint number", png, static_cast<EImageType>(42), 1, true, 0, kImageUnknown, 0},
        {"icon after five rejections", icon, kImageUnknown, 1, true, 1, kImageIcon, 6},
        {"icon hinted icon", icon, kImageIcon, 1, true, 1, kImageIcon, 1},
        {".ani falls through", animatedCursor, iconByName, 1, true, 0, kImageUnknown, 6},
        {"zero-length stream", "", kImageUnknown, 1, true, 0, kImageUnknown, 6},
        {"zero-length, hinted jpeg", "", kImageJpeg, 1, true, 0, kImageUnknown, 6},
        {"animation broken after a frame, partial -1", CutEnd(gif, 4), kImageGif, -1, true, -1,
         kImageGif, 1},
        {"animation broken after a frame, partial 0", CutEnd(gif, 4), kImageGif, 0, true, 0,
         kImageGif, 1},
        {"unseekable, right hint", png, kImagePng, 1, false, 1, kImagePng, 1},
        {"unseekable, wrong hint stops", png, kImageGif, 1, false, 0, kImageUnknown, 1},
    };
    CImageDecoder decoder;
    for (const CDispatchCase& c : cases) {
        SCOPED_TRACE(c.m_name);
        CCountingStream stream(c.m_bytes, c.m_seekable);
        CFrameImage frames;
        EImageType type = c.m_hint;
        EXPECT_EQ(decoder.Decode(&stream, &frames, c.m_acceptPartial, &type), c.m_result);
        EXPECT_EQ(type, c.m_type);
        EXPECT_EQ(stream.m_readsAtStart, c.m_formatsRead);
        if (c.m_formatsRead == 0) {
            EXPECT_EQ(stream.m_seeks, 0);
        }
        if (c.m_result != 0) {
            EXPECT_GT(frames.GetFrameCount(), 0);
        }
        if (c.m_type == kImageUnknown) {
            EXPECT_EQ(frames.GetFrameCount(), 0);
        }
    }
}

// The frame image and the bitmap decode misnamed files through the dispatcher as well.
TEST(ImageDecoderTest, CallersDecodeThroughIt) {
    const std::string png = ReadFixture("png_rgb8.png");
    ASSERT_FALSE(png.empty());
    CImageDecoder decoder;
    CBufferReadStream stream(png.data(), png.size());
    CDibSection bitmap;
    EXPECT_NE(bitmap.DecodeStream(&stream, 0, kImageGif, &decoder, false), 0);
    EXPECT_GT(bitmap.GetSize().m_width, 0);
}

} // namespace
} // namespace tollaven::testing
