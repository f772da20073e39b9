// GIF files, animations included.
#include "imaging/gif_decoder.h"

#include "fuzz/image_fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    tollaven::fuzzing::CheckImageDecoder(
        data, size,
        [](tollaven::IByteStream* stream, tollaven::IImageSink* sink, int32_t acceptPartial,
           int32_t* recognised) {
            // The decoder is a temporary that lives for one call, so each decode starts without
            // member state left by an earlier one.
            return tollaven::CGifDecoder().DecodeGif(stream, sink, acceptPartial, recognised);
        });
    return 0;
}
