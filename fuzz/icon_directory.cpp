// Icon directories at the program's pixel budget: however many entries there are, and wherever
// they point, one image at most is decoded.
#include "fuzz/image_work_support.h"
#include "imaging/icon_decoder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace tollaven;
    const fuzzing::CWorkCountingSink sink = fuzzing::CountDecodeWork(data, size, DecodeIco);
    fuzzing::Require(sink.m_images <= 1);
    return 0;
}
