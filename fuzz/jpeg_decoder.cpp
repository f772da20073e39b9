// JPEG files through libjpeg, baseline and progressive, whole and scaled while decoding.
#include "imaging/jpeg_decoder.h"

#include "fuzz/image_fuzz_support.h"
#include "imaging/buffer_image_sink.h"
#include "imaging/color_table.h"

namespace {

// Takes the smallest size libjpeg offers, as a thumbnail's sink may, and checks the offer.
class CSmallestSink : public tollaven::CBufferImageSink {
public:
    using CBufferImageSink::CBufferImageSink;
    bool TakesReducedSize(int32_t width, int32_t height, int32_t fullWidth,
                          int32_t fullHeight) override {
        tollaven::fuzzing::Require(width >= 1 && height >= 1 && width <= fullWidth &&
                                   height <= fullHeight);
        return true;
    }
};

int32_t Decode(tollaven::IByteStream* stream, tollaven::IImageSink* sink, int32_t acceptPartial,
               int32_t* recognised) {
    return tollaven::DecodeJpeg(stream, sink, acceptPartial, recognised);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    tollaven::fuzzing::CheckImageDecoder(data, size, Decode);
    tollaven::CColorTable table(0, nullptr);
    CSmallestSink sink(&table);
    tollaven::fuzzing::DecodeChecked(data, size, &sink, 1, Decode);
    return 0;
}
