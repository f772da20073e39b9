// JPEG files through libjpeg, baseline and progressive.
#include "imaging/jpeg_decoder.h"

#include "fuzz/image_fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    tollaven::fuzzing::CheckImageDecoder(
        data, size,
        [](tollaven::IByteStream* stream, tollaven::IImageSink* sink, int32_t acceptPartial,
           int32_t* recognised) {
            return tollaven::DecodeJpeg(stream, sink, acceptPartial, recognised);
        });
    return 0;
}
