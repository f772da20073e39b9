// Bitmap files, and the same bytes as a bare bitmap of the kind icons hold.
#include "imaging/bmp_decoder.h"

#include "fuzz/image_fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    for (const bool bareDib : {false, true}) {
        tollaven::fuzzing::CheckImageDecoder(
            data, size,
            [bareDib](tollaven::IByteStream* stream, tollaven::IImageSink* sink,
                      int32_t acceptPartial, int32_t* recognised) {
                return tollaven::CBmpDecoder(bareDib).DecodeBmp(stream, sink, acceptPartial,
                                                                recognised);
            });
    }
    return 0;
}
