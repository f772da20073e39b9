#include "imaging/icon_decoder.h"

#include <cstddef>
#include <vector>

#include "core/base/byte_stream.h"
#include "imaging/bmp_decoder.h"
#include "imaging/png_decoder.h"
#include "imaging/stream_bytes.h"

namespace tollaven {

namespace {

constexpr int32_t kIconHeaderSize = 6;
constexpr int32_t kIconEntrySize = 16;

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
    // gives its size either way.
    CBmpDecoder decoder(true);
    int32_t images = 0;
    for (int32_t i = 0; i < count; ++i) {
        const uint32_t offset = LoadLe32(&directory[i * kIconEntrySize + 12]);
        const int64_t at = start + offset;
        if (offset == 0 || stream->Seek(at, kSeekFromStart) != at)
            continue;
        int32_t entryRecognised = 0;
        uint8_t signature[8];
        const bool isPng = ReadExact(stream, signature, 8) && CheckPngSignature(signature);
        if (stream->Seek(at, kSeekFromStart) != at)
            continue;
        const int32_t result =
            isPng ? DecodePng(stream, sink, acceptPartial, &entryRecognised)
                  : decoder.DecodeBmp(stream, sink, acceptPartial, &entryRecognised);
        if (result != 0)
            ++images;
    }
    return images > 0 ? 1 : 0;
}

} // namespace tollaven
