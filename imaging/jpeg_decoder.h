#pragma once
// JPEG files through libjpeg: baseline and progressive, colour and grey, any sampling. CMYK and
// YCCK files are recognised and refused.
#include <cstdint>

namespace tollaven {

class IByteStream;
class IImageSink;

// The sink hears of colour images as red, green, blue bytes (format 9) and grey ones as one byte
// a pixel without a palette (format 0). A sink that offers its rows in place gets them written
// by libjpeg itself, already as its opaque 32-bit pixels; any other sink gets rows of that
// format through ConvertPixels. A corrupt or cut stream ends the decode, never the program: data
// that ends early (its end marker included) is completed by libjpeg (grey blocks) and counts as
// decoded with `acceptPartial` only, which is then the result. Nonzero on success; `recognised`
// is set to 1 once the header has been read.
// A file holds one image, so a sink that refuses it, or a row the sink cannot take, gives 0:
// nothing was decoded. A file of several scans (progressive) whose Huffman data, to the
// stream's end, holds fewer bits than its image has blocks is refused once its header is read:
// it cannot carry the image it claims, and libjpeg would hold every coefficient of it. A sink
// that takes a reduced size (IImageSink::TakesReducedSize) gets the picture scaled by libjpeg
// to the smallest of its n/8 sizes that the sink takes, and a header of that size.
int32_t DecodeJpeg(IByteStream* stream, IImageSink* sink, int32_t acceptPartial,
                   int32_t* recognised);

} // namespace tollaven
