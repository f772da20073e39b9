#include "core/url/file_kind.h"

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

struct CExtensionGroup {
    std::string_view extensions; // separated by blanks
    ELinkType kind;
};

constexpr std::array<CExtensionGroup, 7> kExtensionGroups = {{
    {"hhp url urls", kLinkTypeUrlList},
    {"html htm hhk hhc xml css dhtml shtml", kLinkTypeHtml},
    {"jpeg jpg jpe png gif ico cur bmp pcx", kLinkTypeImage},
    {"m3u bat vba js ini mlk txt h hpp c cpp rc map log", kLinkTypeText},
    {"ace tar cab zip gz rar", kLinkTypeArchive},
    {"mid wav mp3", kLinkTypeAudio},
    {"avi mpeg asf mpg", kLinkTypeVideo},
}};

bool IsInGroup(std::string_view extensions, std::string_view extension) {
    size_t start = 0;
    while (start < extensions.size()) {
        size_t end = extensions.find(' ', start);
        if (end == std::string_view::npos)
            end = extensions.size();
        if (EqualsNoCase(extensions.substr(start, end - start), extension))
            return true;
        start = end + 1;
    }
    return false;
}

} // namespace

ELinkType GetFileKind(std::string_view mimeType, std::string_view fileName) {
    if (!mimeType.empty()) {
        std::string lower = ToAsciiLower(mimeType);
        for (const CMimeRow& row : kMimeRows) {
            if (lower.find(row.contained) != std::string::npos)
                return row.kind;
        }
    }
    std::string_view extension = FindPathExtension(fileName);
    while (!extension.empty() && extension[0] == '.')
        extension.remove_prefix(1);
    if (extension.empty())
        return kLinkTypeUnknown;
    for (const CExtensionGroup& group : kExtensionGroups) {
        if (IsInGroup(group.extensions, extension))
            return group.kind;
    }
    return kLinkTypeFile;
}

} // namespace tollaven
