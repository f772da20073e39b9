// PCX pictures of every layout.
#include "imaging/pcx_decoder.h"

#include "fuzz/image_fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    tollaven::fuzzing::CheckImageDecoder(data, size, tollaven::DecodePcx);
    return 0;
}
