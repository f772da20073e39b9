#include <gtest/gtest.h>

#include "core/url/file_kind.h"
#include "core/url/link_type.h"

namespace tollaven {
namespace {

TEST(LinkType, NamesInsideTheRangeOnly) {
    EXPECT_EQ(GetLinkTypeName(kLinkTypeUnknown), "UNKNOWN");
    EXPECT_EQ(GetLinkTypeName(kLinkTypeUrlList), "URLLIST");
    EXPECT_EQ(GetLinkTypeName(kLinkTypeHttpRedirect), "HTTPREDIRECT");
    EXPECT_EQ(GetLinkTypeName(kLinkTypeVirtualFolder), "VIRTUALFOLDER");
    EXPECT_EQ(GetLinkTypeName(20), "");
    EXPECT_EQ(GetLinkTypeName(-1), "");
}

TEST(FileKind, MimeTypeFirstThenExtension) {
    struct Case {
        const char* mime;
        const char* name;
        ELinkType kind;
    } cases[] = {
        {"TEXT/HTML; charset=UTF-8", "a.zip", kLinkTypeHtml},
        {"text/plain", "", kLinkTypeText},
        {"application/x-javascript", "", kLinkTypeText},
        {"image/png", "", kLinkTypeImage},
        {"video/mp4", "", kLinkTypeVideo},
        {"audio/x-mpegurl", "list.m3u", kLinkTypeAudio},
        {"audio/mpeg", "", kLinkTypeAudio},
        {"application/zip", "", kLinkTypeArchive},
        {"application/x-tar", "", kLinkTypeArchive},
        {"application/octet-stream", "a.JPG", kLinkTypeImage},
        {"", "photo.JPG", kLinkTypeImage},
        {"", "a.tar.gz", kLinkTypeArchive},
        {"", "noext", kLinkTypeUnknown},
        {"", "dir.d/noext", kLinkTypeUnknown},
        {"", "C:\\dir.d\\noext", kLinkTypeUnknown},
        {"", "setup.exe", kLinkTypeFile},
        {"", "list.m3u", kLinkTypeText},
        {"", "site.mlk", kLinkTypeText},
        {"", "links.URLS", kLinkTypeUrlList},
        {"", "style.css", kLinkTypeHtml},
        {"", "song.mp3", kLinkTypeAudio},
        {"", "clip.mpg", kLinkTypeVideo},
        {"", "name.", kLinkTypeUnknown},
        {"", "", kLinkTypeUnknown},
    };
    for (const auto& c : cases)
        EXPECT_EQ(GetFileKind(c.mime, c.name), c.kind) << c.mime << " " << c.name;
}

} // namespace
} // namespace tollaven
