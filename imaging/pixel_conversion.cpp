/*
 * Converts a run of samples to 32-bit pixels through a table with one entry per format and four
 * converters per entry: store or blend, each with or without a mask. ConvertPixelRun checks the
 * format and the count, then picks the converter and calls it once for the whole run. ConvertRun
 * is the general loop: it asks a reader type to decode pixel i, and where the reader returns false
 * the target pixel stays as it was. Two plain-store loops, CopyRun and StoreRgb24Run, stand in for
 * it where the layout allows. No state is kept between runs.
 */
#include "imaging/pixel_conversion.h"

#include <array>
#include <bit>
#include <cstring>

#include "imaging/pixel_format.h"
#include "imaging/rgba_color.h"

namespace tollaven {
namespace {

// The multiplication repeats the level in all three colour bytes: 0x80 becomes 0x808080. A level
// above 255 would carry into the neighbouring channel, so callers scale down first.
constexpr uint32_t Grey(uint32_t level) {
    return kOpaqueBlack | level * 0x010101u;
}

constexpr uint32_t WithAlpha(uint32_t color, uint32_t alpha) {
    return (color & 0x00FFFFFFu) | alpha << 24;
}

constexpr uint32_t Pixel(uint32_t red, uint32_t green, uint32_t blue, uint32_t alpha) {
    return alpha << 24 | red << 16 | green << 8 | blue;
}

template <bool kBigEndian>
uint32_t Read16(const uint8_t* p) {
    // Built from single bytes, so neither alignment nor the host's byte order matters: bytes 0x12,
    // 0x34 give 0x1234 when big and 0x3412 when little.
    return kBigEndian ? uint32_t{p[0]} << 8 | p[1] : uint32_t{p[1]} << 8 | p[0];
}

// An index or grey sample: skipped when it is the key, else the palette entry or the grey.
bool LookUp(const CPixelRun& run, uint32_t sample, uint32_t level, uint32_t& color) {
    // The key meets the raw sample, before any palette or grey scaling: a 4-bit sample 5 matches
    // key 5, not 80. Samples have at most 16 bits, so a key of -1 matches none.
    if (static_cast<int32_t>(sample) == run.m_key)
        return false;
    if (!run.m_hasPalette)
        color = Grey(level);
    else if (sample < static_cast<uint32_t>(run.m_paletteCount))
        color = run.m_palette[sample];
    else
        color = kOpaqueBlack;
    return true;
}

// Formats 0-3: the leftmost pixel sits in the highest bits of its byte.
template <int kBits>
struct CIndexReader {
    static constexpr int kPerByte = 8 / kBits;
    // Widens a grey sample to 8 bits. One bit (1 × 255) and two bits (3 × 85) reach 255, but four
    // bits stop at 15 × 16 = 240, which is why the PNG decoder supplies a ramp as palette.
    static constexpr uint32_t kLevelScale = kBits == 8   ? 1
                                            : kBits == 4 ? 16
                                            : kBits == 2 ? 85
                                                         : 255;

    const CPixelRun& m_run;
    bool Read(int32_t i, uint32_t& color) const {
        const uint32_t byte = m_run.m_data[i / kPerByte];
        // For 2-bit samples, pixel 5 is the second in byte 1: the shift is (4 - 1 - 1) * 2 = 4,
        // which selects bits 5 and 4.
        const int shift = (kPerByte - 1 - i % kPerByte) * kBits;
        const uint32_t sample = (byte >> shift) & ((1u << kBits) - 1);
        return LookUp(m_run, sample, sample * kLevelScale, color);
    }
};

// Formats 4 and 5: the whole 16-bit sample meets the key (a 16-bit grey image's transparent
// level is 16 bits wide); the grey is its high byte.
template <bool kBigEndian>
struct CGrey16Reader {
    const CPixelRun& m_run;
    bool Read(int32_t i, uint32_t& color) const {
        const uint32_t sample = Read16<kBigEndian>(m_run.m_data + 2 * i);
        return LookUp(m_run, sample, sample >> 8, color);
    }
};

struct CGreyAlpha8Reader {
    const CPixelRun& m_run;
    bool Read(int32_t i, uint32_t& color) const {
        const uint8_t* p = m_run.m_data + 2 * i;
        if (!LookUp(m_run, p[0], p[0], color))
            return false;
        // The stored alpha replaces the alpha of the palette entry or grey; the two are not
        // multiplied.
        color = WithAlpha(color, p[1]);
        return true;
    }
};

template <bool kBigEndian>
struct CGreyAlpha16Reader {
    const CPixelRun& m_run;
    bool Read(int32_t i, uint32_t& color) const {
        const uint8_t* p = m_run.m_data + 4 * i;
        const uint32_t sample = Read16<kBigEndian>(p);
        if (!LookUp(m_run, sample, sample >> 8, color))
            return false;
        color = WithAlpha(color, Read16<kBigEndian>(p + 2) >> 8);
        return true;
    }
};

// Formats 9-20: three or four channels of one byte (kStep 1) or of two bytes of which the
// byte at kHigh is taken.
template <int kStep, int kHigh, bool kRedFirst, bool kAlpha>
struct CChannelReader {
    static constexpr int kBytes = (kAlpha ? 4 : 3) * kStep;

    const CPixelRun& m_run;
    bool Read(int32_t i, uint32_t& color) const {
        // Adding kHigh once here lets every channel offset stay a multiple of kStep. For
        // little-endian 16-bit RGB, pixel 1 starts at 1 * 6 + 1 = 7 and its channels are read at
        // bytes 7, 9 and 11.
        const uint8_t* p = m_run.m_data + static_cast<size_t>(i) * kBytes + kHigh;
        const uint32_t first = p[0];
        const uint32_t last = p[2 * kStep];
        // Without alpha the fourth channel must not be read: for the last pixel it would lie past
        // the run's data.
        const uint32_t alpha = kAlpha ? p[3 * kStep] : 255;
        color =
            kRedFirst ? Pixel(first, p[kStep], last, alpha) : Pixel(last, p[kStep], first, alpha);
        return true;
    }
};

// Formats 21-24: three 5-bit fields, each widened alone.
template <bool kBigEndian, bool kRedLow>
struct CPacked16Reader {
    const CPixelRun& m_run;
    bool Read(int32_t i, uint32_t& color) const {
        const uint32_t v = Read16<kBigEndian>(m_run.m_data + 2 * i);
        // The shift leaves the low three bits zero, so a full field of 31 becomes 248, not 255.
        // Bit 15 of the sample is ignored.
        const uint32_t low = (v & 31) << 3;
        const uint32_t middle = ((v >> 5) & 31) << 3;
        const uint32_t high = ((v >> 10) & 31) << 3;
        color = kRedLow ? Pixel(low, middle, high, 255) : Pixel(high, middle, low, 255);
        return true;
    }
};

bool IsMasked(const CPixelRun& run, int32_t column) {
    const int32_t byte = column / 8;
    // The length test must come first, since it keeps columns past the mask from reading beyond
    // its bytes. Column 10 is tested in byte 1, bit 5.
    return byte < run.m_maskBytes && (run.m_mask[byte] >> (7 - column % 8) & 1) != 0;
}

template <typename TReader, bool kMask, bool kBlend>
void ConvertRun(const CPixelRun& run) {
    const TReader reader{run};
    uint32_t* target = run.m_target;
    for (int32_t i = 0; i < run.m_count; ++i) {
        // The mask goes by target column while the reader goes by i, so a masked pixel still uses
        // up its sample and later pixels stay aligned.
        if (kMask && IsMasked(run, run.m_column + i))
            continue;
        uint32_t color;
        if (!reader.Read(i, color))
            continue;
        target[i] = kBlend ? BlendColorAlpha(target[i], color) : color;
    }
}

// Stored blue, green, red, alpha is already the target's layout.
void CopyRun(const CPixelRun& run) {
    std::memcpy(run.m_target, run.m_data, static_cast<size_t>(run.m_count) * 4);
}

// Red, green, blue bytes, as photographs decode: one unaligned load and a byte swap a pixel.
// The load takes a byte past the pixel, so the last pixel goes alone.
void StoreRgb24Run(const CPixelRun& run) {
    const uint8_t* data = run.m_data;
    uint32_t* target = run.m_target;
    // Relies on a count of at least 1, which ConvertPixelRun ensures; with 0 the final store would
    // land before the target.
    const int32_t last = run.m_count - 1;
    for (int32_t i = 0; i < last; ++i) {
        uint32_t word;
        std::memcpy(&word, data + static_cast<size_t>(i) * 3, 4);
        if constexpr (std::endian::native == std::endian::little)
            word = __builtin_bswap32(word);
        // Bytes R, G, B and the next pixel's R become 0xRRGGBBRR after the swap; the shift drops
        // that extra byte and leaves 0x00RRGGBB.
        target[i] = kOpaqueBlack | word >> 8;
    }
    const uint8_t* p = data + static_cast<size_t>(last) * 3;
    target[last] = Pixel(p[0], p[1], p[2], 255);
}

using CRunConverter = void (*)(const CPixelRun&);

struct CFormatEntry {
    int32_t m_bytesPerPixel; // 0 for the formats of several pixels a byte
    CRunConverter m_store;
    CRunConverter m_storeMasked;
    CRunConverter m_blend;
    CRunConverter m_blendMasked;
};

// Formats whose samples carry their own alpha draw every pixel: they ignore the mask.
template <typename TReader, int kBytes, bool kHonoursMask = true>
constexpr CFormatEntry Entry() {
    return {kBytes, &ConvertRun<TReader, false, false>, &ConvertRun<TReader, kHonoursMask, false>,
            &ConvertRun<TReader, false, true>, &ConvertRun<TReader, kHonoursMask, true>};
}

template <typename TReader, int kBytes>
constexpr CFormatEntry EntryIgnoringMask() {
    return Entry<TReader, kBytes, false>();
}

// Both store slots can take the copy only because the entry ignores the mask. Blending still goes
// through ConvertRun.
constexpr CFormatEntry WithStoreAsCopy(CFormatEntry entry) {
    entry.m_store = entry.m_storeMasked = &CopyRun;
    return entry;
}

// Replaces only the unmasked store: the given loop looks at no mask, so masked and blended runs
// keep the general converter.
constexpr CFormatEntry WithStore(CFormatEntry entry, CRunConverter store) {
    entry.m_store = store;
    return entry;
}

// Indexed by format number, so the order must follow EPixelFormat. A list that is too short would
// still compile and leave null converters at its end.
constexpr std::array<CFormatEntry, kPixelFormatCount> kFormats = {
    Entry<CIndexReader<8>, 0>(),
    Entry<CIndexReader<4>, 0>(),
    Entry<CIndexReader<2>, 0>(),
    Entry<CIndexReader<1>, 0>(),
    Entry<CGrey16Reader<true>, 2>(),
    Entry<CGrey16Reader<false>, 2>(),
    Entry<CGreyAlpha8Reader, 2>(),
    Entry<CGreyAlpha16Reader<true>, 4>(),
    Entry<CGreyAlpha16Reader<false>, 4>(),
    WithStore(Entry<CChannelReader<1, 0, true, false>, 3>(), &StoreRgb24Run),
    Entry<CChannelReader<1, 0, false, false>, 3>(),
    EntryIgnoringMask<CChannelReader<1, 0, true, true>, 4>(),
    WithStoreAsCopy(EntryIgnoringMask<CChannelReader<1, 0, false, true>, 4>()),
    Entry<CChannelReader<2, 0, true, false>, 6>(),
    Entry<CChannelReader<2, 0, false, false>, 6>(),
    EntryIgnoringMask<CChannelReader<2, 0, true, true>, 8>(),
    EntryIgnoringMask<CChannelReader<2, 0, false, true>, 8>(),
    Entry<CChannelReader<2, 1, true, false>, 6>(),
    Entry<CChannelReader<2, 1, false, false>, 6>(),
    EntryIgnoringMask<CChannelReader<2, 1, true, true>, 8>(),
    EntryIgnoringMask<CChannelReader<2, 1, false, true>, 8>(),
    Entry<CPacked16Reader<false, true>, 2>(),
    Entry<CPacked16Reader<false, false>, 2>(),
    Entry<CPacked16Reader<true, true>, 2>(),
    Entry<CPacked16Reader<true, false>, 2>(),
};

} // namespace

int64_t CountRunPixels(int32_t format, int64_t byteCount) {
    if (format < 0 || format >= kPixelFormatCount)
        return -1;
    if (byteCount <= 0)
        return 0;
    const int32_t bytes = kFormats[static_cast<size_t>(format)].m_bytesPerPixel;
    // Uses the bytes the readers really consume: 10 bytes of format 6 are 5 pixels, though
    // GetBitsPerPixel says 8 bits. An incomplete last pixel is dropped, so 5 bytes of format 9
    // give 1.
    return bytes == 0 ? byteCount * (8 / GetBitsPerPixel(format)) : byteCount / bytes;
}

bool ConvertPixelRun(int32_t format, const CPixelRun& run) {
    if (format < 0 || format >= kPixelFormatCount)
        return false;
    // An empty run succeeds without touching the target, but only after the format check, so an
    // unknown format fails even when there is nothing to convert.
    if (run.m_count <= 0)
        return true;
    const CFormatEntry& entry = kFormats[static_cast<size_t>(format)];
    const bool masked = run.m_mask != nullptr && run.m_maskBytes > 0;
    CRunConverter convert = run.m_blend ? (masked ? entry.m_blendMasked : entry.m_blend)
                                        : (masked ? entry.m_storeMasked : entry.m_store);
    convert(run);
    return true;
}

} // namespace tollaven
