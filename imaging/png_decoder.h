#pragma once
// PNG files of every colour type and bit depth, interlaced or not: every chunk's CRC is checked,
// the image data is inflated into a buffer of exactly the size the header gives, unfiltered and
// handed to the sink in the file's own sample layout. A sink that takes rows as they are decoded
// (IImageSink::TakesRowsAsDecoded) gets the rows of an image that is not interlaced one by one
// as they are inflated, from a buffer of two rows.
#include <cstdint>

namespace tollaven {

class IByteStream;
class IImageSink;

// The header fields the decoder uses, as IHDR states them.
struct CPngHeader {
    int32_t m_width = 0;
    int32_t m_height = 0;
    int32_t m_bitDepth = 0;
    int32_t m_colorType = 0;
    int32_t m_interlace = 0;
};

// True for the 8 bytes every PNG file starts with.
bool CheckPngSignature(const uint8_t* bytes);
// Samples a pixel of the colour type holds; 0 for an unknown type.
int32_t GetPngChannelCount(int32_t colorType);
// Reads the 13 bytes of IHDR; false for a colour type, bit depth, method or side PNG (or this
// program's side limit) does not allow.
bool ParsePngHeader(const uint8_t* data, CPngHeader& header);

// Nonzero on success; `recognised` is set to 1 once the signature has been read. An image whose
// deflate data ends early delivers the rows it holds, and counts as decoded with
// `acceptPartial` only.
int32_t DecodePng(IByteStream* stream, IImageSink* sink, int32_t acceptPartial,
                  int32_t* recognised);
// DecodePng for a caller that, when the image fails, tries another one into the same sink (an
// icon's images): the sink gets the image only once the whole file has been read and checked,
// whatever it takes, so that a file found broken has begun nothing that would stand in the way.
int32_t DecodePngReadWhole(IByteStream* stream, IImageSink* sink, int32_t acceptPartial,
                           int32_t* recognised);

} // namespace tollaven
