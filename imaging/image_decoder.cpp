#include "imaging/image_decoder.h"

#include <array>
#include <utility>

#include "core/base/byte_stream.h"
#include "core/url/url_parts.h"
#include "imaging/bmp_decoder.h"
#include "imaging/gif_decoder.h"
#include "imaging/icon_decoder.h"
#include "imaging/jpeg_decoder.h"
#include "imaging/pcx_decoder.h"
#include "imaging/png_decoder.h"
#include "platform/kernel/ascii.h"

namespace tollaven {

namespace {

// Cheap rejections first: the JPEG reader fills a large buffer before it can refuse, and an
// icon's header is loose enough to be worth trying only when nothing stricter took the data.
constexpr std::array<EImageType, 6> kTryOrder = {kImageGif, kImageBmp,  kImagePng,
                                                 kImagePcx, kImageJpeg, kImageIcon};

// Each try gets a fresh decoder: none of them carries anything from one file to the next.
int32_t TryFormat(EImageType format, IByteStream* stream, IImageSink* sink, int32_t acceptPartial,
                  int32_t* recognised) {
    switch (format) {
    case kImageGif:
        return CGifDecoder().DecodeGif(stream, sink, acceptPartial, recognised);
    case kImageBmp:
        return CBmpDecoder().DecodeBmp(stream, sink, acceptPartial, recognised);
    case kImagePng:
        return DecodePng(stream, sink, acceptPartial, recognised);
    case kImagePcx:
        return DecodePcx(stream, sink, acceptPartial, recognised);
    case kImageJpeg:
        return DecodeJpeg(stream, sink, acceptPartial, recognised);
    case kImageIcon:
        return DecodeIco(stream, sink, acceptPartial, recognised);
    default:
        return 0;
    }
}

} // namespace

EImageType GetImageTypeByExt(std::string_view path) {
    static constexpr std::array<std::pair<std::string_view, EImageType>, 12> kExtensions = {{
        {".bmp", kImageBmp},
        {".ico", kImageIcon},
        {".cur", kImageIcon},
        {".ani", kImageIcon},
        {".jpg", kImageJpeg},
        {".jpe", kImageJpeg},
        {".jpeg", kImageJpeg},
        {".gif", kImageGif},
        {".png", kImagePng},
        {".pcx", kImagePcx},
        {".tiff", kImageTiff},
        {".tif", kImageTiff},
    }};
    const std::string_view extension = FindPathExtension(path);
    for (const auto& [known, type] : kExtensions)
        if (EqualsNoCase(extension, known))
            return type;
    return kImageUnknown;
}

int32_t CImageDecoder::Decode(IByteStream* stream, IImageSink* sink, int32_t acceptPartial,
                              EImageType* type) {
    EImageType hint = type != nullptr ? *type : kImageUnknown;
    const auto finish = [type](EImageType found, int32_t result) {
        if (type != nullptr)
            *type = found;
        return result;
    };
    if (stream == nullptr || sink == nullptr)
        return finish(kImageUnknown, 0);
    std::array<bool, kTryOrder.size()> tried{};
    for (;;) {
        size_t next = 0;
        while (next < kTryOrder.size() &&
               (tried[next] || (hint != kImageUnknown && hint != kTryOrder[next])))
            ++next;
        if (next == kTryOrder.size())
            return finish(kImageUnknown, 0);
        const EImageType format = kTryOrder[next];
        const int64_t start = stream->Seek(0, kSeekFromCurrent);
        int32_t recognised = 0;
        const int32_t result = TryFormat(format, stream, sink, acceptPartial, &recognised);
        if (result != 0 || recognised != 0)
            return finish(format, result);
        // The next reader must see the bytes this one saw; a stream that cannot go back would
        // show it the middle of the file.
        if (start < 0 || stream->Seek(start, kSeekFromStart) != start)
            return finish(kImageUnknown, 0);
        tried[next] = true;
        if (hint == format)
            hint = kImageUnknown;
    }
}

} // namespace tollaven
