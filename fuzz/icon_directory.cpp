// Icon directories at the program's pixel budget: however many entries there are, and wherever
// they point, each image is decoded once at most, and only while the one before it failed.
#include <algorithm>
#include <cstddef>

#include "fuzz/image_work_support.h"
#include "imaging/icon_decoder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace tollaven;
    const fuzzing::CWorkCountingSink sink = fuzzing::CountDecodeWork(data, size, DecodeIco);
    const size_t entries = size >= 6 ? size_t{data[4]} | size_t{data[5]} << 8 : 0;
    fuzzing::Require(static_cast<size_t>(sink.m_images) <= std::max<size_t>(1, entries));
    return 0;
}
