#include "imaging/bmp_decoder.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "core/base/byte_stream.h"
#include "imaging/color_table.h"
#include "imaging/image_decoder.h"
#include "imaging/image_header.h"
#include "imaging/image_sink.h"
#include "imaging/pixel_format.h"
#include "imaging/stream_bytes.h"

namespace tollaven {

namespace {

constexpr int32_t kFileHeaderSize = 14;
constexpr int32_t kCoreHeaderSize = 12;
constexpr int32_t kInfoHeaderSize = 40;
constexpr int32_t kLargestHeaderSize = 124;

// Where the rows of one bitmap come from and how they land.
struct CBmpLayout {
    int32_t m_width = 0;
    int32_t m_height = 0;
    bool m_topDown = false;
    int32_t m_format = 0;
    int32_t m_rowBytes = 0; // the samples of a row
    int32_t m_stride = 0;   // the row as stored, padded to 4 bytes
    int32_t MapRow(int32_t stored) const { return m_topDown ? stored : m_height - 1 - stored; }
};

bool HasMasks(const CBmpInfo& info, uint32_t red, uint32_t green, uint32_t blue) {
    return info.m_masks[0] == red && info.m_masks[1] == green && info.m_masks[2] == blue;
}

// The sample layout of uncompressed (or bit-field) rows, -1 when the decoder has none for them.
int32_t GetRowFormat(const CBmpInfo& info) {
    if (info.m_compression == kBmpBitFields) {
        // Only the masks of a layout the sinks already read: anything else would need a
        // converter of its own for files that hardly exist.
        if (info.m_bitCount == 16 && HasMasks(info, 0x7C00, 0x03E0, 0x001F))
            return kPixelPacked16BlueLowLittle;
        if (info.m_bitCount == 32 && HasMasks(info, 0xFF0000, 0xFF00, 0xFF))
            return kPixelBgra32;
        return -1;
    }
    switch (info.m_bitCount) {
    case 1:
        return kPixelIndex1;
    case 4:
        return kPixelIndex4;
    case 8:
        return kPixelIndex8;
    // Little-endian 5-5-5 with blue in the low bits: 0x7C00, stored 00 7C, is red.
    case 16:
        return kPixelPacked16BlueLowLittle;
    case 24:
        return kPixelBgr24;
    case 32:
        return kPixelBgra32;
    default:
        return -1;
    }
}

// Reads the palette the header announces: colours-used entries when that is between 1 and
// 2^bits, else 2^bits. Indices past it come out opaque black.
bool ReadPalette(IByteStream* stream, const CBmpInfo& info, std::vector<uint32_t>& colors) {
    if (info.m_bitCount > 8)
        return true;
    const uint32_t most = 1u << info.m_bitCount;
    const uint32_t count =
        info.m_colorsUsed > 0 && info.m_colorsUsed <= most ? info.m_colorsUsed : most;
    const int32_t entryBytes = info.m_headerSize == kCoreHeaderSize ? 3 : 4;
    std::vector<uint8_t> entries(count * entryBytes);
    if (!ReadExact(stream, entries.data(), static_cast<int32_t>(entries.size())))
        return false;
    colors.resize(count);
    for (uint32_t i = 0; i < count; ++i) {
        const uint8_t* entry = &entries[i * entryBytes];
        colors[i] = kOpaqueBlack | uint32_t{entry[2]} << 16 | uint32_t{entry[1]} << 8 | entry[0];
    }
    return true;
}

// Many writers leave the fourth byte of 32-bit pixels 0; read as alpha that would make the
// whole picture invisible, so such a picture is taken as opaque. One pass over the rows from
// the current position, which is restored.
bool HasOnlyZeroAlpha(IByteStream* stream, const CBmpLayout& layout, std::vector<uint8_t>& row) {
    const int64_t start = stream->Seek(0, kSeekFromCurrent);
    bool zero = true;
    for (int32_t stored = 0; zero && stored < layout.m_height; ++stored) {
        if (!ReadExact(stream, row.data(), layout.m_stride))
            break;
        for (int32_t at = 3; at < layout.m_rowBytes; at += 4)
            zero = zero && row[at] == 0;
    }
    return stream->Seek(start, kSeekFromStart) == start && zero;
}

// The AND mask of an icon image: one bit a pixel, rows padded to 4 bytes, after the colour
// rows. Empty when it cannot be read; the position is restored.
std::vector<uint8_t> ReadIconMask(IByteStream* stream, const CBmpLayout& layout,
                                  int32_t maskStride) {
    const int64_t start = stream->Seek(0, kSeekFromCurrent);
    std::vector<uint8_t> mask;
    if (start < 0)
        return mask;
    mask.resize(static_cast<size_t>(maskStride) * layout.m_height);
    const int64_t maskStart = start + int64_t{layout.m_stride} * layout.m_height;
    if (stream->Seek(maskStart, kSeekFromStart) != maskStart ||
        !ReadExact(stream, mask.data(), static_cast<int32_t>(mask.size())))
        mask.clear();
    if (stream->Seek(start, kSeekFromStart) != start)
        mask.clear();
    return mask;
}

// Gives pixels that were meant opaque the alpha 255 they lacked; a set mask bit still makes
// the pixel transparent.
void MakeOpaque(uint8_t* row, int32_t width, const uint8_t* maskRow) {
    for (int32_t x = 0; x < width; ++x) {
        const bool masked = maskRow != nullptr && (maskRow[x / 8] >> (7 - x % 8) & 1) != 0;
        row[x * 4 + 3] = masked ? 0 : 255;
    }
}

// Run-length rows (RLE8, RLE4) into a one-row buffer of indices. Runs, absolute runs and
// deltas are clipped to the image; pixels nothing wrote keep the sink's fill.
class CBmpRleDecoder {
public:
    CBmpRleDecoder(IByteStream* stream, IImageSink* sink, const CBmpLayout& layout,
                   const CColorTable* palette, bool fourBits)
        : m_reader(stream), m_sink(sink), m_layout(layout), m_palette(palette),
          m_fourBits(fourBits), m_row(layout.m_width), m_written(layout.m_width) {}

    int32_t Decode() {
        for (;;) {
            uint8_t count = 0, value = 0;
            if (!m_reader.Next(count) || !m_reader.Next(value))
                return 0;
            if (count > 0) {
                const int32_t fits = std::min<int32_t>(count, m_layout.m_width - m_column);
                for (int32_t i = 0; i < fits; ++i)
                    Put(m_fourBits ? (i % 2 == 0 ? value >> 4 : value & 15) : value);
                continue;
            }
            switch (value) {
            case 0: // end of line
                if (!FlushRow(1))
                    return m_result;
                break;
            case 1: // end of bitmap: the last row counts even without its end of line
                FlushRow(0);
                return m_result;
            case 2: { // delta: dx right, dy rows on
                uint8_t dx = 0, dy = 0;
                if (!m_reader.Next(dx) || !m_reader.Next(dy))
                    return 0;
                const int32_t column = std::min(m_column + dx, m_layout.m_width);
                if (dy > 0 && !FlushRow(dy))
                    return m_result;
                m_column = column;
                break;
            }
            default:
                if (!ReadAbsolute(value))
                    return 0;
            }
        }
    }

private:
    // The column stops at the row's end: a file of runs that never end their line would
    // otherwise count it past what an int holds, to before the row.
    void Put(int32_t index) {
        if (m_column >= m_layout.m_width)
            return;
        m_row[m_column] = static_cast<uint8_t>(index);
        m_written[m_column] = 1;
        ++m_column;
    }

    // The run's bytes (and the pad to an even count) are read whatever the row can hold.
    bool ReadAbsolute(int32_t count) {
        const int32_t bytes = m_fourBits ? (count + 1) / 2 : count;
        uint8_t value = 0;
        for (int32_t i = 0; i < bytes; ++i) {
            if (!m_reader.Next(value))
                return false;
            if (m_fourBits) {
                Put(value >> 4);
                if (2 * i + 1 < count)
                    Put(value & 15);
            } else {
                Put(value);
            }
        }
        return bytes % 2 == 0 || m_reader.Next(value);
    }

    // Converts the pixels written into the current row, then moves `rows` rows on. False when
    // the decode ends here (m_result says how).
    bool FlushRow(int32_t rows) {
        const int32_t y = m_layout.MapRow(m_stored);
        for (int32_t x = 0; x < m_layout.m_width;) {
            if (m_written[x] == 0) {
                ++x;
                continue;
            }
            int32_t end = x;
            while (end < m_layout.m_width && m_written[end] != 0)
                m_written[end++] = 0;
            if (!m_sink->ConvertPixels(x, y, &m_row[x], end - x, m_palette, nullptr, 0)) {
                m_result = 1;
                return false;
            }
            x = end;
        }
        m_column = 0;
        m_stored += rows;
        // A row past the image ends the decode with the rows delivered.
        return m_stored < m_layout.m_height;
    }

    CStreamByteReader m_reader;
    IImageSink* m_sink;
    const CBmpLayout& m_layout;
    const CColorTable* m_palette;
    bool m_fourBits;
    std::vector<uint8_t> m_row;
    std::vector<uint8_t> m_written;
    int32_t m_column = 0;
    int32_t m_stored = 0;
    int32_t m_result = 1;
};

bool IsCompressed(const CBmpInfo& info) {
    return info.m_compression == kBmpRle8 || info.m_compression == kBmpRle4;
}

} // namespace

int64_t ReadBmpFileHeader(IByteStream* stream) {
    uint8_t header[kFileHeaderSize];
    if (!ReadExact(stream, header, kFileHeaderSize) || LoadLe16(header) != kBmpSignature)
        return -1;
    return LoadLe32(header + 10);
}

bool ReadBmpInfoHeader(IByteStream* stream, CBmpInfo& info) {
    uint8_t header[kLargestHeaderSize];
    if (!ReadExact(stream, header, 4))
        return false;
    const uint32_t size = LoadLe32(header);
    if (size != kCoreHeaderSize && size != kInfoHeaderSize && size != 108 &&
        size != kLargestHeaderSize)
        return false;
    info.m_headerSize = static_cast<int32_t>(size);
    if (!ReadExact(stream, header + 4, info.m_headerSize - 4))
        return false;
    int64_t height = 0;
    if (size == kCoreHeaderSize) {
        info.m_width = LoadLe16(header + 4);
        height = LoadLe16(header + 6);
        info.m_planes = LoadLe16(header + 8);
        info.m_bitCount = LoadLe16(header + 10);
    } else {
        info.m_width = static_cast<int32_t>(LoadLe32(header + 4));
        height = static_cast<int32_t>(LoadLe32(header + 8));
        info.m_planes = LoadLe16(header + 12);
        info.m_bitCount = LoadLe16(header + 14);
        info.m_compression = LoadLe32(header + 16);
        info.m_colorsUsed = LoadLe32(header + 32);
    }
    if (info.m_compression == kBmpBitFields) {
        // The later headers carry the masks; after a 40-byte one they follow it.
        if (size == kInfoHeaderSize && !ReadExact(stream, header + 40, 12))
            return false;
        for (int32_t i = 0; i < 3; ++i)
            info.m_masks[i] = LoadLe32(header + 40 + 4 * i);
    }
    if (info.m_planes != 1 || info.m_width < 1 || info.m_width > kMaxImageSide || height == 0 ||
        height < -kMaxImageSide || height > kMaxImageSide)
        return false;
    info.m_height = static_cast<int32_t>(height);
    return true;
}

int32_t CBmpDecoder::DecodeBmp(IByteStream* stream, IImageSink* sink, int32_t acceptPartial,
                               int32_t* recognised) {
    const int64_t start = stream->Seek(0, kSeekFromCurrent);
    if (start < 0)
        return 0;
    int64_t dataOffset = 0;
    if (!m_bareDib) {
        dataOffset = ReadBmpFileHeader(stream);
        if (dataOffset < 0)
            return 0;
    }
    *recognised = 1;
    CBmpInfo info;
    if (!ReadBmpInfoHeader(stream, info))
        return 0;
    const bool compressed = IsCompressed(info);
    if ((info.m_compression == kBmpRle8 && info.m_bitCount != 8) ||
        (info.m_compression == kBmpRle4 && info.m_bitCount != 4) ||
        (!compressed && info.m_compression != kBmpRgb && info.m_compression != kBmpBitFields))
        return 0;
    const int32_t rowFormat = GetRowFormat(info);
    if (rowFormat < 0)
        return 0;

    CBmpLayout layout;
    layout.m_width = info.m_width;
    layout.m_height = std::abs(info.m_height);
    layout.m_topDown = info.m_height < 0;
    if (m_bareDib) {
        // The lower half of an icon image's rows is its AND mask.
        layout.m_height /= 2;
        if (layout.m_height < 1)
            return 0;
    }
    const int64_t rowBits = int64_t{layout.m_width} * info.m_bitCount;
    layout.m_rowBytes = static_cast<int32_t>((rowBits + 7) / 8);
    layout.m_stride = static_cast<int32_t>((rowBits + 31) / 32 * 4);
    // Run-length rows are expanded to one index a byte.
    layout.m_format = compressed ? kPixelIndex8 : rowFormat;

    std::vector<uint32_t> colors;
    if (!ReadPalette(stream, info, colors))
        return 0;
    const CColorTable palette(static_cast<int32_t>(colors.size()), colors.data());

    CImageHeader header;
    header.m_geometry.m_width = layout.m_width;
    header.m_geometry.m_height = layout.m_height;
    header.m_type = m_bareDib ? kImageIcon : kImageBmp;
    header.m_format = layout.m_format;
    if (!sink->BeginImage(header))
        return 1;

    // A file finds its rows at the header's offset; a bare DIB right after its palette.
    if (!m_bareDib) {
        const int64_t pixels = start + dataOffset;
        if (stream->Seek(pixels, kSeekFromStart) != pixels)
            return acceptPartial;
    }
    const CColorTable* rowPalette = colors.empty() ? nullptr : &palette;
    if (compressed)
        return CBmpRleDecoder(stream, sink, layout, rowPalette, info.m_bitCount == 4).Decode();

    std::vector<uint8_t> row(layout.m_stride);
    const int32_t maskStride = (layout.m_width + 31) / 32 * 4;
    const std::vector<uint8_t> mask =
        m_bareDib ? ReadIconMask(stream, layout, maskStride) : std::vector<uint8_t>{};
    const bool opaque = rowFormat == kPixelBgra32 && HasOnlyZeroAlpha(stream, layout, row);
    for (int32_t stored = 0; stored < layout.m_height; ++stored) {
        if (!ReadExact(stream, row.data(), layout.m_stride))
            return acceptPartial;
        const uint8_t* maskRow =
            mask.empty() ? nullptr : &mask[static_cast<size_t>(stored) * maskStride];
        if (opaque)
            MakeOpaque(row.data(), layout.m_width, maskRow);
        if (!sink->ConvertPixels(0, layout.MapRow(stored), row.data(), layout.m_rowBytes,
                                 rowPalette, maskRow, maskRow == nullptr ? 0 : maskStride))
            return 1;
    }
    return 1;
}

} // namespace tollaven
