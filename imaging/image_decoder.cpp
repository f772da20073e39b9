#include "imaging/image_decoder.h"

#include <array>
#include <utility>

#include "core/url/url_parts.h"
#include "platform/kernel/ascii.h"

namespace tollaven {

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

} // namespace tollaven
