#pragma once
// Icon and cursor files: a directory of images, each a bare bitmap with its AND mask or a PNG
// file.
#include <cstdint>

namespace tollaven {

class IByteStream;
class IImageSink;

constexpr int32_t kMaxIconEntries = 1024;

// Hands one image of the directory to the sink: of the entries whose image header reads, and
// whose pixels the budget holds, the one of most bits (width x height x bits per pixel), the
// first of equals. Only that image is decoded, so a directory of many entries costs no more
// than its best image. Nonzero when it decodes; `recognised` is set to 1 once the 6-byte header
// is accepted.
int32_t DecodeIco(IByteStream* stream, IImageSink* sink, int32_t acceptPartial,
                  int32_t* recognised);

} // namespace tollaven
