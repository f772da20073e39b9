#pragma once
// The values that classify a link tree node: its status, category, protocol class and the
// markup that carried it. The numbers are stored in queue files and counted in statistics, so
// none of them ever changes.

#include <cstdint>
#include <string_view>

namespace tollaven {

enum ELinkStatus : int32_t {
    kLinkStatusUnknown = 0,
    kLinkStatusWaiting = 1,
    kLinkStatusProcessing = 2,
    kLinkStatusParsing = 3,
    kLinkStatusParsed = 4, // downloaded and parsed
    kLinkStatusDownloaded = 5,
    kLinkStatusInfoOnly = 6,
    kLinkStatusBroken = 7,
    kLinkStatusRedirected = 8,
    kLinkStatusNotSupported = 9,
    kLinkStatusOffline = 10, // not available offline
    kLinkStatusFiltered = 11,
    kLinkStatusStopped = 12,
    kLinkStatusMaxRecursion = 13,
    kLinkStatusExternal = 14,
};
constexpr int kLinkStatusCount = 15;

enum ELinkCategory : int32_t {
    kLinkCategoryNone = 0,
    kLinkCategorySameSite = 1, // a start item or a link of its site
    kLinkCategoryOtherSite = 2,
    kLinkCategoryExternal = 3,
    kLinkCategoryUnsupported = 4,
};
constexpr int kLinkCategoryCount = 5;

enum ELinkProtocol : int32_t {
    kLinkProtocolUnknown = 0,
    kLinkProtocolLocal = 1,
    kLinkProtocolHttp = 2,
    kLinkProtocolHttps = 3,
    kLinkProtocolFtp = 4,
    kLinkProtocolMailto = 5,
    kLinkProtocolScript = 6,
};
constexpr int kLinkProtocolCount = 7;

// The markup that carried a link; GetLinkTagLabel (core/link_tag_table.h) gives the labels.
enum ELinkKind : int32_t {
    kLinkKindNotTagged = 0,
    kLinkKindAHref = 1,
    kLinkKindAName = 2,
    kLinkKindImgSrc = 3,
    kLinkKindLinkHref = 4,
    kLinkKindAreaHref = 5,
    kLinkKindFormAction = 6,
    kLinkKindInputSrc = 7,
    kLinkKindFrameSrc = 8,
    kLinkKindIframeSrc = 9,
    kLinkKindLayerSrc = 10,
    kLinkKindLayerBackground = 11,
    kLinkKindIlayerSrc = 12,
    kLinkKindIlayerBackground = 13,
    kLinkKindScriptSrc = 14,
    kLinkKindEmbedSrc = 15,
    kLinkKindObjectSrc = 16,
    kLinkKindAppletArchive = 17,
    kLinkKindAppletCodebase = 18,
    kLinkKindBodyBackground = 19,
    kLinkKindTableBackground = 20,
    kLinkKindTdBackground = 21,
    kLinkKindThBackground = 22,
    kLinkKindBgsoundSrc = 23,
    kLinkKindMetaRefresh = 24,
    kLinkKindMetaEmail = 25,
};
constexpr int kLinkKindCount = 26;

// "Unknown", "Waiting" ... "Is External"; empty outside 0..14.
std::string_view GetLinkStatusName(int status);

} // namespace tollaven
