// GIF frame headers at the program's pixel budget: a frame may declare up to 20000 x 20000, but
// only the pixels its LZW data decodes to reach the sink. A code takes at least two bits and
// stands for at most 4097 pixels (the longest string in the table and one more).
#include "fuzz/image_work_support.h"
#include "imaging/gif_decoder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace tollaven;
    const fuzzing::CWorkCountingSink sink = fuzzing::CountDecodeWork(
        data, size,
        [](IByteStream* stream, IImageSink* sink, int32_t acceptPartial, int32_t* recognised) {
            return CGifDecoder().DecodeGif(stream, sink, acceptPartial, recognised);
        });
    fuzzing::Require(sink.m_rowBytes <= int64_t{4} * 4097 * static_cast<int64_t>(size));
    return 0;
}
