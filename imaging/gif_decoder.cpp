/*
 * Decodes a GIF stream block by block into an image sink. DecodeGif reads the signature, screen
 * and global palette, then loops over the introducers: ReadExtension leaves timing, transparency
 * and disposal in members, and DecodeImage combines them with its descriptor into the header for
 * the sink. DecodeLzw expands an image's pixels into m_indices before the sink hears of it, and
 * only then are rows delivered. When either step stops the loop, m_result holds the value to
 * return. A nonzero acceptPartial lets a cut image through and becomes its result.
 */
#include "imaging/gif_decoder.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "core/base/byte_stream.h"
#include "imaging/color_table.h"
#include "imaging/image_decoder.h"
#include "imaging/image_sink.h"
#include "imaging/pixel_budget.h"
#include "imaging/pixel_format.h"
#include "imaging/stream_bytes.h"

namespace tollaven {

namespace {

constexpr uint8_t kExtensionIntroducer = 0x21;
constexpr uint8_t kImageIntroducer = 0x2C;
constexpr uint8_t kTrailer = 0x3B;
constexpr uint8_t kGraphicControlLabel = 0xF9;
constexpr int32_t kMaxCodes = 4096; // 12-bit codes
constexpr int32_t kMaxCodeBits = 12;
// The index buffer's first size; it grows with what the data decodes to.
constexpr int64_t kFirstIndexBlock = int64_t{1} << 16;

// Reads a colour table of 2^(sizeCode + 1) red, green, blue entries.
bool ReadColorTable(IByteStream* stream, int32_t sizeCode, CColorTable& table) {
    // The mask bounds the count: size code 0 gives 2 entries and 7 gives 256, which both local
    // arrays can hold.
    const int32_t count = 2 << (sizeCode & 7);
    uint8_t entries[256 * 3];
    if (!ReadExact(stream, entries, count * 3))
        return false;
    uint32_t colors[256];
    for (int32_t i = 0; i < count; ++i)
        colors[i] = kOpaqueBlack | uint32_t{entries[i * 3]} << 16 |
                    uint32_t{entries[i * 3 + 1]} << 8 | entries[i * 3 + 2];
    return table.SetColors(count, colors);
}

// Returns 0 for a side out of range. DecodeGif stores that 0 as the screen side and goes on, while
// DecodeImage stops on it.
int32_t ValidSide(int32_t side) {
    return side >= 1 && side <= kMaxImageSide ? side : 0;
}

// Reads and drops sub-blocks up to the zero-length one.
bool SkipSubBlocks(IByteStream* stream) {
    // The length is one byte, so a sub-block has at most 255 bytes and fits.
    uint8_t block[256];
    for (;;) {
        if (!ReadExact(stream, block, 1))
            return false;
        if (block[0] == 0)
            return true;
        if (!ReadExact(stream, block, block[0]))
            return false;
    }
}

// Rows in the order an interlaced image stores them: every 8th from 0, every 8th from 4,
// every 4th from 2, every 2nd from 1.
template <typename Deliver>
bool ForEachInterlacedRow(int32_t height, Deliver deliver) {
    static constexpr int32_t kStarts[4] = {0, 4, 2, 1};
    static constexpr int32_t kSteps[4] = {8, 8, 4, 2};
    int32_t stored = 0;
    // With a height of 10 the stored rows 0 to 9 land on 0, 8, 4, 2, 6, 1, 3, 5, 7, 9. A short
    // image simply skips the passes that start below its last row.
    for (int32_t pass = 0; pass < 4; ++pass)
        for (int32_t y = kStarts[pass]; y < height; y += kSteps[pass])
            if (!deliver(stored++, y))
                return false;
    return true;
}

} // namespace

// The LZW tables, allocated once per file.
struct CGifDecoder::CWorkArea {
    uint8_t m_block[256];
    // One byte more than there are codes: the chain walk stops at kMaxCodes entries, and the
    // string's first byte is still pushed after it.
    uint8_t m_stack[kMaxCodes + 1];
    uint8_t m_suffix[kMaxCodes + 1];
    uint16_t m_prefix[kMaxCodes + 1];
};

CGifDecoder::CGifDecoder() = default;

CGifDecoder::~CGifDecoder() {
    std::free(m_indices);
}

// Callers never ask for more than count, so the capped size still covers the need. For 100,000
// pixels the first block is 65,536 bytes and the next is 100,000, not 131,072. The buffer is kept
// for later images.
bool CGifDecoder::EnsureIndexRoom(int64_t needed, int64_t count) {
    if (needed <= m_indexCapacity)
        return true;
    // Doubling keeps the copies few; the image's own count is the most it can need.
    const int64_t capacity =
        std::min(count, std::max({needed, 2 * m_indexCapacity, kFirstIndexBlock}));
    auto* grown = static_cast<uint8_t*>(std::realloc(m_indices, static_cast<size_t>(capacity)));
    // A failed realloc leaves the old block valid and still owned by m_indices, so the destructor
    // frees it.
    if (grown == nullptr)
        return false;
    m_indices = grown;
    m_indexCapacity = capacity;
    return true;
}

bool CGifDecoder::DecodeLzw(IByteStream* stream, int32_t minCodeSize, int64_t count) {
    CWorkArea& work = *m_work;
    // Codes below clearCode are literal pixels. With a minimum size of 2 these are 0 to 3, then 4
    // clears, 5 ends, 6 is the first free entry, and reading starts at 3 bits.
    const int32_t clearCode = 1 << minCodeSize;
    const int32_t endCode = clearCode + 1;
    int32_t codeBits = minCodeSize + 1;
    int32_t nextCode = endCode + 1;
    int32_t oldCode = -1;
    uint8_t firstChar = 0;
    uint32_t bits = 0;
    int32_t bitCount = 0;
    int32_t blockLength = 0;
    int32_t blockPosition = 0;
    bool dataEnded = false;
    int64_t written = 0;
    m_indexCount = 0;

    // The next byte of the sub-block stream; false when the data ends.
    const auto nextByte = [&](uint8_t& value) {
        if (blockPosition == blockLength) {
            uint8_t length = 0;
            if (dataEnded || !ReadExact(stream, &length, 1) || length == 0) {
                dataEnded = true;
                return false;
            }
            // A cut block still gives the pixels it holds.
            blockLength = ReadUpTo(stream, work.m_block, length);
            // Remembers the cut, so that once these bytes are used no further length byte is read.
            dataEnded = blockLength < length;
            if (blockLength == 0)
                return false;
            blockPosition = 0;
        }
        value = work.m_block[blockPosition++];
        return true;
    };

    while (written < count) {
        // Codes are packed from the lowest bit up and may span bytes and sub-blocks. At most 11
        // bits are waiting when a byte is added, so 19 is the most the 32-bit store holds.
        while (bitCount < codeBits) {
            uint8_t value = 0;
            if (!nextByte(value))
                return false;
            bits |= uint32_t{value} << bitCount;
            bitCount += 8;
        }
        int32_t code = static_cast<int32_t>(bits & ((1u << codeBits) - 1));
        bits >>= codeBits;
        bitCount -= codeBits;

        if (code == clearCode) {
            codeBits = minCodeSize + 1;
            nextCode = endCode + 1;
            oldCode = -1;
            continue;
        }
        // The end code is only valid once every pixel is there.
        if (code == endCode)
            return false;
        // The first code after a clear has no previous string to extend, so it must be a literal
        // and adds no table entry.
        if (oldCode < 0) {
            if (code > clearCode)
                return false;
            firstChar = static_cast<uint8_t>(code);
            oldCode = code;
            if (!EnsureIndexRoom(written + 1, count))
                return false;
            m_indices[written++] = firstChar;
            m_indexCount = written;
            continue;
        }
        const int32_t inCode = code;
        int32_t depth = 0;
        // Only the very next entry may be used before it exists. After a clear with minimum size
        // 2, codes 1 and 6 decode to 1, then 1 1, and entry 6 becomes that pair.
        if (code >= nextCode) {
            if (code > nextCode || nextCode >= kMaxCodes)
                return false;
            // A code not yet in the table: the previous string and its own first byte.
            work.m_stack[depth++] = firstChar;
            code = oldCode;
        }
        // Follows the prefixes back to a literal, which pushes the string last byte first. An
        // entry's prefix is always a lower code, so the walk ends.
        while (code > endCode) {
            if (depth >= kMaxCodes)
                return false;
            work.m_stack[depth++] = work.m_suffix[code];
            code = work.m_prefix[code];
        }
        firstChar = static_cast<uint8_t>(code);
        work.m_stack[depth++] = firstChar;
        // A full table stops growing until a clear code comes (a deferred clear).
        if (nextCode < kMaxCodes) {
            work.m_prefix[nextCode] = static_cast<uint16_t>(oldCode);
            work.m_suffix[nextCode] = firstChar;
            ++nextCode;
            // Codes widen as soon as the next entry would not fit. From 3 bits with 6 as the first
            // free entry, adding 6 and 7 makes nextCode 8, and the next code is read with 4 bits.
            if (nextCode == 1 << codeBits && codeBits < kMaxCodeBits)
                ++codeBits;
        }
        oldCode = inCode;
        // Pixels beyond the image's count are dropped.
        if (!EnsureIndexRoom(std::min(written + depth, count), count))
            return false;
        // Popping restores the pixel order.
        while (depth > 0 && written < count)
            m_indices[written++] = work.m_stack[--depth];
        m_indexCount = written;
    }
    // The current sub-block was read whole, so the stream stands at a length byte; skipping to the
    // terminator puts it at the next introducer.
    return dataEnded || SkipSubBlocks(stream);
}

bool CGifDecoder::ReadExtension(IByteStream* stream, int32_t acceptPartial) {
    uint8_t label = 0;
    if (!ReadExact(stream, &label, 1)) {
        // A missing label gives 0 even when partial files are accepted, unlike a cut in the
        // sub-blocks below.
        m_result = 0;
        return false;
    }
    // Room for the length byte and the 255 bytes it can announce.
    uint8_t block[256];
    for (bool first = true;; first = false) {
        if (!ReadExact(stream, block, 1) || !ReadExact(stream, block + 1, block[0])) {
            m_result = acceptPartial;
            return false;
        }
        const uint8_t length = block[0];
        if (length == 0)
            return true;
        // Only the first sub-block of a graphic control extension is interpreted; the others are
        // read just to move the stream on.
        if (first && label == kGraphicControlLabel && length == 4) {
            const uint8_t flags = block[1];
            // The file counts hundredths of a second, so a stored 5 becomes 50 milliseconds.
            m_displayMilliseconds = LoadLe16(block + 2) * 10;
            m_transparentIndex = (flags & 1) != 0 ? block[4] : -1;
            // Takes bits 2 and 3. Flags of 9 give disposal 2, and their lowest bit makes block[4]
            // the transparent index.
            m_disposal = flags / 4 % 4;
        }
    }
}

CGifDecoder::EImageResult CGifDecoder::DecodeImage(IByteStream* stream, IImageSink* sink,
                                                   int32_t acceptPartial,
                                                   const CColorTable& globalColors) {
    uint8_t descriptor[9];
    CColorTable localColors(0, nullptr);
    uint8_t minCodeSize = 0;
    if (!ReadExact(stream, descriptor, 9)) {
        m_result = acceptPartial;
        return EImageResult::kStop;
    }
    const int32_t left = LoadLe16(descriptor), top = LoadLe16(descriptor + 2);
    const int32_t width = LoadLe16(descriptor + 4), height = LoadLe16(descriptor + 6);
    const uint8_t flags = descriptor[8];
    const bool hasLocal = (flags & 0x80) != 0;
    const int64_t count = int64_t{width} * height;
    // The order of these tests is the order in the stream: the local palette, when present, comes
    // before the code size byte.
    if (ValidSide(width) == 0 || ValidSide(height) == 0 ||
        (hasLocal && !ReadColorTable(stream, flags & 7, localColors)) ||
        !ReadExact(stream, &minCodeSize, 1) || minCodeSize < 1 || minCodeSize >= kMaxCodeBits) {
        m_result = acceptPartial;
        return EImageResult::kStop;
    }
    // An image the pixel budget cannot hold is refused before its indices take memory.
    if (count > GetPixelBudget()) {
        // Returns 1, as for a finished file, so the images already delivered still count as a
        // success.
        m_result = 1;
        return EImageResult::kStop;
    }
    ++m_images;
    const bool whole = DecodeLzw(stream, minCodeSize, count);
    // Checked before BeginImage, so a sink that must not get partial images never sees this one.
    if (!whole && acceptPartial == 0) {
        m_result = 0;
        return EImageResult::kStop;
    }

    CImageHeader header;
    header.m_geometry = {width, height, left, top, m_screen.m_width, m_screen.m_height};
    header.m_type = kImageGif;
    header.m_format = kPixelIndex8;
    if (m_transparentIndex >= 0) {
        header.m_transparentKey.m_flag = 1;
        header.m_transparentKey.m_channels[0] = static_cast<uint16_t>(m_transparentIndex);
    }
    header.m_disposal = m_disposal == 2   ? kDisposeBackground
                        : m_disposal == 3 ? kDisposePrevious
                                          : kDisposeLeave;
    // A delay of 0 becomes one second.
    header.m_displayMilliseconds = m_displayMilliseconds > 0 ? m_displayMilliseconds : 1000;
    if (!sink->BeginImage(header)) {
        m_result = 1;
        return EImageResult::kStop;
    }
    const CColorTable* palette = hasLocal ? &localColors : &globalColors;
    // With neither a local nor a global palette the sink receives null rather than an empty table.
    if (palette->GetCount() == 0)
        palette = nullptr;
    // Only the rows the data reached are delivered (the last of them perhaps in part): the
    // rest keep the sink's fill, and a few bytes that declare a huge image cost no more than
    // the pixels they hold.
    const auto deliver = [&](int32_t stored, int32_t y) {
        // The offset follows the stored order, not the row on screen. With a width of 100 and 250
        // indices, stored rows 0 and 1 are full, row 2 gets 50 pixels and row 3 is skipped.
        const int64_t first = int64_t{stored} * width;
        if (first >= m_indexCount)
            return true;
        const auto filled = static_cast<int32_t>(std::min<int64_t>(width, m_indexCount - first));
        return sink->ConvertPixels(0, y, m_indices + first, filled, palette, nullptr, 0);
    };
    bool delivered = true;
    if ((flags & 0x40) != 0) {
        delivered = ForEachInterlacedRow(height, deliver);
    } else {
        for (int32_t y = 0; delivered && y < height; ++y)
            delivered = deliver(y, y);
    }
    if (!delivered) {
        m_result = 1;
        return EImageResult::kStop;
    }
    // The partial image has reached the sink by now, but the stream position can no longer be
    // relied on, so no further block is read.
    if (!whole) {
        m_result = acceptPartial;
        return EImageResult::kStop;
    }
    return EImageResult::kDone;
}

int32_t CGifDecoder::DecodeGif(IByteStream* stream, IImageSink* sink, int32_t acceptPartial,
                               int32_t* recognised) {
    uint8_t signature[6];
    if (!ReadExact(stream, signature, 6) || std::memcmp(signature, "GIF", 3) != 0)
        return 0;
    *recognised = 1;
    uint8_t screen[7];
    if (!ReadExact(stream, screen, 7))
        return 0;
    m_screen.m_width = ValidSide(LoadLe16(screen));
    m_screen.m_height = ValidSide(LoadLe16(screen + 2));
    m_screen.m_flags = screen[4];
    CColorTable globalColors(0, nullptr);
    if ((m_screen.m_flags & 0x80) != 0 &&
        !ReadColorTable(stream, m_screen.m_flags & 7, globalColors))
        return 0;
    // DecodeLzw uses these tables without a check, so they must exist before the first image.
    m_work.reset(new (std::nothrow) CWorkArea);
    if (m_work == nullptr)
        return 0;

    for (;;) {
        uint8_t introducer = 0;
        // The end of the stream is turned into an unknown introducer, so both take the default
        // case.
        if (!ReadExact(stream, &introducer, 1))
            introducer = 0;
        switch (introducer) {
        case kTrailer:
            return 1;
        case kExtensionIntroducer:
            if (!ReadExtension(stream, acceptPartial))
                return m_result;
            break;
        case kImageIntroducer:
            if (DecodeImage(stream, sink, acceptPartial, globalColors) == EImageResult::kStop)
                return m_result;
            break;
        default:
            // A file without its trailer counts only if partial results are accepted and at least
            // one image was decoded.
            return m_images > 0 && acceptPartial != 0 ? acceptPartial : 0;
        }
    }
}

} // namespace tollaven
