#pragma once
// The content and link types of link tree nodes. The numbers and names are stored in queue
// files and shown in the views, so neither ever changes.

#include <cstdint>
#include <string_view>

namespace tollaven {

enum ELinkType : int32_t {
    // Content kinds, which GetFileKind can give.
    kLinkTypeUnknown = 0,
    kLinkTypeText = 1,
    kLinkTypeHtml = 2,
    kLinkTypeUrlList = 3,
    kLinkTypeFile = 4,
    kLinkTypeImage = 5,
    kLinkTypeAudio = 6,
    kLinkTypeVideo = 7,
    kLinkTypeArchive = 8,
    // Link kinds, which the link tree assigns itself.
    kLinkTypeFtpList = 9,
    kLinkTypeFtpLink = 10,
    kLinkTypeLocalFolder = 11,
    kLinkTypeHttpRedirect = 12,
    kLinkTypeForm = 13,
    kLinkTypeGenericUrl = 14,
    kLinkTypeMailto = 15,
    kLinkTypeScript = 16,
    kLinkTypeAnchor = 17,
    kLinkTypeVirtualObject = 18,
    kLinkTypeVirtualFolder = 19,
};

constexpr int kLinkTypeCount = 20;

// "UNKNOWN", "TEXT", "HTML" ... "VIRTUALFOLDER"; empty outside 0..19.
std::string_view GetLinkTypeName(int type);

} // namespace tollaven
