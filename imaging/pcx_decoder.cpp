/*
 * Decodes run-length encoded PCX images and hands them to a sink row by row. DecodePcx reads the
 * fixed header, has ReadPcxHeader check it, then picks a path by bit depth and plane count.
 * DecodeIndexed holds the whole image, because its palette comes after the pixels, while
 * DecodePlanar works with one scan line at a time. Both draw on a single CRunReader, whose
 * unfinished run carries over between calls, so the data must be read strictly in file order.
 */
#include "imaging/pcx_decoder.h"

#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>

#include "core/base/byte_stream.h"
#include "imaging/color_table.h"
#include "imaging/image_decoder.h"
#include "imaging/image_header.h"
#include "imaging/image_sink.h"
#include "imaging/pixel_budget.h"
#include "imaging/pixel_format.h"
#include "imaging/stream_bytes.h"

namespace tollaven {

namespace {

constexpr uint8_t kManufacturer = 10;
constexpr uint8_t kRunLengthEncoding = 1;
constexpr int32_t kMaxPlanes = 4;
constexpr uint8_t kPaletteMarker = 12;

// Run-length decoding: runs carry over from one line (and plane) to the next.
class CRunReader {
public:
    explicit CRunReader(IByteStream* stream) : m_bytes(stream) {}

    // Fills `count` bytes; false when the data ends first.
    bool Fill(uint8_t* target, int64_t count) {
        int64_t done = 0;
        while (done < count) {
            // With no run pending, the next byte is either a literal or the start of a run.
            if (m_run == 0) {
                uint8_t byte = 0;
                if (!m_bytes.Next(byte))
                    return false;
                // Both top bits set mark a run, with its length in the low six: 0xC5 0x07 gives
                // five bytes of 7. A literal of 0xC0 or above therefore has to be stored as a run
                // of one, such as 0xC1 0xFF. A length of 0 uses up its value byte and writes
                // nothing.
                if ((byte & 0xC0) == 0xC0) {
                    m_run = byte & 0x3F;
                    if (!m_bytes.Next(m_value))
                        return false;
                    continue;
                }
                target[done++] = byte;
                continue;
            }
            // A run of 5 with 3 bytes still wanted writes 3 and leaves 2 in m_run for the next
            // Fill.
            const int64_t take = m_run < count - done ? m_run : count - done;
            std::memset(target + done, m_value, static_cast<size_t>(take));
            done += take;
            m_run -= static_cast<int32_t>(take);
        }
        return true;
    }
    // The next byte as it stands in the file, after the image data.
    bool NextRaw(uint8_t& value) { return m_bytes.Next(value); }

private:
    CStreamByteReader m_bytes;
    int32_t m_run = 0;
    uint8_t m_value = 0;
};

// The bits per pixel are not set here; CImageSink derives them from the format when it keeps the
// header.
CImageHeader MakeSinkHeader(const CPcxHeader& header, int32_t format) {
    CImageHeader image;
    image.m_geometry.m_width = header.m_width;
    image.m_geometry.m_height = header.m_height;
    image.m_type = kImagePcx;
    image.m_format = format;
    return image;
}

// Packs three-byte red, green, blue entries into colour words: 16, 32, 48 become 0x102030 in the
// low 24 bits. `count` must not exceed the 256 words of the local array.
bool MakePalette(CColorTable& table, const uint8_t* entries, int32_t count) {
    uint32_t colors[256];
    for (int32_t i = 0; i < count; ++i)
        colors[i] = kOpaqueBlack | uint32_t{entries[i * 3]} << 16 |
                    uint32_t{entries[i * 3 + 1]} << 8 | entries[i * 3 + 2];
    return table.SetColors(count, colors);
}

// 256 colours: the palette follows the image data, so the whole image is held until it is read.
int32_t DecodeIndexed(CRunReader& reader, const CPcxHeader& header, IImageSink* sink) {
    // Widened before multiplying, and counted in stored bytes, so padding at the line ends weighs
    // against the budget too.
    const int64_t bytes = int64_t{header.m_bytesPerLine} * header.m_height;
    if (bytes > GetPixelBudget())
        return 0;
    std::unique_ptr<uint8_t[]> image(new (std::nothrow) uint8_t[static_cast<size_t>(bytes)]);
    if (image == nullptr || !reader.Fill(image.get(), bytes))
        return 0;
    uint8_t marker = 0;
    uint8_t entries[256 * 3];
    // NextRaw ignores any run left over from the last line, so the marker must directly follow the
    // last bytes Fill consumed.
    if (!reader.NextRaw(marker) || marker != kPaletteMarker)
        return 0;
    for (uint8_t& entry : entries)
        if (!reader.NextRaw(entry))
            return 0;
    CColorTable palette(0, nullptr);
    // The sink is told of the image only after pixels and palette have been read, so a file cut
    // short leaves the sink as it was.
    if (!MakePalette(palette, entries, 256) ||
        !sink->BeginImage(MakeSinkHeader(header, kPixelIndex8)))
        return 0;
    // Each row is passed with its padding; CImageSink stops the run at the last column.
    for (int32_t y = 0; y < header.m_height; ++y)
        if (!sink->ConvertPixels(0, y, image.get() + int64_t{y} * header.m_bytesPerLine,
                                 header.m_bytesPerLine, &palette, nullptr, 0))
            return 0;
    return 1;
}

// The planar layouts: each scan line holds its planes one after another, and every row is
// rebuilt into one of the sink's formats before it goes.
int32_t DecodePlanar(CRunReader& reader, const CPcxHeader& header, IImageSink* sink) {
    const int32_t width = header.m_width;
    const int32_t stride = header.m_bytesPerLine;
    const int32_t planes = header.m_planes;
    int32_t format = 0;
    int32_t rowBytes = 0;
    CColorTable palette(0, nullptr);
    // Three layouts are taken: 8 bits in 3 or 4 planes as direct colour, 1 bit in 4 planes as
    // indexes into the header's 16 colours, and 1 bit in 1 plane as black and white. Any other is
    // refused before the sink hears of it.
    if (header.m_bitsPerPixel == 8 && (planes == 3 || planes == 4)) {
        format = planes == 3 ? kPixelRgb24 : kPixelRgba32;
        rowBytes = width * planes;
    } else if (header.m_bitsPerPixel == 1 && planes == 4) {
        format = kPixelIndex8;
        rowBytes = width;
        if (!MakePalette(palette, header.m_palette, 16))
            return 0;
    } else if (header.m_bitsPerPixel == 1 && planes == 1) {
        format = kPixelIndex1;
        rowBytes = stride;
        const uint32_t colors[2] = {kOpaqueBlack, 0xFFFFFFFFu};
        if (!palette.SetColors(2, colors))
            return 0;
    } else {
        return 0;
    }
    const size_t lineBytes = static_cast<size_t>(stride) * planes;
    std::unique_ptr<uint8_t[]> line(new (std::nothrow) uint8_t[lineBytes]);
    std::unique_ptr<uint8_t[]> row(new (std::nothrow) uint8_t[static_cast<size_t>(rowBytes)]);
    if (line == nullptr || row == nullptr || !sink->BeginImage(MakeSinkHeader(header, format)))
        return 0;
    // Direct colour leaves the table empty, and the sink then gets no palette at all.
    const CColorTable* rowPalette = palette.GetCount() > 0 ? &palette : nullptr;
    for (int32_t y = 0; y < header.m_height; ++y) {
        // Rows already converted stay in the sink when the data ends here, unlike in
        // DecodeIndexed.
        if (!reader.Fill(line.get(), static_cast<int64_t>(lineBytes)))
            return 0;
        const uint8_t* data = row.get();
        // A single 1-bit plane already has the sink's layout, so the line goes out without being
        // rebuilt.
        if (format == kPixelIndex1) {
            data = line.get();
        } else if (format == kPixelIndex8) {
            // Plane p supplies bit p of the index, leftmost pixel in the highest bit. Pixel 10 is
            // bit 5 of byte 1 in each plane; set in planes 0 and 2 only, it gives index 5.
            for (int32_t x = 0; x < width; ++x) {
                uint8_t index = 0;
                for (int32_t p = 0; p < planes; ++p)
                    index |= ((line[p * stride + x / 8] >> (7 - x % 8)) & 1) << p;
                row[x] = index;
            }
        } else {
            // Interleaves the planes and drops their padding: with 3 planes and a stride of 100,
            // row[7] (x = 2, p = 1) comes from line[102].
            for (int32_t x = 0; x < width; ++x)
                for (int32_t p = 0; p < planes; ++p)
                    row[x * planes + p] = line[p * stride + x];
        }
        if (!sink->ConvertPixels(0, y, data, rowBytes, rowPalette, nullptr, 0))
            return 0;
    }
    return 1;
}

} // namespace

// `bytes` must hold the full header. On kNotPcx `header` is left untouched; on kBadSize it is
// already filled in.
EPcxHeader ReadPcxHeader(const uint8_t* bytes, CPcxHeader& header) {
    const int32_t planes = bytes[65];
    if (bytes[0] != kManufacturer || bytes[2] != kRunLengthEncoding || planes > kMaxPlanes)
        return EPcxHeader::kNotPcx;
    header.m_bitsPerPixel = bytes[3];
    header.m_planes = planes;
    // Both corners are inclusive, so columns 0 to 639 make a width of 640. Corners in reverse
    // order can give a side below 1, which is refused below.
    header.m_width = LoadLe16(bytes + 8) - LoadLe16(bytes + 4) + 1;
    header.m_height = LoadLe16(bytes + 10) - LoadLe16(bytes + 6) + 1;
    header.m_bytesPerLine = LoadLe16(bytes + 66);
    std::memcpy(header.m_palette, bytes + 16, sizeof(header.m_palette));
    if (header.m_width < 1 || header.m_width > kMaxImageSide || header.m_height < 1 ||
        header.m_height > kMaxImageSide)
        return EPcxHeader::kBadSize;
    // A line too short for the width would have the planar layouts read past it.
    const int32_t needed = header.m_bitsPerPixel == 1 ? (header.m_width + 7) / 8 : header.m_width;
    // Ten pixels need 2 bytes at 1 bit and 10 bytes at any other depth; unsupported depths are
    // left for DecodePlanar to refuse.
    if (header.m_bytesPerLine < needed)
        return EPcxHeader::kBadSize;
    return EPcxHeader::kValid;
}

int32_t DecodePcx(IByteStream* stream, IImageSink* sink, int32_t /*acceptPartial*/,
                  int32_t* recognised) {
    uint8_t bytes[kPcxHeaderSize];
    if (!ReadExact(stream, bytes, kPcxHeaderSize))
        return 0;
    CPcxHeader header;
    const EPcxHeader check = ReadPcxHeader(bytes, header);
    // Returns with `recognised` untouched, which tells a foreign file from a PCX file that is
    // refused later.
    if (check == EPcxHeader::kNotPcx)
        return 0;
    *recognised = 1;
    if (check != EPcxHeader::kValid)
        return 0;
    CRunReader reader(stream);
    if (header.m_bitsPerPixel == 8 && header.m_planes == 1)
        return DecodeIndexed(reader, header, sink);
    return DecodePlanar(reader, header, sink);
}

} // namespace tollaven
