#include <gtest/gtest.h>

#include <cstdint>

#include "imaging/buffer_read_stream.h"
#include "imaging/dib_section.h"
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
        if (before != nullptr)
            bitmap.Fill(0x01020304);
        EXPECT_EQ(bitmap.EnsureSize(step.m_width, step.m_height, step.m_keepOnly), step.m_result)
            << "step " << index;
        EXPECT_EQ(bitmap.GetSize().m_width, step.m_widthAfter) << "step " << index;
        EXPECT_EQ(bitmap.GetSize().m_height, step.m_heightAfter) << "step " << index;
        EXPECT_EQ(bitmap.GetBits() == before, step.m_sameBits) << "step " << index;
        if (step.m_result == kEnsureSizeCreated) {
            EXPECT_EQ(bitmap.GetBits()[step.m_width * step.m_height - 1], 0u) << "step " << index;
        }
        ++index;
    }
}

TEST(DibSection, CreateRefusesWhatCannotBeABitmap) {
    CDibSection bitmap;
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
    EXPECT_EQ(other.DecodeStream(&stream, 0, kImageUnknown, &refused, false), 0);
    EXPECT_EQ(refused.m_refused, 1);
    EXPECT_EQ(other.GetBits(), nullptr);
}

} // namespace
} // namespace tollaven
