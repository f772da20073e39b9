#pragma once
// Shared by the decoder tests: the committed fixtures with their reference pixels, a byte writer
// for hand-made files, and one call that runs any of the decoders into a sink.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>

#include "imaging/bmp_decoder.h"
#include "imaging/buffer_read_stream.h"
#include "imaging/frame_image.h"
#include "imaging/gif_decoder.h"
#include "imaging/icon_decoder.h"
#include "imaging/image_frame.h"

namespace tollaven::testing {

// The bytes of tests/imaging/data/<name>; empty when it is missing.
inline std::string ReadFixture(std::string_view name) {
    const char* root = std::getenv("TOLLAVEN_SOURCE_DIR");
    const std::string path =
        std::string(root != nullptr ? root : ".") + "/tests/imaging/data/" + std::string(name);
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Builds files byte by byte, little-endian.
class CByteWriter {
public:
    CByteWriter& U8(uint32_t value) {
        m_bytes.push_back(static_cast<char>(value));
        return *this;
    }
    CByteWriter& U16(uint32_t value) { return U8(value).U8(value >> 8); }
    CByteWriter& U32(uint32_t value) { return U16(value).U16(value >> 16); }
    CByteWriter& Bytes(std::string_view bytes) {
        m_bytes.append(bytes);
        return *this;
    }
    CByteWriter& Zeros(size_t count) {
        m_bytes.append(count, '\0');
        return *this;
    }
    size_t Size() const { return m_bytes.size(); }
    const std::string& Text() const { return m_bytes; }

private:
    std::string m_bytes;
};

enum class EDecoder { kBmp, kBareDib, kIcon, kGif };

struct CDecodeOutcome {
    int32_t m_result = -1;
    int32_t m_recognised = 0;
};

inline CDecodeOutcome DecodeBytes(EDecoder decoder, std::string_view bytes, IImageSink* sink,
                                  int32_t acceptPartial = 1) {
    CBufferReadStream stream(bytes.data(), bytes.size());
    CDecodeOutcome outcome;
    switch (decoder) {
    case EDecoder::kBmp:
    case EDecoder::kBareDib:
        outcome.m_result = CBmpDecoder(decoder == EDecoder::kBareDib)
                               .DecodeBmp(&stream, sink, acceptPartial, &outcome.m_recognised);
        break;
    case EDecoder::kIcon:
        outcome.m_result = DecodeIco(&stream, sink, acceptPartial, &outcome.m_recognised);
        break;
    case EDecoder::kGif:
        outcome.m_result =
            CGifDecoder().DecodeGif(&stream, sink, acceptPartial, &outcome.m_recognised);
        break;
    }
    return outcome;
}

inline uint32_t GetFramePixel(CFrameImage& frames, int32_t index, int32_t x, int32_t y) {
    const CPixelSurface surface = frames.GetFrame(index)->GetSurface();
    return surface.Row(y)[x];
}

// Compares the surface with raw red, green, blue, alpha reference bytes from `at` on, and moves
// `at` past them. A reference pixel of alpha 0 compares by alpha only; the other channels may
// differ by `tolerance`.
inline void ExpectSurfaceMatches(const CPixelSurface& surface, std::string_view reference,
                                 size_t& at, int32_t frame, int32_t tolerance = 0) {
    for (int32_t y = 0; y < surface.m_height; ++y) {
        for (int32_t x = 0; x < surface.m_width; ++x, at += 4) {
            ASSERT_LE(at + 4, reference.size()) << "frame " << frame;
            const CRgbaColor pixel = CRgbaColor::FromPixel(surface.Row(y)[x]);
            const auto expected = [&](size_t channel) {
                return static_cast<int32_t>(static_cast<uint8_t>(reference[at + channel]));
            };
            ASSERT_EQ(pixel.m_alpha, expected(3)) << "frame " << frame << " at " << x << "," << y;
            if (expected(3) == 0)
                continue;
            ASSERT_NEAR(pixel.m_red, expected(0), tolerance) << x << "," << y;
            ASSERT_NEAR(pixel.m_green, expected(1), tolerance) << x << "," << y;
            ASSERT_NEAR(pixel.m_blue, expected(2), tolerance) << x << "," << y;
        }
    }
}

// Every frame compared as ExpectSurfaceMatches does, frame after frame.
inline void ExpectFramesMatch(CFrameImage& frames, std::string_view reference,
                              int32_t tolerance = 0) {
    size_t at = 0;
    for (int32_t index = 0; index < frames.GetFrameCount(); ++index) {
        ExpectSurfaceMatches(frames.GetFrame(index)->GetSurface(), reference, at, index, tolerance);
        if (::testing::Test::HasFatalFailure())
            return;
    }
    EXPECT_EQ(at, reference.size());
}

} // namespace tollaven::testing
