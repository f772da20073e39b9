#include "imaging/png_decoder.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>

#include "core/base/byte_stream.h"
#include "core/codec/crc32.h"
#include "core/codec/raw_inflate.h"
#include "imaging/color_table.h"
#include "imaging/huge_pages.h"
#include "imaging/image_decoder.h"
#include "imaging/image_header.h"
#include "imaging/image_sink.h"
#include "imaging/pixel_budget.h"
#include "imaging/pixel_format.h"
#include "imaging/stream_bytes.h"

namespace tollaven {

namespace {

constexpr uint8_t kSignature[8] = {137, 80, 78, 71, 13, 10, 26, 10};
constexpr uint32_t kMaxChunkLength = 0x10000000;
constexpr int32_t kHeaderLength = 13;
constexpr int32_t kMaxPaletteEntries = 256;

constexpr uint32_t ChunkType(const char (&name)[5]) {
    return uint32_t{static_cast<uint8_t>(name[0])} << 24 |
           uint32_t{static_cast<uint8_t>(name[1])} << 16 |
           uint32_t{static_cast<uint8_t>(name[2])} << 8 | static_cast<uint8_t>(name[3]);
}

constexpr uint32_t kChunkHeader = ChunkType("IHDR");
constexpr uint32_t kChunkData = ChunkType("IDAT");
constexpr uint32_t kChunkEnd = ChunkType("IEND");
constexpr uint32_t kChunkPalette = ChunkType("PLTE");
constexpr uint32_t kChunkTransparency = ChunkType("tRNS");

uint32_t LoadBe32(const uint8_t* bytes) {
    return uint32_t{bytes[0]} << 24 | uint32_t{bytes[1]} << 16 | uint32_t{bytes[2]} << 8 | bytes[3];
}

bool IsLetter(uint8_t byte) {
    return (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z');
}

int32_t GetPixelFormat(const CPngHeader& header) {
    const int32_t depth = header.m_bitDepth;
    switch (header.m_colorType) {
    case 0:
    case 3:
        return depth == 1   ? kPixelIndex1
               : depth == 2 ? kPixelIndex2
               : depth == 4 ? kPixelIndex4
               : depth == 8 ? kPixelIndex8
                            : kPixelGray16Big;
    case 2:
        return depth == 8 ? kPixelRgb24 : kPixelRgb48Big;
    case 4:
        return depth == 8 ? kPixelGrayAlpha8 : kPixelGrayAlpha16Big;
    default:
        return depth == 8 ? kPixelRgba32 : kPixelRgba64Big;
    }
}

// The geometry of one Adam7 pass (or of the whole image when not interlaced).
struct CPass {
    int32_t m_startX = 0;
    int32_t m_startY = 0;
    int32_t m_stepX = 1;
    int32_t m_stepY = 1;
    int32_t m_width = 0;
    int32_t m_height = 0;
    int64_t m_rowBytes = 0; // without the filter byte
    int64_t m_offset = 0;   // where its first filter byte sits in the inflated data
};

constexpr int32_t kPassCount = 7;
constexpr int32_t kPassStartX[kPassCount] = {0, 4, 0, 2, 0, 1, 0};
constexpr int32_t kPassStartY[kPassCount] = {0, 0, 4, 0, 2, 0, 1};
constexpr int32_t kPassShiftX[kPassCount] = {3, 3, 2, 2, 1, 1, 0};
constexpr int32_t kPassShiftY[kPassCount] = {3, 3, 3, 2, 2, 1, 1};

int64_t RowBytes(int64_t width, int32_t bitsPerPixel) {
    return (width * bitsPerPixel + 7) / 8;
}

uint8_t Paeth(int32_t a, int32_t b, int32_t c) {
    const int32_t pa = std::abs(b - c);
    const int32_t pb = std::abs(a - c);
    const int32_t pc = std::abs(a + b - 2 * c);
    if (pa <= pb && pa <= pc)
        return static_cast<uint8_t>(a);
    return static_cast<uint8_t>(pb <= pc ? b : c);
}

// Undoes the Sub (1), Average (3) or Paeth (4) filter of a row of whole pixels of `Bpp` bytes.
// The pixel to the left and the one above it ride along in registers: reading them back from
// the row just written would chain every byte to a store a pixel before, several times slower.
template <int32_t Bpp, uint8_t Filter>
void UnfilterPixels(uint8_t* row, const uint8_t* previous, int64_t length) {
    int32_t left[Bpp] = {};
    int32_t upperLeft[Bpp] = {};
    for (int64_t i = 0; i + Bpp <= length; i += Bpp) {
        for (int32_t c = 0; c < Bpp; ++c) {
            const int32_t above = previous[i + c];
            int32_t predictor = left[c];
            if constexpr (Filter == 3)
                predictor = (left[c] + above) >> 1;
            else if constexpr (Filter == 4)
                predictor = Paeth(left[c], above, upperLeft[c]);
            left[c] = static_cast<uint8_t>(row[i + c] + predictor);
            upperLeft[c] = above;
            row[i + c] = static_cast<uint8_t>(left[c]);
        }
    }
}

template <int32_t Bpp>
void UnfilterFromLeft(uint8_t filter, uint8_t* row, const uint8_t* previous, int64_t length) {
    if (filter == 1)
        UnfilterPixels<Bpp, 1>(row, previous, length);
    else if (filter == 3)
        UnfilterPixels<Bpp, 3>(row, previous, length);
    else
        UnfilterPixels<Bpp, 4>(row, previous, length);
}

// Undoes the filter of one row in place; `previous` is the unfiltered row above (zeros before
// the first row). Rows of whole bytes per pixel (1 to 8) are whole pixels long. False for an
// unknown filter type.
bool UnfilterRow(uint8_t filter, uint8_t* row, const uint8_t* previous, int64_t length,
                 int32_t bpp) {
    switch (filter) {
    case 0:
        return true;
    case 2:
        for (int64_t i = 0; i < length; ++i)
            row[i] = static_cast<uint8_t>(row[i] + previous[i]);
        return true;
    case 1:
    case 3:
    case 4:
        break;
    default:
        return false;
    }
    // By bytes a pixel: the depths and channel counts PNG allows give no other.
    using CUnfilter = void (*)(uint8_t, uint8_t*, const uint8_t*, int64_t);
    constexpr CUnfilter kUnfilters[9] = {nullptr,
                                         &UnfilterFromLeft<1>,
                                         &UnfilterFromLeft<2>,
                                         &UnfilterFromLeft<3>,
                                         &UnfilterFromLeft<4>,
                                         nullptr,
                                         &UnfilterFromLeft<6>,
                                         nullptr,
                                         &UnfilterFromLeft<8>};
    if (bpp < 1 || bpp > 8 || kUnfilters[bpp] == nullptr)
        return false;
    kUnfilters[bpp](filter, row, previous, length);
    return true;
}

// What the chunk loop gathered.
struct CPngImage {
    CPngHeader m_header;
    int64_t m_dataSize = 0; // the IDAT bytes read
    uint8_t m_palette[kMaxPaletteEntries * 3] = {};
    int32_t m_paletteCount = 0;
    uint8_t m_alphas[kMaxPaletteEntries] = {};
    int32_t m_alphaCount = 0;
    CColor64 m_key;
};

// Sets pixel `x` of a packed row from pixel `from` of another; `bits` below 8 packs several
// pixels in a byte, high bits first.
void CopyPixel(const uint8_t* source, int64_t from, uint8_t* target, int64_t x, int32_t bits) {
    if (bits >= 8) {
        const int32_t bytes = bits / 8;
        std::memcpy(target + x * bytes, source + from * bytes, static_cast<size_t>(bytes));
        return;
    }
    const int32_t perByte = 8 / bits;
    const uint32_t mask = (1u << bits) - 1;
    const int32_t fromShift = (perByte - 1 - static_cast<int32_t>(from % perByte)) * bits;
    const int32_t toShift = (perByte - 1 - static_cast<int32_t>(x % perByte)) * bits;
    const uint32_t sample = (source[from / perByte] >> fromShift) & mask;
    uint8_t& byte = target[x / perByte];
    byte = static_cast<uint8_t>((byte & ~(mask << toShift)) | sample << toShift);
}

class CImageDataDecoder {
public:
    // With `rowsAsDecoded` false the rows go to the sink only once the whole file has been read,
    // whatever the sink takes.
    CImageDataDecoder(CPngImage& image, IImageSink* sink, bool rowsAsDecoded)
        : m_image(image), m_sink(sink), m_rowsAsDecoded(rowsAsDecoded) {}
    ~CImageDataDecoder() { std::free(m_pixels); }
    CImageDataDecoder(const CImageDataDecoder&) = delete;
    CImageDataDecoder& operator=(const CImageDataDecoder&) = delete;

    // Inflates the next block of IDAT data (the chunk loop's), up to the image's size. The first
    // block lays out the image, which the chunks before it have described whole.
    void AddData(const uint8_t* bytes, size_t count);
    // Delivers the rows once the chunk loop has read the whole file (or, for rows delivered as
    // they were inflated, gives the result).
    int32_t Decode(int32_t acceptPartial);

private:
    // Lays out the passes and returns the bytes they take with their filter bytes.
    int64_t LayOutPasses();
    // Checks the image against the budget and sets up the inflation; false to refuse it.
    bool StartData();
    // The palette the sink reads indices (and grey below 8 bits) through, in m_palette; false
    // without memory.
    bool MakePalette();
    CImageHeader MakeImageHeader() const;
    // Unfilters the row just inflated into its slot and hands it to the sink, then points the
    // inflation at the other slot; false for an unknown filter type or a refused row.
    bool DeliverInflatedRow();
    // Unfilters the complete rows of a pass held by the inflated data; the count of them, or
    // -1 for an unknown filter type.
    int32_t UnfilterPass(CPass& pass);
    bool Deliver(const CColorTable* palette);
    // The unfiltered samples of a pass's row, past its filter byte.
    const uint8_t* GetPassRow(const CPass& pass, int64_t row) const {
        return m_pixels + pass.m_offset + row * (pass.m_rowBytes + 1) + 1;
    }

    CPngImage& m_image;
    IImageSink* m_sink;
    bool m_rowsAsDecoded;
    CPass m_passes[kPassCount];
    int32_t m_passCount = 0;
    int32_t m_bitsPerPixel = 0;
    uint8_t* m_pixels = nullptr;
    int64_t m_inflated = 0;
    int64_t m_expected = 0;
    std::optional<CRawInflater> m_inflater;
    uint8_t* m_output = nullptr; // where the next inflated byte goes
    size_t m_room = 0;
    size_t m_zlibHeaderLeft = 2; // the zlib header is skipped and its Adler-32 not checked
    bool m_started = false;
    bool m_refused = false; // over the budget, no palette, no memory or corrupt deflate data
    bool m_inflateDone = false;
    int32_t m_rowsHeld[kPassCount] = {};
    std::unique_ptr<CColorTable> m_palette;
    // A sink that takes the rows as they are inflated (a thumbnail's, of a picture that is not
    // interlaced) gets each row as soon as it is whole: the data is inflated into two row slots,
    // the row and the one above it, rather than into a buffer of the whole image.
    bool m_rowByRow = false;
    int32_t m_rowsDelivered = 0;
};

int64_t CImageDataDecoder::LayOutPasses() {
    const CPngHeader& header = m_image.m_header;
    int64_t total = 0;
    if (header.m_interlace == 0) {
        CPass& pass = m_passes[m_passCount++];
        pass.m_width = header.m_width;
        pass.m_height = header.m_height;
        pass.m_rowBytes = RowBytes(pass.m_width, m_bitsPerPixel);
        return int64_t{pass.m_height} * (pass.m_rowBytes + 1);
    }
    for (int32_t p = 0; p < kPassCount; ++p) {
        CPass& pass = m_passes[m_passCount++];
        pass.m_startX = kPassStartX[p];
        pass.m_startY = kPassStartY[p];
        pass.m_stepX = 1 << kPassShiftX[p];
        pass.m_stepY = 1 << kPassShiftY[p];
        pass.m_width = (header.m_width + pass.m_stepX - 1 - pass.m_startX) >> kPassShiftX[p];
        pass.m_height = (header.m_height + pass.m_stepY - 1 - pass.m_startY) >> kPassShiftY[p];
        if (pass.m_width <= 0 || pass.m_height <= 0) {
            pass.m_width = pass.m_height = 0;
            continue;
        }
        pass.m_rowBytes = RowBytes(pass.m_width, m_bitsPerPixel);
        pass.m_offset = total;
        total += int64_t{pass.m_height} * (pass.m_rowBytes + 1);
    }
    return total;
}

bool CImageDataDecoder::StartData() {
    const CPngHeader& header = m_image.m_header;
    if (int64_t{header.m_width} * header.m_height > GetPixelBudget())
        return false;
    if (header.m_colorType == 3 && m_image.m_paletteCount == 0)
        return false;
    m_bitsPerPixel = header.m_bitDepth * GetPngChannelCount(header.m_colorType);
    m_expected = LayOutPasses();
    m_inflater.emplace();
    if (!m_inflater->IsReady())
        return false;
    m_rowByRow = m_rowsAsDecoded && header.m_interlace == 0 && m_sink->TakesRowsAsDecoded();
    if (m_rowByRow) {
        // The chunks before the data have described the image whole: it can begin now. The
        // second slot starts as the zeros above the first row.
        const size_t stride = static_cast<size_t>(m_passes[0].m_rowBytes) + 1;
        m_pixels = static_cast<uint8_t*>(std::calloc(2, stride));
        if (m_pixels == nullptr || !MakePalette() ||
            !m_sink->BeginImageInRowOrder(MakeImageHeader()))
            return false;
        m_output = m_pixels;
        m_room = stride;
        return true;
    }
    // Every byte read later lies within what the inflater wrote, so none needs clearing.
    m_pixels = static_cast<uint8_t*>(std::malloc(static_cast<size_t>(m_expected)));
    AdviseHugePages(m_pixels, static_cast<size_t>(m_expected));
    if (m_pixels == nullptr)
        return false;
    m_output = m_pixels;
    m_room = static_cast<size_t>(m_expected);
    return true;
}

bool CImageDataDecoder::DeliverInflatedRow() {
    const CPass& pass = m_passes[0];
    const int64_t stride = pass.m_rowBytes + 1;
    uint8_t* slot = m_pixels + (m_rowsDelivered % 2) * stride;
    const uint8_t* above = m_pixels + ((m_rowsDelivered + 1) % 2) * stride + 1;
    const int32_t bpp = m_bitsPerPixel / 8 > 0 ? m_bitsPerPixel / 8 : 1;
    if (!UnfilterRow(slot[0], slot + 1, above, pass.m_rowBytes, bpp) ||
        !m_sink->ConvertPixels(0, m_rowsDelivered, slot + 1, static_cast<int32_t>(pass.m_rowBytes),
                               m_palette.get(), nullptr, 0))
        return false;
    if (++m_rowsDelivered < pass.m_height) {
        m_output = m_pixels + (m_rowsDelivered % 2) * stride;
        m_room = static_cast<size_t>(stride);
    }
    return true;
}

void CImageDataDecoder::AddData(const uint8_t* bytes, size_t count) {
    m_image.m_dataSize += static_cast<int64_t>(count);
    if (!m_started) {
        m_started = true;
        m_refused = !StartData();
    }
    const size_t skipped = std::min(m_zlibHeaderLeft, count);
    m_zlibHeaderLeft -= skipped;
    bytes += skipped;
    count -= skipped;
    // Deflate data beyond the expected size is never inflated, so a few bytes cannot expand to
    // gigabytes.
    while (!m_refused && !m_inflateDone && count > 0 && m_room > 0) {
        const size_t roomBefore = m_room, countBefore = count;
        const EInflateStatus status = m_inflater->Inflate(bytes, count, m_output, m_room);
        if (status == EInflateStatus::kError)
            m_refused = true;
        else if (status == EInflateStatus::kStreamEnd ||
                 (m_room == roomBefore && count == countBefore))
            m_inflateDone = true;
        if (m_rowByRow && !m_refused && m_room == 0 && !DeliverInflatedRow())
            m_refused = true;
    }
}

int32_t CImageDataDecoder::UnfilterPass(CPass& pass) {
    if (pass.m_height == 0)
        return 0;
    const int32_t bpp = m_bitsPerPixel / 8 > 0 ? m_bitsPerPixel / 8 : 1;
    const int64_t stride = pass.m_rowBytes + 1;
    const int64_t available = m_inflated - pass.m_offset;
    const int64_t complete = available > 0 ? available / stride : 0;
    const auto rows = static_cast<int32_t>(complete < pass.m_height ? complete : pass.m_height);
    // Each row is unfiltered where it was inflated, behind its filter byte: the row above is
    // one stride back.
    uint8_t* base = m_pixels + pass.m_offset;
    std::unique_ptr<uint8_t[]> zeros(new (std::nothrow) uint8_t[pass.m_rowBytes]());
    if (zeros == nullptr)
        return -1;
    for (int32_t y = 0; y < rows; ++y) {
        uint8_t* target = base + y * stride + 1;
        const uint8_t* previous = y > 0 ? target - stride : zeros.get();
        if (!UnfilterRow(target[-1], target, previous, pass.m_rowBytes, bpp))
            return -1;
    }
    return rows;
}

bool CImageDataDecoder::Deliver(const CColorTable* palette) {
    const CPngHeader& header = m_image.m_header;
    if (header.m_interlace == 0) {
        const CPass& pass = m_passes[0];
        for (int32_t y = 0; y < m_rowsHeld[0]; ++y)
            if (!m_sink->ConvertPixels(0, y, GetPassRow(pass, y),
                                       static_cast<int32_t>(pass.m_rowBytes), palette, nullptr, 0))
                return false;
        return true;
    }
    const int64_t rowBytes = RowBytes(header.m_width, m_bitsPerPixel);
    std::unique_ptr<uint8_t[]> row(new (std::nothrow) uint8_t[rowBytes]);
    if (row == nullptr)
        return false;
    for (int32_t y = 0; y < header.m_height; ++y) {
        std::memset(row.get(), 0, static_cast<size_t>(rowBytes));
        for (int32_t p = 0; p < kPassCount; ++p) {
            const CPass& pass = m_passes[p];
            if (pass.m_height == 0 || y < pass.m_startY || (y - pass.m_startY) % pass.m_stepY != 0)
                continue;
            const int32_t passRow = (y - pass.m_startY) / pass.m_stepY;
            if (passRow >= m_rowsHeld[p])
                continue;
            const uint8_t* source = GetPassRow(pass, passRow);
            for (int32_t i = 0; i < pass.m_width; ++i)
                CopyPixel(source, i, row.get(), pass.m_startX + int64_t{i} * pass.m_stepX,
                          m_bitsPerPixel);
        }
        if (!m_sink->ConvertPixels(0, y, row.get(), static_cast<int32_t>(rowBytes), palette,
                                   nullptr, 0))
            return false;
    }
    return true;
}

bool CImageDataDecoder::MakePalette() {
    const CPngHeader& header = m_image.m_header;
    if (header.m_colorType == 0 && header.m_bitDepth < 8) {
        // The sink widens a 4-bit grey by 16, which leaves white at 240: a ramp of the PNG
        // levels (sample × 255 / maximum) keeps every depth's white white.
        const int32_t levels = 1 << header.m_bitDepth;
        uint32_t colors[16];
        for (int32_t i = 0; i < levels; ++i)
            colors[i] = 0xFF000000u | static_cast<uint32_t>(i * 255 / (levels - 1)) * 0x010101u;
        m_palette.reset(new (std::nothrow) CColorTable(0, nullptr));
        return m_palette != nullptr && m_palette->SetColors(levels, colors);
    }
    if (header.m_colorType == 3) {
        uint32_t colors[kMaxPaletteEntries];
        for (int32_t i = 0; i < m_image.m_paletteCount; ++i) {
            const uint8_t* entry = m_image.m_palette + i * 3;
            const uint32_t alpha = i < m_image.m_alphaCount ? m_image.m_alphas[i] : 255;
            colors[i] = alpha << 24 | uint32_t{entry[0]} << 16 | uint32_t{entry[1]} << 8 | entry[2];
        }
        m_palette.reset(new (std::nothrow) CColorTable(0, nullptr));
        return m_palette != nullptr && m_palette->SetColors(m_image.m_paletteCount, colors);
    }
    return true;
}

CImageHeader CImageDataDecoder::MakeImageHeader() const {
    const CPngHeader& header = m_image.m_header;
    CImageHeader imageHeader;
    imageHeader.m_geometry.m_width = header.m_width;
    imageHeader.m_geometry.m_height = header.m_height;
    imageHeader.m_type = kImagePng;
    imageHeader.m_format = GetPixelFormat(header);
    if (header.m_colorType == 0 || header.m_colorType == 2)
        imageHeader.m_transparentKey = m_image.m_key;
    return imageHeader;
}

int32_t CImageDataDecoder::Decode(int32_t acceptPartial) {
    if (!m_started || m_refused)
        return 0;
    if (m_rowByRow) {
        const bool whole = m_rowsDelivered == m_passes[0].m_height;
        return whole ? 1 : acceptPartial;
    }
    m_inflated = m_expected - static_cast<int64_t>(m_room);
    for (int32_t p = 0; p < m_passCount; ++p) {
        m_rowsHeld[p] = UnfilterPass(m_passes[p]);
        if (m_rowsHeld[p] < 0)
            return 0;
    }
    const bool whole = m_inflated == m_expected;
    if (!whole && acceptPartial == 0)
        return 0;
    // A refused image or row is not shown, so the decode has failed.
    if (!MakePalette() || !m_sink->BeginImageInRowOrder(MakeImageHeader()) ||
        !Deliver(m_palette.get()))
        return 0;
    return whole ? 1 : acceptPartial;
}

// Reads a chunk's data in blocks, folding each into the CRC. The first `keepLength` bytes go to
// `keep`; with `data` every block goes to its inflater as it arrives. False on a short read.
bool ReadChunkData(IByteStream* stream, uint32_t length, uint32_t& crc, uint8_t* keep,
                   uint32_t keepLength, CImageDataDecoder* data) {
    uint8_t block[kInflateBlockSize];
    uint32_t done = 0;
    while (done < length) {
        const auto count =
            static_cast<int32_t>(length - done < sizeof(block) ? length - done : sizeof(block));
        if (!ReadExact(stream, block, count))
            return false;
        crc = UpdateCrc32(block, count, crc);
        if (done < keepLength) {
            const uint32_t take =
                keepLength - done < static_cast<uint32_t>(count) ? keepLength - done : count;
            std::memcpy(keep + done, block, take);
        }
        if (data != nullptr)
            data->AddData(block, static_cast<size_t>(count));
        done += static_cast<uint32_t>(count);
    }
    return true;
}

enum class EChunkLoop { kEnd, kFail };

EChunkLoop ReadChunks(IByteStream* stream, CPngImage& image, CImageDataDecoder& data) {
    bool haveHeader = false;
    bool inData = false;   // the last chunk was IDAT
    bool dataDone = false; // an IDAT run has ended
    for (;;) {
        uint8_t head[8];
        if (!ReadExact(stream, head, 8))
            return EChunkLoop::kFail;
        const uint32_t length = LoadBe32(head);
        const uint32_t type = LoadBe32(head + 4);
        if (length >= kMaxChunkLength || !IsLetter(head[4]) || !IsLetter(head[5]) ||
            !IsLetter(head[6]) || !IsLetter(head[7]))
            return EChunkLoop::kFail;
        if (haveHeader == (type == kChunkHeader))
            return EChunkLoop::kFail;
        const bool isData = type == kChunkData;
        if (isData && dataDone)
            return EChunkLoop::kFail;
        if (!isData && inData)
            dataDone = true;
        inData = isData;

        // Only IHDR, PLTE and tRNS keep bytes, and no more than their largest valid length.
        uint8_t kept[kMaxPaletteEntries * 3];
        uint32_t keepLength = 0;
        if (type == kChunkHeader) {
            if (length != kHeaderLength)
                return EChunkLoop::kFail;
            keepLength = length;
        } else if (type == kChunkPalette) {
            if (inData || dataDone || length == 0 || length % 3 != 0 ||
                length > sizeof(image.m_palette))
                return EChunkLoop::kFail;
            keepLength = length;
        } else if (type == kChunkTransparency) {
            keepLength = length < kMaxPaletteEntries ? length : kMaxPaletteEntries;
        }
        uint32_t crc = UpdateCrc32(head + 4, 4, 0xFFFFFFFFu);
        uint8_t stored[4];
        if (!ReadChunkData(stream, length, crc, kept, keepLength, isData ? &data : nullptr) ||
            !ReadExact(stream, stored, 4) || LoadBe32(stored) != ~crc)
            return EChunkLoop::kFail;

        if (type == kChunkHeader) {
            if (!ParsePngHeader(kept, image.m_header))
                return EChunkLoop::kFail;
            haveHeader = true;
        } else if (type == kChunkPalette) {
            std::memcpy(image.m_palette, kept, length);
            image.m_paletteCount = static_cast<int32_t>(length / 3);
        } else if (type == kChunkTransparency) {
            const int32_t colorType = image.m_header.m_colorType;
            if (colorType == 3) {
                image.m_alphaCount = static_cast<int32_t>(keepLength);
                std::memcpy(image.m_alphas, kept, keepLength);
            } else if (colorType == 0 && length >= 2) {
                image.m_key.m_flag = 1;
                image.m_key.m_channels[0] = static_cast<uint16_t>(kept[0] << 8 | kept[1]);
            } else if (colorType == 2 && length >= 6) {
                // Kept for the record only: the conversion makes no RGB sample transparent.
                image.m_key.m_flag = 2;
                for (int32_t c = 0; c < 3; ++c)
                    image.m_key.m_channels[c] =
                        static_cast<uint16_t>(kept[2 * c] << 8 | kept[2 * c + 1]);
            }
        } else if (type == kChunkEnd) {
            return EChunkLoop::kEnd;
        }
    }
}

int32_t DecodePngFile(IByteStream* stream, IImageSink* sink, int32_t acceptPartial,
                      int32_t* recognised, bool rowsAsDecoded) {
    uint8_t signature[sizeof(kSignature)];
    if (!ReadExact(stream, signature, sizeof(signature)) || !CheckPngSignature(signature))
        return 0;
    *recognised = 1;
    std::unique_ptr<CPngImage> image(new (std::nothrow) CPngImage);
    if (image == nullptr)
        return 0;
    CImageDataDecoder data(*image, sink, rowsAsDecoded);
    if (ReadChunks(stream, *image, data) != EChunkLoop::kEnd || image->m_dataSize == 0)
        return 0;
    return data.Decode(acceptPartial);
}

} // namespace

bool CheckPngSignature(const uint8_t* bytes) {
    return std::memcmp(bytes, kSignature, sizeof(kSignature)) == 0;
}

int32_t GetPngChannelCount(int32_t colorType) {
    switch (colorType) {
    case 0:
    case 3:
        return 1;
    case 2:
        return 3;
    case 4:
        return 2;
    case 6:
        return 4;
    default:
        return 0;
    }
}

bool ParsePngHeader(const uint8_t* data, CPngHeader& header) {
    const uint32_t width = LoadBe32(data);
    const uint32_t height = LoadBe32(data + 4);
    const int32_t depth = data[8];
    const int32_t colorType = data[9];
    bool depthValid = false;
    switch (colorType) {
    case 0:
        depthValid = depth == 1 || depth == 2 || depth == 4 || depth == 8 || depth == 16;
        break;
    case 3:
        depthValid = depth == 1 || depth == 2 || depth == 4 || depth == 8;
        break;
    case 2:
    case 4:
    case 6:
        depthValid = depth == 8 || depth == 16;
        break;
    default:
        break;
    }
    if (!depthValid || data[10] != 0 || data[11] != 0 || data[12] > 1 || width < 1 ||
        width > kMaxImageSide || height < 1 || height > kMaxImageSide)
        return false;
    header.m_width = static_cast<int32_t>(width);
    header.m_height = static_cast<int32_t>(height);
    header.m_bitDepth = depth;
    header.m_colorType = colorType;
    header.m_interlace = data[12];
    return true;
}

int32_t DecodePng(IByteStream* stream, IImageSink* sink, int32_t acceptPartial,
                  int32_t* recognised) {
    return DecodePngFile(stream, sink, acceptPartial, recognised, true);
}

int32_t DecodePngReadWhole(IByteStream* stream, IImageSink* sink, int32_t acceptPartial,
                           int32_t* recognised) {
    return DecodePngFile(stream, sink, acceptPartial, recognised, false);
}

} // namespace tollaven
