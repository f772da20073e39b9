/*
 * Checks the names of link types and the choice of a file kind from a media type and a file name.
 * The media type decides when it names a known family; otherwise the extension does.
 */
#include <gtest/gtest.h>

#include <string>

#include "core/url/file_kind.h"
#include "core/url/link_type.h"

namespace tollaven {
namespace {

TEST(LinkType, NamesInsideTheRangeOnly) {
    EXPECT_EQ(GetLinkTypeName(kLinkTypeUnknown), "UNKNOWN");
    EXPECT_EQ(GetLinkTypeName(kLinkTypeUrlList), "URLLIST");
    EXPECT_EQ(GetLinkTypeName(kLinkTypeHttpRedirect), "HTTPREDIRECT");
    EXPECT_EQ(GetLinkTypeName(kLinkTypeVirtualFolder), "VIRTUALFOLDER");
    // A number outside the range gives an empty name, not "UNKNOWN", which belongs to a type of
    // its own.
    EXPECT_EQ(GetLinkTypeName(20), "");
    EXPECT_EQ(GetLinkTypeName(-1), "");
}

TEST(FileKind, MimeTypeFirstThenExtension) {
    // Families are tried in a fixed order, not by position in the text: "application/x-tar;
    // text/html" is HTML although the archive comes first. The slash is part of the test, so
    // "/zip" is an archive while "zip" falls through to the extension. An extension is sought only
    // after the last slash or backslash. One that is not recognised gives kLinkTypeFile, none at
    // all gives kLinkTypeUnknown.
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
        // A family named anywhere counts, in the order of the families.
        {"multipart/mixed; part=IMAGE/png", "", kLinkTypeImage},
        {"application/vnd.apple.X-MPEGURL", "", kLinkTypeAudio},
        {"Application/RAR", "a.txt", kLinkTypeArchive},
        {"/zip", "", kLinkTypeArchive},
        {"zip", "a.gif", kLinkTypeImage},
        {"application/x-tar; text/html", "", kLinkTypeHtml},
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
        {"", "page.SHTML", kLinkTypeHtml},
        {"", "page.shtmlx", kLinkTypeFile},
        {"", "dir.zip/", kLinkTypeUnknown},
        {"", "", kLinkTypeUnknown},
    };
    for (const auto& c : cases)
        EXPECT_EQ(GetFileKind(c.mime, c.name), c.kind) << c.mime << " " << c.name;
    // However long the type, its family is found.
    EXPECT_EQ(GetFileKind(std::string(300, 'A') + "/ZIP", "a.gif"), kLinkTypeArchive);
    // The same long type without a known family falls back to the extension, so length alone does
    // not settle the kind.
    EXPECT_EQ(GetFileKind(std::string(300, 'A') + "/octet", "a.gif"), kLinkTypeImage);
}

} // namespace
} // namespace tollaven
