// Thumbnails of pictures larger than the thumbnail box made row by row as a PNG decoder delivers
// them: the same pixels as the whole picture fitted into the box, without the picture's frame.

#include <gtest/gtest.h>

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QList>
#include <algorithm>
#include <cstdint>

#include "imaging/buffer_image_sink.h"
#include "imaging/buffer_read_stream.h"
#include "imaging/color_table.h"
#include "imaging/image_decoder.h"
#include "imaging/image_scaler.h"
#include "tests/support/source_folder.h"
#include "tests/support/whole_file.h"
#include "viewers/loaders/thumbnail_sink.h"

namespace tollaven {
namespace {

QByteArray EncodePng(const QImage& image) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG", 100); // the fastest compression
    return bytes;
}

// A PNG file of grain, with alpha: past two million pixels, so that the automatic quality
// averages part of each box only, as it does for a photograph.
QByteArray MakePng(int32_t width, int32_t height) {
    QImage image(width, height, QImage::Format_ARGB32);
    uint32_t state = 0x9E3779B9u;
    for (int32_t y = 0; y < height; ++y) {
        auto* row = reinterpret_cast<uint32_t*>(image.scanLine(y));
        for (int32_t x = 0; x < width; ++x) {
            state = state * 1103515245u + 12345u;
            row[x] = (state ^ (state >> 15)) | (x % 7 == 0 ? 0xFF000000u : 0);
        }
    }
    return EncodePng(image);
}

// The file with the second half of its image data chunks left out: whole chunks, so that only
// the deflate data ends early.
QByteArray CutImageData(const QByteArray& png) {
    const auto be32 = [&](qsizetype at) {
        return static_cast<qsizetype>(
            static_cast<uint8_t>(png[at]) << 24 | static_cast<uint8_t>(png[at + 1]) << 16 |
            static_cast<uint8_t>(png[at + 2]) << 8 | static_cast<uint8_t>(png[at + 3]));
    };
    int32_t dataChunks = 0;
    for (qsizetype at = 8; at + 8 <= png.size(); at += be32(at) + 12)
        dataChunks += png.mid(at + 4, 4) == "IDAT";
    QByteArray cut = png.left(8);
    int32_t kept = 0;
    for (qsizetype at = 8; at + 8 <= png.size(); at += be32(at) + 12) {
        const bool data = png.mid(at + 4, 4) == "IDAT";
        if (!data || ++kept <= dataChunks / 2)
            cut += png.mid(at, be32(at) + 12);
    }
    return cut;
}

int32_t DecodeInto(const QByteArray& bytes, CImageSink& sink, EImageType type = kImagePng) {
    CBufferReadStream stream(bytes.constData(), static_cast<size_t>(bytes.size()));
    return CImageDecoder().Decode(&stream, &sink, -1, &type);
}

TEST(ThumbnailSink, APngLargerThanTheBoxIsReducedAsItsRowsComeWithoutItsFrame) {
    constexpr int32_t kWidth = 1700, kHeight = 1200;
    const QByteArray whole = MakePng(kWidth, kHeight);
    ASSERT_LT(CutImageData(whole).size(), whole.size() * 3 / 4);
    struct SCase {
        const char* m_name;
        QByteArray m_bytes;
        int32_t m_result;
    };
    const SCase cases[] = {{"whole", whole, 1},
                           {"cut after half its data", CutImageData(whole), -1}};
    for (const SCase& test : cases) {
        SCOPED_TRACE(test.m_name);
        CFitScaler scaler(160, 120, -1);
        CColorTable pixels(0, nullptr), thumbnail(0, nullptr);
        CThumbnailSink sink(&pixels, &thumbnail, scaler);
        ASSERT_EQ(DecodeInto(test.m_bytes, sink), test.m_result);
        ASSERT_TRUE(sink.FinishThumbnail());
        EXPECT_EQ(pixels.GetCapacity(), 0) << "no frame of the picture's size was asked for";
        EXPECT_EQ(sink.GetPictureHeader().m_geometry.m_width, kWidth);

        // The picture decoded whole, the rows a cut file lacks left empty, then fitted.
        CColorTable decoded(0, nullptr);
        CBufferImageSink full(&decoded);
        ASSERT_EQ(DecodeInto(test.m_bytes, full), test.m_result);
        CFrameGeometry fitted;
        scaler.GetOutputRect(fitted, full.GetHeader().m_geometry);
        CColorTable expected(0, nullptr);
        ASSERT_TRUE(expected.SizeForBitmap(GetCanvasWidth(fitted), GetCanvasHeight(fitted)));
        expected.Fill(0);
        ASSERT_TRUE(
            scaler.Scale(decoded.GetSurface(), expected.GetSurface(), full.GetHeader().m_geometry));
        ASSERT_EQ(thumbnail.GetWidth(), 160);
        ASSERT_EQ(thumbnail.GetHeight(), expected.GetHeight());
        EXPECT_TRUE(std::equal(thumbnail.GetData(), thumbnail.GetData() + thumbnail.GetCount(),
                               expected.GetData()));
    }
}

// A picture that fits the box is its own thumbnail, decoded whole into the loader's table.
TEST(ThumbnailSink, APngThatFitsTheBoxIsDecodedWhole) {
    CFitScaler scaler(160, 120, -1);
    CColorTable pixels(0, nullptr), thumbnail(0, nullptr);
    CThumbnailSink sink(&pixels, &thumbnail, scaler);
    ASSERT_EQ(DecodeInto(MakePng(100, 50), sink), 1);
    ASSERT_TRUE(sink.FinishThumbnail());
    EXPECT_EQ(pixels.GetWidth(), 100);
    ASSERT_EQ(thumbnail.GetWidth(), 100);
    EXPECT_EQ(thumbnail.GetHeight(), 50);
}

// Pictures of every kind smaller than the box are their own thumbnails, an animation its first
// frame.
TEST(ThumbnailSink, SmallPicturesOfEveryKindAreTheirOwnThumbnails) {
    struct SCase {
        const char* name;
        EImageType type;
        int32_t width, height;
    };
    const SCase cases[] = {{"anim.gif", kImageGif, 20, 16},
                           {"interlaced.gif", kImageGif, 0, 0},
                           {"bmp3_24.bmp", kImageBmp, 0, 0}};
    for (const SCase& test : cases) {
        SCOPED_TRACE(test.name);
        const std::string file = testing::ReadWholeFile(
            testing::SourcePath(std::string("tests/imaging/data/") + test.name));
        ASSERT_FALSE(file.empty());
        CFitScaler scaler(64, 48, -1);
        CColorTable pixels(0, nullptr), thumbnail(0, nullptr);
        CThumbnailSink sink(&pixels, &thumbnail, scaler);
        ASSERT_NE(DecodeInto(QByteArray::fromStdString(file), sink, test.type), 0);
        ASSERT_TRUE(sink.FinishThumbnail());
        if (test.width != 0) {
            ASSERT_EQ(thumbnail.GetWidth(), test.width);
            ASSERT_EQ(thumbnail.GetHeight(), test.height);
        }
        // The frame's first pixel stays the thumbnail's first.
        EXPECT_EQ(thumbnail.GetData()[0], pixels.GetData()[0]);
    }
}

// An icon file of the images in order, each a PNG file.
QByteArray MakeIcon(const QList<QByteArray>& images) {
    QByteArray file;
    const auto le = [&](uint32_t value, int32_t bytes) {
        for (int32_t i = 0; i < bytes; ++i)
            file += static_cast<char>(value >> (8 * i) & 0xFF);
    };
    le(0, 2);
    le(1, 2);
    le(static_cast<uint32_t>(images.size()), 2);
    auto offset = static_cast<uint32_t>(6 + 16 * images.size());
    for (const QByteArray& image : images) {
        le(0, 4); // width, height, colours, reserved: the image's own header gives its size
        le(1, 2);
        le(32, 2);
        le(static_cast<uint32_t>(image.size()), 4);
        le(offset, 4);
        offset += static_cast<uint32_t>(image.size());
    }
    for (const QByteArray& image : images)
        file += image;
    return file;
}

QByteArray MakeSolidPng(int32_t side, uint32_t pixel) {
    QImage image(side, side, QImage::Format_ARGB32);
    image.fill(pixel);
    return EncodePng(image);
}

// An icon whose image of most bits is a PNG file found broken only past its first image data
// gives the thumbnail of its next image, whether the broken one would have been reduced row by
// row or taken whole: the broken image leaves nothing behind in the sink.
TEST(ThumbnailSink, AnIconWhoseLargestPngIsBrokenGivesItsNextImage) {
    constexpr uint32_t kPixel = 0xFF336699u;
    const QByteArray large = MakePng(256, 256);
    QByteArray badCrc = large;
    const qsizetype data = badCrc.indexOf("IDAT");
    ASSERT_GT(data, 0);
    badCrc[data + 100] = static_cast<char>(badCrc[data + 100] ^ 0x55);
    struct SCase {
        const char* m_name;
        QByteArray m_broken; // last in the file
        int32_t m_box;
    };
    const SCase cases[] = {
        {"cut off in its data, larger than the box", large.left(large.size() / 2), 120},
        {"cut off in its data, within the box", large.left(large.size() / 2), 300},
        {"a data chunk's CRC wrong, larger than the box", badCrc, 120},
    };
    for (const SCase& test : cases) {
        SCOPED_TRACE(test.m_name);
        CFitScaler scaler(test.m_box, test.m_box, -1);
        CColorTable pixels(0, nullptr), thumbnail(0, nullptr);
        CThumbnailSink sink(&pixels, &thumbnail, scaler);
        ASSERT_EQ(DecodeInto(MakeIcon({MakeSolidPng(32, kPixel), test.m_broken}), sink, kImageIcon),
                  1);
        ASSERT_TRUE(sink.FinishThumbnail());
        EXPECT_EQ(sink.GetPictureHeader().m_geometry.m_width, 32);
        ASSERT_EQ(thumbnail.GetWidth(), 32);
        ASSERT_EQ(thumbnail.GetHeight(), 32);
        EXPECT_TRUE(std::all_of(thumbnail.GetData(), thumbnail.GetData() + thumbnail.GetCount(),
                                [](uint32_t pixel) { return pixel == kPixel; }));
    }
}

} // namespace
} // namespace tollaven
