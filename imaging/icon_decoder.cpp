#include "imaging/icon_decoder.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <vector>

#include "core/base/byte_stream.h"
#include "imaging/bmp_decoder.h"
#include "imaging/pixel_budget.h"
#include "imaging/png_decoder.h"
#include "imaging/stream_bytes.h"

namespace tollaven {

namespace {

constexpr int32_t kIconHeaderSize = 6;
constexpr int32_t kIconEntrySize = 16;
// The signature, IHDR's length and type, and its 13 bytes.
constexpr int32_t kPngHeadBytes = 8 + 8 + 13;

// An entry's image as its own header states it.
struct CIconImage {
    int64_t m_at = -1;
    int64_t m_bits = 0; // width x height x bits per pixel
    bool m_isPng = false;
};

// Reads the header of the image at `at` without decoding it; false when no decoder would take
// the image or the pixel budget could not hold it.
bool ProbeImage(IByteStream* stream, int64_t at, CIconImage& image) {
    uint8_t head[kPngHeadBytes];
    if (stream->Seek(at, kSeekFromStart) != at || !ReadExact(stream, head, 8))
        return false;
    image.m_at = at;
    image.m_isPng = CheckPngSignature(head);
    int64_t width = 0, height = 0, bitsPerPixel = 0;
    if (image.m_isPng) {
        CPngHeader png;
        if (!ReadExact(stream, head + 8, kPngHeadBytes - 8) ||
            std::memcmp(head + 12, "IHDR", 4) != 0 || !ParsePngHeader(head + 16, png))
            return false;
        width = png.m_width;
        height = png.m_height;
        bitsPerPixel = int64_t{GetPngChannelCount(png.m_colorType)} * png.m_bitDepth;
    } else {
        CBmpInfo info;
        // The lower half of a bare bitmap's rows is its AND mask.
        if (stream->Seek(at, kSeekFromStart) != at || !ReadBmpInfoHeader(stream, info))
            return false;
        width = info.m_width;
        height = (info.m_height < 0 ? -int64_t{info.m_height} : info.m_height) / 2;
        bitsPerPixel = info.m_bitCount;
    }
    image.m_bits = width * height * bitsPerPixel;
    return height >= 1 && bitsPerPixel >= 1 && width * height <= GetPixelBudget();
}

// The images the directory's entries offer, each once however many entries point at it, the
// one with the most bits first (the first of equals first): the one a single-picture sink would
// have kept of them all, then the others to fall back on when it does not decode.
std::vector<CIconImage> ProbeImages(IByteStream* stream, int64_t start,
                                    const std::vector<uint8_t>& directory) {
    std::vector<CIconImage> images;
    for (size_t entry = 0; entry < directory.size(); entry += kIconEntrySize) {
        const uint32_t offset = LoadLe32(&directory[entry + 12]);
        CIconImage image;
        const bool known = std::any_of(images.begin(), images.end(), [&](const CIconImage& seen) {
            return seen.m_at == start + offset;
        });
        if (offset != 0 && !known && ProbeImage(stream, start + offset, image))
            images.push_back(image);
    }
    std::stable_sort(images.begin(), images.end(),
                     [](const CIconImage& a, const CIconImage& b) { return a.m_bits > b.m_bits; });
    return images;
}

} // namespace

int32_t DecodeIco(IByteStream* stream, IImageSink* sink, int32_t acceptPartial,
                  int32_t* recognised) {
    const int64_t start = stream->Seek(0, kSeekFromCurrent);
    uint8_t header[kIconHeaderSize];
    if (start < 0 || !ReadExact(stream, header, kIconHeaderSize))
        return 0;
    const uint16_t type = LoadLe16(header + 2);
    const int32_t count = LoadLe16(header + 4);
    if (LoadLe16(header) != 0 || (type != 1 && type != 2) || count > kMaxIconEntries)
        return 0;
    *recognised = 1;
    std::vector<uint8_t> directory(static_cast<size_t>(count) * kIconEntrySize);
    if (!ReadExact(stream, directory.data(), static_cast<int32_t>(directory.size())))
        return 0;
    // The entry's width and height bytes are not used: 0 means 256, and the image's own header
    // gives its size either way. Only the picked image is decoded (many entries may point at
    // one large image); a smaller one only when it does not decode, into the same sink, so the
    // picked one must not have begun an image before its file was found sound.
    for (const CIconImage& image : ProbeImages(stream, start, directory)) {
        if (stream->Seek(image.m_at, kSeekFromStart) != image.m_at)
            return 0;
        int32_t entryRecognised = 0;
        const int32_t result =
            image.m_isPng
                ? DecodePngReadWhole(stream, sink, acceptPartial, &entryRecognised)
                : CBmpDecoder(true).DecodeBmp(stream, sink, acceptPartial, &entryRecognised);
        if (result != 0)
            return 1;
    }
    return 0;
}

} // namespace tollaven
