#include "core/url/file_kind.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <iterator>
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

// Where each row's slash lies (npos for none).
constexpr auto kMimeRowSlashes = [] {
    std::array<size_t, kMimeRows.size()> slashes{};
    for (size_t i = 0; i < slashes.size(); ++i)
        slashes[i] = kMimeRows[i].contained.find('/');
    return slashes;
}();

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
static_assert(kLongestExtension < sizeof(uint64_t));
// MIME types up to this length are folded on the stack; a longer one is rare enough to pay for
// a copy on the heap.
constexpr size_t kStackMimeLength = 128;

// An extension of up to kLongestExtension letters, folded to lower case, as one number: the
// table is searched by comparing numbers.
constexpr uint64_t KeyOf(std::string_view extension) {
    uint64_t key = extension.size();
    for (char c : extension)
        key = key << 8 | static_cast<unsigned char>(ToAsciiLower(c));
    return key;
}

struct CExtensionKey {
    uint64_t key;
    ELinkType kind;
    constexpr bool operator<(const CExtensionKey& other) const { return key < other.key; }
};

// The table by key, for a binary search.
constexpr auto kExtensionKeys = [] {
    std::array<CExtensionKey, std::size(kExtensions)> keys{};
    for (size_t i = 0; i < keys.size(); ++i)
        keys[i] = {KeyOf(kExtensions[i].extension), kExtensions[i].kind};
    std::sort(keys.begin(), keys.end());
    return keys;
}();
static_assert(std::adjacent_find(kExtensionKeys.begin(), kExtensionKeys.end(),
                                 [](const CExtensionKey& a, const CExtensionKey& b) {
                                     return a.key == b.key;
                                 }) == kExtensionKeys.end(),
              "an extension of two kinds");

// The family of a lower-case type: the first row contained in it. A row with a slash can only
// lie with its slash over one of the type's, and a type has one or two, so those few places are
// all that is compared.
ELinkType KindOfMimeType(std::string_view lower) {
    constexpr size_t kMostSlashes = 4;
    std::array<size_t, kMostSlashes> slashes{};
    size_t slashCount = 0;
    bool manySlashes = false;
    for (size_t at = lower.find('/'); at != std::string_view::npos; at = lower.find('/', at + 1)) {
        if (slashCount == kMostSlashes) {
            manySlashes = true;
            break;
        }
        slashes[slashCount++] = at;
    }
    for (size_t r = 0; r < kMimeRows.size(); ++r) {
        const CMimeRow& row = kMimeRows[r];
        const size_t rowSlash = kMimeRowSlashes[r];
        if (rowSlash == std::string_view::npos || manySlashes) {
            if (lower.find(row.contained) != std::string_view::npos)
                return row.kind;
            continue;
        }
        for (size_t i = 0; i < slashCount; ++i) {
            if (slashes[i] < rowSlash)
                continue;
            // The first and last letters rule nearly every place out before a compare.
            const size_t start = slashes[i] - rowSlash;
            const size_t end = start + row.contained.size();
            if (end <= lower.size() && lower[start] == row.contained.front() &&
                lower[end - 1] == row.contained.back() &&
                lower.substr(start).starts_with(row.contained))
                return row.kind;
        }
    }
    return kLinkTypeUnknown;
}

ELinkType KindOfExtension(std::string_view extension) {
    if (extension.size() > kLongestExtension)
        return kLinkTypeFile;
    const CExtensionKey wanted{KeyOf(extension), kLinkTypeFile};
    const auto found = std::lower_bound(kExtensionKeys.begin(), kExtensionKeys.end(), wanted);
    return found != kExtensionKeys.end() && found->key == wanted.key ? found->kind : kLinkTypeFile;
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
