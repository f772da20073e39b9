// Progressive JPEG files at the program's pixel budget. One accepted spends at least a bit of
// its data on every block, so its picture has at most 64 pixels (3 bytes each) for every bit;
// one that claims more is refused before libjpeg sets aside its coefficients.
#include <string_view>

#include "fuzz/image_work_support.h"
#include "imaging/jpeg_decoder.h"

namespace {

// Whether the first frame header is a progressive Huffman one (SOF2), walking the segments
// from the start marker as libjpeg reads them.
bool IsHuffmanProgressive(std::string_view bytes) {
    if (bytes.substr(0, 2) != "\xFF\xD8")
        return false;
    size_t at = 2;
    while (at + 4 <= bytes.size()) {
        if (static_cast<uint8_t>(bytes[at]) != 0xFF) {
            ++at;
            continue;
        }
        const auto marker = static_cast<uint8_t>(bytes[at + 1]);
        if (marker == 0xFF) {
            ++at;
            continue;
        }
        if (marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC)
            return marker == 0xC2;
        at += 2 + (static_cast<uint8_t>(bytes[at + 2]) << 8 | static_cast<uint8_t>(bytes[at + 3]));
    }
    return false;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace tollaven;
    const fuzzing::CWorkCountingSink sink = fuzzing::CountDecodeWork(
        data, size,
        [](IByteStream* stream, IImageSink* sink, int32_t acceptPartial, int32_t* recognised) {
            return DecodeJpeg(stream, sink, acceptPartial, recognised);
        });
    if (IsHuffmanProgressive(std::string_view(reinterpret_cast<const char*>(data), size)))
        fuzzing::Require(sink.m_rowBytes <= int64_t{3} * 64 * 8 * static_cast<int64_t>(size));
    return 0;
}
