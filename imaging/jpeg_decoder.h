#pragma once
// JPEG files through libjpeg: baseline and progressive, colour and grey, any sampling. CMYK and
// YCCK files are recognised and refused.
#include <cstdint>

namespace tollaven {

class IByteStream;
class IImageSink;

// Colour rows go to the sink as red, green, blue bytes, grey rows as one byte a pixel without a
// palette. A corrupt or cut stream ends the decode, never the program: data that ends early is
// completed by libjpeg (grey blocks) and still counts as decoded. Nonzero on success;
// `recognised` is set to 1 once the header has been read.
int32_t DecodeJpeg(IByteStream* stream, IImageSink* sink, int32_t acceptPartial,
                   int32_t* recognised);

} // namespace tollaven
