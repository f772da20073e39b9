#pragma once
// Icon and cursor files: a directory of images, each a bare bitmap with its AND mask or a PNG
// file.
#include <cstdint>

namespace tollaven {

class IByteStream;
class IImageSink;

constexpr int32_t kMaxIconEntries = 1024;

// Hands every image of the directory to the sink in directory order. An entry that cannot be
// read or decoded is skipped; the file fails only when no entry gave an image. Nonzero on success;
// `recognised` is set to 1 once the 6-byte header is accepted.
int32_t DecodeIco(IByteStream* stream, IImageSink* sink, int32_t acceptPartial,
                  int32_t* recognised);

} // namespace tollaven
