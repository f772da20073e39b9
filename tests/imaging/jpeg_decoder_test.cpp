#include <gtest/gtest.h>

#include <csetjmp>
#include <cstdint>
#include <string>
#include <vector>

// clang-format off
#include <cstdio>
#include <jpeglib.h>
// clang-format on

#include "imaging/buffer_image_sink.h"
#include "imaging/buffer_read_stream.h"
#include "imaging/color_table.h"
#include "imaging/dib_image_sink.h"
#include "imaging/dib_section.h"
#include "imaging/frame_image.h"
#include "imaging/image_decoder.h"
#include "imaging/image_frame.h"
#include "imaging/image_sink.h"
#include "imaging/jpeg_decoder.h"
#include "imaging/pixel_format.h"
#include "tests/imaging/decoder_test_support.h"
#include "tests/imaging/imaging_test_support.h"
#include "tests/imaging/jpeg_test_support.h"

namespace tollaven::testing {
namespace {

// What libjpeg itself makes of a file with its default parameters: the exact oracle, since
// the decoder runs the same library.
struct CLibjpegImage {
    bool m_decoded = false;
    int32_t m_width = 0;
    int32_t m_height = 0;
    int32_t m_components = 0;
    std::vector<uint8_t> m_samples;
};

struct CReferenceError {
    jpeg_error_mgr m_public;
    jmp_buf m_jump;
};

void ReferenceErrorExit(j_common_ptr info) {
    longjmp(reinterpret_cast<CReferenceError*>(info->err)->m_jump, 1);
}

void ReferenceQuiet(j_common_ptr) {}

// `eighths` below 8 scales the decode by eighths / 8.
void DecodeWithLibjpeg(const std::string& bytes, CLibjpegImage& image, unsigned eighths = 8) {
    jpeg_decompress_struct info;
    CReferenceError error;
    info.err = jpeg_std_error(&error.m_public);
    error.m_public.error_exit = ReferenceErrorExit;
    error.m_public.output_message = ReferenceQuiet;
    if (setjmp(error.m_jump) != 0) {
        jpeg_destroy_decompress(&info);
        image.m_decoded = false;
        return;
    }
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
    jpeg_read_header(&info, TRUE);
    info.scale_num = eighths;
    info.scale_denom = 8;
    jpeg_start_decompress(&info);
    image.m_width = static_cast<int32_t>(info.output_width);
    image.m_height = static_cast<int32_t>(info.output_height);
    image.m_components = info.output_components;
    const size_t rowBytes = size_t{info.output_width} * info.output_components;
    image.m_samples.resize(rowBytes * info.output_height);
    while (info.output_scanline < info.output_height) {
        JSAMPROW row = image.m_samples.data() + rowBytes * info.output_scanline;
        jpeg_read_scanlines(&info, &row, 1);
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    image.m_decoded = true;
}

CDecodeOutcome DecodeJpegBytes(const std::string& bytes, IImageSink* sink,
                               int32_t acceptPartial = 1) {
    CBufferReadStream stream(bytes.data(), bytes.size());
    CDecodeOutcome outcome;
    outcome.m_result = DecodeJpeg(&stream, sink, acceptPartial, &outcome.m_recognised);
    return outcome;
}

void ExpectSurfaceMatches(const CPixelSurface& surface, const CLibjpegImage& reference) {
    ASSERT_TRUE(reference.m_decoded);
    ASSERT_EQ(surface.m_width, reference.m_width);
    ASSERT_EQ(surface.m_height, reference.m_height);
    const int32_t step = reference.m_components;
    for (int32_t y = 0; y < surface.m_height; ++y) {
        for (int32_t x = 0; x < surface.m_width; ++x) {
            const uint8_t* sample = &reference.m_samples[(size_t(y) * surface.m_width + x) * step];
            const CRgbaColor pixel = CRgbaColor::FromPixel(surface.Row(y)[x]);
            ASSERT_EQ(pixel.m_alpha, 255) << x << "," << y;
            ASSERT_EQ(pixel.m_red, sample[0]) << x << "," << y;
            ASSERT_EQ(pixel.m_green, sample[step == 3 ? 1 : 0]) << x << "," << y;
            ASSERT_EQ(pixel.m_blue, sample[step == 3 ? 2 : 0]) << x << "," << y;
        }
    }
}

void ExpectMatchesLibjpeg(CFrameImage& frames, const std::string& bytes) {
    CLibjpegImage reference;
    DecodeWithLibjpeg(bytes, reference);
    ASSERT_EQ(frames.GetFrameCount(), 1);
    ExpectSurfaceMatches(frames.GetFrame(0)->GetSurface(), reference);
}

// Counts what the decoder asks of it and takes nothing.
class CCountingSink : public IImageSink {
public:
    bool BeginImage(const CImageHeader&) override {
        ++m_begins;
        return false;
    }
    bool ConvertPixels(int32_t, int32_t, const uint8_t*, int32_t, const CColorTable*,
                       const uint8_t*, int32_t) override {
        ++m_rows;
        return false;
    }
    int32_t m_begins = 0;
    int32_t m_rows = 0;
};

struct CJpegCase {
    const char* m_file;
    int32_t m_format;
    bool m_cut = false; // the data ends before the end marker
};

// Every sampling, both processes, restarts, three writers; the cut file ends early and is
// completed by libjpeg as it completes it for any caller, and the decode says it is partial
// (refused without `acceptPartial`). A progressive file whose later scans are missing ends with
// its marker, so nothing in it was filled in.
TEST(JpegDecoderTest, DecodesAsLibjpegDoes) {
    const CJpegCase cases[] = {
        {"jpeg_444.jpg", kPixelRgb24},
        {"jpeg_422.jpg", kPixelRgb24},
        {"jpeg_420.jpg", kPixelRgb24},
        {"jpeg_gray.jpg", kPixelIndex8},
        {"jpeg_progressive.jpg", kPixelRgb24},
        {"jpeg_restart.jpg", kPixelRgb24},
        {"jpegtran_progressive.jpg", kPixelRgb24},
        {"jpegtran_restart.jpg", kPixelRgb24},
        {"jpegtran_gray.jpg", kPixelIndex8},
        {"magick_progressive.jpg", kPixelRgb24},
        {"jpeg_cut.jpg", kPixelRgb24, true},
        {"video-001.q50.410.jpeg", kPixelRgb24},
        {"video-001.q50.411.jpeg", kPixelRgb24},
        {"video-001.q50.440.jpeg", kPixelRgb24},
        {"video-001.progressive.jpeg", kPixelRgb24},
        {"video-001.progressive.truncated.jpeg", kPixelRgb24},
    };
    for (const CJpegCase& test : cases) {
        SCOPED_TRACE(test.m_file);
        const std::string bytes = ReadFixture(test.m_file);
        ASSERT_FALSE(bytes.empty());
        for (int32_t acceptPartial : {0, 1, -1}) {
            CFrameImage frames;
            const CDecodeOutcome outcome = DecodeJpegBytes(bytes, &frames, acceptPartial);
            EXPECT_EQ(outcome.m_result, test.m_cut ? acceptPartial : 1) << acceptPartial;
            EXPECT_EQ(outcome.m_recognised, 1);
            ASSERT_EQ(frames.GetFrameCount(), 1);
            EXPECT_EQ(frames.GetFrame(0)->GetHeader().m_format, test.m_format);
            EXPECT_EQ(frames.GetFrame(0)->GetHeader().m_type, kImageJpeg);
            ExpectMatchesLibjpeg(frames, bytes);
        }
    }
}

// libjpeg writes straight into the sinks that hand their rows over, and through ConvertPixels
// into one that does not; a bitmap or table already of the picture's size, holding another
// picture, is written over entirely. The sink hears of the file's format either way.
TEST(JpegDecoderTest, EverySinkGetsLibjpegsPixels) {
    constexpr uint32_t kOld = 0x12345678;
    for (const CJpegCase& file :
         {CJpegCase{"jpeg_420.jpg", kPixelRgb24}, CJpegCase{"jpeg_gray.jpg", kPixelIndex8}}) {
        SCOPED_TRACE(file.m_file);
        const std::string bytes = ReadFixture(file.m_file);
        CLibjpegImage reference;
        DecodeWithLibjpeg(bytes, reference);
        ASSERT_TRUE(reference.m_decoded);

        CColorTable reusedTable(0, nullptr);
        ASSERT_TRUE(reusedTable.SizeForBitmap(reference.m_width, reference.m_height));
        reusedTable.Fill(kOld);
        CBufferImageSink reusedTableSink(&reusedTable, kOld);
        CColorTable blendTable(0, nullptr);
        CBufferImageSink blendingSink(&blendTable, kOld, true);
        CDibSection bitmap;
        ASSERT_EQ(bitmap.EnsureSize(reference.m_width, reference.m_height, false),
                  kEnsureSizeCreated);
        bitmap.Fill(kOld);
        CDibImageSink bitmapSink(&bitmap);
        CColorTable convertedTable(0, nullptr);
        CBufferImageSink convertedTableSink(&convertedTable, kOld);
        CConvertingSink convertingSink(convertedTableSink);
        CFrameImage frames;
        const struct {
            const char* m_name;
            IImageSink* m_decodeInto;
            CImageSink* m_holder;
        } sinks[] = {
            {"reused table", &reusedTableSink, &reusedTableSink},
            {"blending table", &blendingSink, &blendingSink},
            {"reused bitmap", &bitmapSink, &bitmapSink},
            {"rows converted", &convertingSink, &convertedTableSink},
            {"frame", &frames, &frames},
        };
        for (const auto& sink : sinks) {
            SCOPED_TRACE(sink.m_name);
            EXPECT_EQ(DecodeJpegBytes(bytes, sink.m_decodeInto, 0).m_result, 1);
            EXPECT_EQ(sink.m_holder->GetHeader().m_format, file.m_format);
            ExpectSurfaceMatches(sink.m_holder->GetSurface(), reference);
        }
        // The frame's rows were written under its lock, given back at the end.
        EXPECT_TRUE(IsFreeForOtherThreads(frames.GetLock()));
    }
}

// Takes the reduced size of the given eighths of a picture, noting every size it is offered.
class CReducedTableSink : public CBufferImageSink {
public:
    CReducedTableSink(CColorTable* target, int32_t eighths)
        : CBufferImageSink(target), m_eighths(eighths) {}
    bool TakesReducedSize(int32_t width, int32_t height, int32_t fullWidth,
                          int32_t fullHeight) override {
        m_offered.push_back(width);
        return width == (fullWidth * m_eighths + 7) / 8 &&
               height == (fullHeight * m_eighths + 7) / 8;
    }
    std::vector<int32_t> m_offered;

private:
    int32_t m_eighths;
};

// A sink that takes a reduced size is offered libjpeg's sizes from the smallest up and gets
// libjpeg's own decode at the size it took, rows in place or converted, baseline or
// progressive, colour or grey; a sink that takes none gets the whole picture.
TEST(JpegDecoderTest, ASinkThatTakesAReducedSizeGetsLibjpegsScaledDecode) {
    for (const char* file : {"jpeg_420.jpg", "jpeg_progressive.jpg", "jpeg_gray.jpg"}) {
        const std::string bytes = ReadFixture(file);
        for (int32_t eighths : {1, 2, 3, 4, 8}) {
            for (bool inPlace : {true, false}) {
                SCOPED_TRACE(std::string(file) + " eighths " + std::to_string(eighths) +
                             (inPlace ? " in place" : " converted"));
                CLibjpegImage reference;
                DecodeWithLibjpeg(bytes, reference, static_cast<unsigned>(eighths));
                CColorTable table(0, nullptr);
                CReducedTableSink sink(&table, eighths);
                CConvertingSink converting(sink);
                IImageSink* target = inPlace ? static_cast<IImageSink*>(&sink) : &converting;
                EXPECT_EQ(DecodeJpegBytes(bytes, target, 0).m_result, 1);
                ASSERT_EQ(sink.m_offered.size(), static_cast<size_t>(std::min(eighths, 7)));
                EXPECT_EQ(sink.m_offered.front(), (45 + 7) / 8) << "the smallest size first";
                EXPECT_EQ(sink.GetHeader().m_geometry.m_width, reference.m_width);
                ExpectSurfaceMatches(sink.GetSurface(), reference);
            }
        }
    }
}

// A file holds one picture: when the sink does not take it, or refuses a row of it, nothing was
// decoded.
TEST(JpegDecoderTest, ASinkThatRefusesMakesTheDecodeFail) {
    const std::string bytes = ReadFixture("jpeg_420.jpg");
    CCountingSink refusing;
    CColorTable table(0, nullptr);
    CBufferImageSink tableSink(&table);
    CConvertingSink failingRows(tableSink);
    failingRows.m_failAt = 3;
    CDibSection bitmap;
    CDibImageSink bitmapSink(&bitmap);
    ASSERT_TRUE(bitmapSink.BeginImage(MakeHeader(kMaxImageSide, 2, kPixelBgra32)));
    const struct {
        const char* m_name;
        IImageSink* m_sink;
    } cases[] = {
        {"image refused", &refusing},
        {"row refused", &failingRows},
        {"rows in place refused: a larger picture is held", &bitmapSink},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.m_name);
        for (int32_t acceptPartial : {0, 1}) {
            const CDecodeOutcome outcome = DecodeJpegBytes(bytes, test.m_sink, acceptPartial);
            EXPECT_EQ(outcome.m_result, 0) << acceptPartial;
            EXPECT_EQ(outcome.m_recognised, 1) << acceptPartial;
        }
    }
}

// Files that are not JPEG are left to the other decoders; JPEG files the decoder cannot show
// (CMYK) are recognised, so no other decoder tries them.
TEST(JpegDecoderTest, RecognitionDecidesWhoElseTries) {
    const struct {
        std::string m_bytes;
        int32_t m_recognised;
    } cases[] = {
        {ReadFixture("jpeg_empty.jpg"), 0},      {ReadFixture("anim.gif"), 0},
        {std::string("\xFF\xD8", 2), 0},         {ReadFixture("jpeg_cmyk.jpg"), 1},
        {ReadFixture("video-001.cmyk.jpeg"), 1},
    };
    for (const auto& test : cases) {
        CCountingSink sink;
        const CDecodeOutcome outcome = DecodeJpegBytes(test.m_bytes, &sink);
        EXPECT_EQ(outcome.m_result, 0) << test.m_bytes.size();
        EXPECT_EQ(outcome.m_recognised, test.m_recognised) << test.m_bytes.size();
        EXPECT_EQ(sink.m_begins, 0) << test.m_bytes.size();
    }
}

// A header of 65500 x 65500 is refused as soon as it is read: libjpeg never allocates for it
// and the sink is never asked.
TEST(JpegDecoderTest, HostileHugeHeadersFailBeforeDecompression) {
    for (const char* file : {"jpeg_420.jpg", "jpeg_progressive.jpg"}) {
        CCountingSink sink;
        const CDecodeOutcome outcome =
            DecodeJpegBytes(WithSides(ReadFixture(file), 65500, 65500), &sink);
        EXPECT_EQ(outcome.m_result, 0) << file;
        EXPECT_EQ(outcome.m_recognised, 1) << file;
        EXPECT_EQ(sink.m_begins, 0) << file;
    }
}

// A progressive file that claims more blocks than its data has bits is refused before libjpeg
// sets aside its coefficients, and the sink never hears of it; a real file of the fewest bits a
// block (a flat picture, with tables made for it) still decodes whole.
TEST(JpegDecoderTest, HostileProgressiveClaimsPastTheirDataAreRefused) {
    const struct {
        const char* m_name;
        std::string m_bytes;
        int32_t m_result;
    } cases[] = {
        {"progressive fixture claiming 4000 x 4000",
         WithSides(ReadFixture("jpeg_progressive.jpg"), 4000, 4000), 0},
        {"jpegtran's claiming 4000 x 4000",
         WithSides(ReadFixture("jpegtran_progressive.jpg"), 4000, 4000), 0},
        {"flat grey 1024 x 1024", EncodeJpeg({1024, 1024, 1, 75, true, true, true}), 1},
        {"flat colour 1024 x 1024", EncodeJpeg({1024, 1024, 3, 75, true, true, true}), 1},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.m_name);
        CRecordingSink sink;
        const CDecodeOutcome outcome = DecodeJpegBytes(test.m_bytes, &sink, 0);
        EXPECT_EQ(outcome.m_result, test.m_result);
        EXPECT_EQ(outcome.m_recognised, 1);
        EXPECT_EQ(sink.m_headers.size(), test.m_result == 1 ? 1u : 0u);
        EXPECT_EQ(sink.m_rows.size(), test.m_result == 1 ? 1024u : 0u);
    }
}

// Within the sides but over the pixel budget: refused the same way.
TEST(JpegDecoderTest, HostileImagePastThePixelBudget) {
    CPixelBudgetScope budget(45 * 29 - 1);
    CCountingSink sink;
    const CDecodeOutcome outcome = DecodeJpegBytes(ReadFixture("jpeg_progressive.jpg"), &sink);
    EXPECT_EQ(outcome.m_result, 0);
    EXPECT_EQ(outcome.m_recognised, 1);
    EXPECT_EQ(sink.m_begins, 0);
}

TEST(JpegDecoderTest, HostileGarbageAfterTheEndMarkerIsIgnored) {
    const std::string bytes = ReadFixture("jpeg_420.jpg");
    std::string garbage(4000, '\xFF');
    for (size_t i = 0; i < garbage.size(); i += 3)
        garbage[i] = static_cast<char>(i * 7);
    CFrameImage frames;
    const CDecodeOutcome outcome = DecodeJpegBytes(bytes + garbage, &frames, 0);
    EXPECT_EQ(outcome.m_result, 1);
    ExpectMatchesLibjpeg(frames, bytes);
}

// A progressive file of hundreds of scans would keep a large image decoding for minutes, since
// every scan passes over the whole image: past a bound the decode stops.
TEST(JpegDecoderTest, HostileEndlessScansEndTheDecode) {
    const std::string bytes = ReadFixture("jpeg_progressive.jpg");
    const size_t scan = bytes.find("\xFF\xDA");
    ASSERT_NE(scan, std::string::npos);
    size_t next = scan + 2;
    while (next + 1 < bytes.size() && !(bytes[next] == '\xFF' && bytes[next + 1] != 0 &&
                                        (static_cast<uint8_t>(bytes[next + 1]) < 0xD0 ||
                                         static_cast<uint8_t>(bytes[next + 1]) > 0xD7)))
        ++next;
    const std::string firstScan = bytes.substr(scan, next - scan);
    for (int32_t copies : {20, 600}) {
        std::string repeated = bytes.substr(0, next);
        for (int32_t i = 0; i < copies; ++i)
            repeated += firstScan;
        repeated += bytes.substr(next);
        CFrameImage frames;
        const CDecodeOutcome outcome = DecodeJpegBytes(repeated, &frames);
        EXPECT_EQ(outcome.m_recognised, 1) << copies;
        EXPECT_EQ(outcome.m_result, copies < 100 ? 1 : 0) << copies;
    }
}

// Every prefix ends cleanly: before the header is whole it is not a JPEG file; after it, the
// image is completed by libjpeg and reported partial, or the decode fails. No prefix is whole:
// each lacks at least the end marker.
TEST(JpegDecoderTest, HostilePrefixesEndCleanly) {
    for (const char* file : {"jpeg_420.jpg", "jpeg_progressive.jpg"}) {
        const std::string bytes = ReadFixture(file);
        ASSERT_FALSE(bytes.empty());
        for (size_t length = 0; length < bytes.size(); ++length) {
            for (int32_t acceptPartial : {0, 1}) {
                CFrameImage frames;
                const CDecodeOutcome outcome =
                    DecodeJpegBytes(bytes.substr(0, length), &frames, acceptPartial);
                ASSERT_TRUE(outcome.m_result == 0 || outcome.m_result == acceptPartial)
                    << file << length;
                if (outcome.m_result == 1) {
                    EXPECT_EQ(frames.GetFrameCount(), 1) << file << length;
                }
                if (outcome.m_recognised == 0) {
                    EXPECT_EQ(outcome.m_result, 0) << file << length;
                }
            }
        }
    }
}

} // namespace
} // namespace tollaven::testing
