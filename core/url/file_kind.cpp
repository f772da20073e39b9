#include "core/url/file_kind.h"

#include <algorithm>
#include <array>
#include <string>

#include "core/url/url_parts.h"
#include "platform/kernel/ascii.h"

namespace tollaven {
namespace {

struct CMimeRow {
    std::string_view contained;
    ELinkType kind;
};

// In this order: "text/html" before "text/", "x-mpegurl" (a playlist) before "audio/".
constexpr std::array<CMimeRow, 11> kMimeRows = {{
    {"text/html", kLinkTypeHtml},
    {"text/", kLinkTypeText},
    {"/x-javascript", kLinkTypeText},
    {"image/", kLinkTypeImage},
    {"video/", kLinkTypeVideo},
    {"x-mpegurl", kLinkTypeAudio},
    {"audio/", kLinkTypeAudio},
    {"/zip", kLinkTypeArchive},
    {"/rar", kLinkTypeArchive},
    {"/tar", kLinkTypeArchive},
    {"/x-tar", kLinkTypeArchive},
}};

struct CExtensionRow {
    std::string_view extension; // lower case
    ELinkType kind;
};

constexpr CExtensionRow kExtensions[] = {
    {"hhp", kLinkTypeUrlList}, {"url", kLinkTypeUrlList}, {"urls", kLinkTypeUrlList},
    {"html", kLinkTypeHtml},   {"htm", kLinkTypeHtml},    {"hhk", kLinkTypeHtml},
    {"hhc", kLinkTypeHtml},    {"xml", kLinkTypeHtml},    {"css", kLinkTypeHtml},
    {"dhtml", kLinkTypeHtml},  {"shtml", kLinkTypeHtml},  {"jpeg", kLinkTypeImage},
    {"jpg", kLinkTypeImage},   {"jpe", kLinkTypeImage},   {"png", kLinkTypeImage},
    {"gif", kLinkTypeImage},   {"ico", kLinkTypeImage},   {"cur", kLinkTypeImage},
    {"bmp", kLinkTypeImage},   {"pcx", kLinkTypeImage},   {"m3u", kLinkTypeText},
    {"bat", kLinkTypeText},    {"vba", kLinkTypeText},    {"js", kLinkTypeText},
    {"ini", kLinkTypeText},    {"mlk", kLinkTypeText},    {"txt", kLinkTypeText},
    {"h", kLinkTypeText},      {"hpp", kLinkTypeText},    {"c", kLinkTypeText},
    {"cpp", kLinkTypeText},    {"rc", kLinkTypeText},     {"map", kLinkTypeText},
    {"log", kLinkTypeText},    {"ace", kLinkTypeArchive}, {"tar", kLinkTypeArchive},
    {"cab", kLinkTypeArchive}, {"zip", kLinkTypeArchive}, {"gz", kLinkTypeArchive},
    {"rar", kLinkTypeArchive}, {"mid", kLinkTypeAudio},   {"wav", kLinkTypeAudio},
    {"mp3", kLinkTypeAudio},   {"avi", kLinkTypeVideo},   {"mpeg", kLinkTypeVideo},
    {"asf", kLinkTypeVideo},   {"mpg", kLinkTypeVideo},
};

constexpr size_t LongestExtension() {
    size_t longest = 0;
    for (const CExtensionRow& row : kExtensions)
        longest = std::max(longest, row.extension.size());
    return longest;
}

// An extension longer than every known one is of no known kind without a look at its letters.
constexpr size_t kLongestExtension = LongestExtension();
// MIME types up to this length are folded on the stack; a longer one is rare enough to pay for
// a copy on the heap.
constexpr size_t kStackMimeLength = 128;

ELinkType KindOfMimeType(std::string_view lower) {
    for (const CMimeRow& row : kMimeRows) {
        if (lower.find(row.contained) != std::string_view::npos)
            return row.kind;
    }
    return kLinkTypeUnknown;
}

ELinkType KindOfExtension(std::string_view extension) {
    if (extension.size() > kLongestExtension)
        return kLinkTypeFile;
    std::array<char, kLongestExtension> folded{};
    std::transform(extension.begin(), extension.end(), folded.begin(),
                   [](char c) { return ToAsciiLower(c); });
    const std::string_view lower(folded.data(), extension.size());
    for (const CExtensionRow& row : kExtensions) {
        if (row.extension == lower)
            return row.kind;
    }
    return kLinkTypeFile;
}

} // namespace

ELinkType GetFileKind(std::string_view mimeType, std::string_view fileName) {
    if (!mimeType.empty()) {
        ELinkType kind = kLinkTypeUnknown;
        if (mimeType.size() <= kStackMimeLength) {
            std::array<char, kStackMimeLength> folded{};
            std::transform(mimeType.begin(), mimeType.end(), folded.begin(),
                           [](char c) { return ToAsciiLower(c); });
            kind = KindOfMimeType(std::string_view(folded.data(), mimeType.size()));
        } else {
            kind = KindOfMimeType(ToAsciiLower(mimeType));
        }
        if (kind != kLinkTypeUnknown)
            return kind;
    }
    std::string_view extension = FindPathExtension(fileName);
    while (!extension.empty() && extension[0] == '.')
        extension.remove_prefix(1);
    if (extension.empty())
        return kLinkTypeUnknown;
    return KindOfExtension(extension);
}

} // namespace tollaven
