#pragma once
// Windows and OS/2 bitmaps, and (in bare mode) the device-independent bitmaps inside icon and
// cursor files, whose lower half of rows is the AND mask.
#include <cstdint>

namespace tollaven {

class IByteStream;
class IImageSink;

// What the decoder keeps of the info header, in the 40-byte header's terms.
struct CBmpInfo {
    int32_t m_headerSize = 0;
    int32_t m_width = 0;
    int32_t m_height = 0; // as stored: negative for rows that run top-down
    int32_t m_planes = 0;
    int32_t m_bitCount = 0;
    uint32_t m_compression = 0;
    uint32_t m_colorsUsed = 0;
    uint32_t m_masks[3] = {0, 0, 0}; // red, green, blue bit fields (compression 3)
};

constexpr uint16_t kBmpSignature = 19778; // "BM"
constexpr uint32_t kBmpRgb = 0;
constexpr uint32_t kBmpRle8 = 1;
constexpr uint32_t kBmpRle4 = 2;
constexpr uint32_t kBmpBitFields = 3;

// Reads the 14-byte file header; the offset of the pixel data from the file's start, or -1 when
// the stream does not start with one.
int64_t ReadBmpFileHeader(IByteStream* stream);
// Reads a 12, 40, 108 or 124-byte info header (and the bit-field masks after a 40-byte one).
// False for a short read, another size, or fields outside what the decoder handles.
bool ReadBmpInfoHeader(IByteStream* stream, CBmpInfo& info);

class CBmpDecoder {
public:
    explicit CBmpDecoder(bool bareDib = false) : m_bareDib(bareDib) {}
    void SetBareDib(bool bareDib) { m_bareDib = bareDib; }

    // Nonzero on success; `recognised` is set to 1 once the file header (or, for a bare DIB,
    // nothing) has been accepted.
    int32_t DecodeBmp(IByteStream* stream, IImageSink* sink, int32_t acceptPartial,
                      int32_t* recognised);

private:
    bool m_bareDib;
};

} // namespace tollaven
