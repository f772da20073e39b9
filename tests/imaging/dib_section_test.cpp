/*
 * Checks a 32-bit pixel bitmap: how it is sized, how a decoder fills it from a stream, and how it
 * is loaded from a set of resources. Sizing and the stream rules use small made-up sizes and a
 * scripted decoder, so exact pixels can be named. The resource test uses real picture files and
 * takes its expected pixels from decoding the same bytes directly, so it compares two paths into
 * the same bitmap type.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "imaging/buffer_read_stream.h"
#include "imaging/dib_section.h"
#include "imaging/image_decoder.h"
#include "tests/imaging/decoder_test_support.h"
#include "tests/imaging/imaging_test_support.h"

namespace tollaven {
namespace {

using testing::CScriptedDecoder;
using testing::MakeHeader;

TEST(DibSection, EnsureSizeKeepsRecreatesOrFrees) {
    struct CStep {
        int32_t m_width, m_height;
        bool m_keepOnly;
        EEnsureSizeResult m_result;
        int32_t m_widthAfter, m_heightAfter;
        bool m_sameBits; // the pixel block before the step is still in use
    };
    // The steps run in order on one bitmap, each starting from what the last one left. With
    // m_keepOnly a size that differs fails and changes nothing: 5 x 3 leaves 4 x 3 in place. A
    // size with no area frees the bitmap and reports it as kept, which is why 2 x -1 succeeds on
    // an empty bitmap while 2 x 2 fails.
    const CStep steps[] = {
        {4, 3, false, kEnsureSizeCreated, 4, 3, false}, {4, 3, false, kEnsureSizeKept, 4, 3, true},
        {4, 3, true, kEnsureSizeKept, 4, 3, true},      {5, 3, true, kEnsureSizeFailed, 4, 3, true},
        {5, 3, false, kEnsureSizeCreated, 5, 3, false}, {0, 5, false, kEnsureSizeKept, 0, 0, false},
        {0, 5, false, kEnsureSizeKept, 0, 0, true},     {2, -1, true, kEnsureSizeKept, 0, 0, true},
        {2, 2, true, kEnsureSizeFailed, 0, 0, true},
    };
    CDibSection bitmap;
    int index = 0;
    for (const CStep& step : steps) {
        const uint32_t* before = bitmap.GetBits();
        // Marks the old pixels, so that the zero expected after a creation cannot be left over
        // from them.
        if (before != nullptr)
            bitmap.Fill(0x01020304);
        EXPECT_EQ(bitmap.EnsureSize(step.m_width, step.m_height, step.m_keepOnly), step.m_result)
            << "step " << index;
        EXPECT_EQ(bitmap.GetSize().m_width, step.m_widthAfter) << "step " << index;
        EXPECT_EQ(bitmap.GetSize().m_height, step.m_heightAfter) << "step " << index;
        // Null before and after also counts as the same block, as in the last three steps.
        EXPECT_EQ(bitmap.GetBits() == before, step.m_sameBits) << "step " << index;
        if (step.m_result == kEnsureSizeCreated) {
            // The last pixel, index 14 for 5 x 3, shows that the clearing reaches the end of the
            // block.
            EXPECT_EQ(bitmap.GetBits()[step.m_width * step.m_height - 1], 0u) << "step " << index;
        }
        ++index;
    }
}

TEST(DibSection, CreateRefusesWhatCannotBeABitmap) {
    CDibSection bitmap;
    // A bitmap exists first, so the checks show that a refused Create drops it.
    ASSERT_TRUE(bitmap.Create(2, 2));
    EXPECT_FALSE(bitmap.Create(0, 2));
    EXPECT_EQ(bitmap.GetBits(), nullptr);
    EXPECT_EQ(bitmap.GetSize().m_width, 0);
    EXPECT_FALSE(bitmap.Create(3, -1));
}

TEST(DibSection, DecodeStreamFillsWithTheBackgroundAndFailsWithoutAnImage) {
    const char bytes[] = "image bytes";
    CBufferReadStream stream(bytes, sizeof bytes);
    CScriptedDecoder decoder;
    // The header announces three pixels a row but the data has two, so the third must keep the
    // background.
    decoder.m_images.push_back({MakeHeader(3, 2, kPixelIndex8), {0x40, 0x41}});
    CDibSection bitmap;
    EXPECT_EQ(bitmap.DecodeStream(&stream, 0xFF112233, kImageBmp, &decoder, false), 1);
    EXPECT_EQ(decoder.m_typeHint, kImageBmp);
    EXPECT_EQ(decoder.m_acceptPartial, 1);
    ASSERT_EQ(bitmap.GetSize().m_width, 3);
    EXPECT_EQ(bitmap.GetBits()[0], 0xFF404040u);
    EXPECT_EQ(bitmap.GetBits()[2], 0xFF112233u); // the row had two pixels

    // The decoder says 1 although the sink refused its only image.
    CScriptedDecoder refused;
    refused.m_images.push_back({MakeHeader(20001, 1), {0}});
    CDibSection other;
    // The result has to follow what the bitmap received and not the decoder's own answer.
    EXPECT_EQ(other.DecodeStream(&stream, 0, kImageUnknown, &refused, false), 0);
    EXPECT_EQ(refused.m_refused, 1);
    EXPECT_EQ(other.GetBits(), nullptr);
}

// Copies the pixels so that they outlive the bitmap and compare by value. No bitmap gives an empty
// list, which the resource cases use to mean a failed load.
std::vector<uint32_t> PixelsOf(const CDibSection& bitmap) {
    const CPixelSize size = bitmap.GetSize();
    if (bitmap.GetBits() == nullptr)
        return {};
    return {bitmap.GetBits(), bitmap.GetBits() + size.m_width * size.m_height};
}

TEST(DibSection, ResourcePicturesLoadThroughTheDispatcherOrTheCallersDecoder) {
    const std::string png = testing::ReadFixture("png_rgba8.png");
    const std::string bmp = testing::ReadFixture("bmp3_24.bmp");
    ASSERT_FALSE(png.empty());
    ASSERT_FALSE(bmp.empty());
    const auto bytes = [](const std::string& text) {
        return reinterpret_cast<const unsigned char*>(text.data());
    };
    static const char kJunk[] = "not a picture";
    // Id 8 holds a readable bitmap file under the icon type, and id 9 has the right type but no
    // picture. Id 10, used below, is absent, so its lookup must fail.
    const SResource resources[] = {
        {EResourceType::kBitmap, 7, bytes(png), png.size()},
        {EResourceType::kIcon, 8, bytes(bmp), bmp.size()},
        {EResourceType::kBitmap, 9, reinterpret_cast<const unsigned char*>(kJunk), sizeof kJunk},
    };
    const CResourceSet set(resources);
    // What the same bytes decode to when read straight from the file.
    const auto decoded = [](const std::string& file, uint32_t background, bool blend) {
        CDibSection bitmap;
        CBufferReadStream stream(file.data(), file.size());
        CImageDecoder decoder;
        // Guards the expected values: if this decoding failed, its empty list would read as a case
        // that ought to fail.
        EXPECT_NE(bitmap.DecodeStream(&stream, background, kImageUnknown, &decoder, blend), 0);
        return PixelsOf(bitmap);
    };

    CImageDecoder callers;
    struct SCase {
        uint32_t id;
        EResourceType type;
        IImageDecoder* decoder;
        bool blend;
        std::vector<uint32_t> pixels; // empty: the load fails
    };
    // The two cases for id 8 differ only in the decoder: the same bytes load through the caller's
    // and fail without one. The two for id 7 differ only in blending.
    const SCase cases[] = {
        {7, EResourceType::kBitmap, nullptr, false, decoded(png, 0xFF00FF00, false)},
        {7, EResourceType::kBitmap, nullptr, true, decoded(png, 0xFF00FF00, true)},
        // Not a bitmap resource: only a caller's decoder reads the resource of the given type.
        {8, EResourceType::kIcon, &callers, false, decoded(bmp, 0xFF00FF00, false)},
        {8, EResourceType::kIcon, nullptr, false, {}},
        {9, EResourceType::kBitmap, &callers, false, {}},
        {10, EResourceType::kBitmap, &callers, false, {}},
    };
    for (const SCase& test : cases) {
        CDibSection bitmap;
        // The bitmap made here has pixels of its own, so a failed load passes only if it removes
        // them.
        ASSERT_TRUE(bitmap.Create(2, 2));
        const int32_t result = bitmap.LoadResourceImage(test.id, test.type, &set, 0xFF00FF00,
                                                        test.decoder, test.blend);
        EXPECT_EQ(result != 0, !test.pixels.empty()) << test.id;
        EXPECT_EQ(PixelsOf(bitmap), test.pixels) << test.id; // a failure leaves no bitmap
    }
    // If the fixture looked the same both ways, the blended case above would prove little.
    EXPECT_NE(decoded(png, 0, false), decoded(png, 0xFF00FF00, true)); // the blend shows

    // The plain form looks among the program's own bitmaps, which have no such id.
    CDibSection bitmap;
    EXPECT_EQ(bitmap.LoadResource(999999, 0), 0);
}

} // namespace
} // namespace tollaven
