#pragma once
// Run-length encoded PCX pictures: 256 colours with the palette after the image data, 24- and
// 32-bit colour in byte planes, 16 colours in four bit planes and monochrome.
#include <cstdint>

namespace tollaven {

class IByteStream;
class IImageSink;

constexpr int32_t kPcxHeaderSize = 128;

// The fields of the 128-byte header the decoder uses.
struct CPcxHeader {
    int32_t m_width = 0;
    int32_t m_height = 0;
    int32_t m_bitsPerPixel = 0; // per plane
    int32_t m_planes = 0;
    int32_t m_bytesPerLine = 0; // per plane
    uint8_t m_palette[48] = {}; // 16 entries of red, green, blue
};

enum class EPcxHeader { kValid, kNotPcx, kBadSize };

// kNotPcx unless the manufacturer, encoding and plane count are right; kBadSize when a side is
// outside 1..kMaxImageSide or the bytes per line cannot hold a row of the layout.
EPcxHeader ReadPcxHeader(const uint8_t* bytes, CPcxHeader& header);

// Nonzero when every row was delivered; `recognised` is set to 1 once the header's
// manufacturer, encoding and plane count are accepted.
int32_t DecodePcx(IByteStream* stream, IImageSink* sink, int32_t acceptPartial,
                  int32_t* recognised);

} // namespace tollaven
