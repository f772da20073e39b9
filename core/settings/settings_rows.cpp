// The program's own settings rows, by group, in registration order. Later components add their
// rows at start-up (RegisterIntSetting, RegisterStringSetting, RegisterRows).
#include "core/settings/settings_rows.h"

#include "core/settings/setting_ids.h"

namespace tollaven {
namespace {

// A number row carries its default in the fourth column and null as text, while a text row carries
// 0 and its text, because MakeRowDefault looks only at the column that fits the type. The key is
// the name a value is saved under, so after a rename ReadSettingValue no longer finds the old
// value and stores the default. An id must be unique across the tables here, since AddEntry drops
// an earlier row with the same id. These tables leave out keepEmpty, which is then true: a stored
// empty text counts as a value and does not bring the default back.
constexpr CSettingsRow kMiscLayoutRows[] = {
    {"Misc/Default Tab Size", kSettingDefaultTabSize, kPropInt, 4, nullptr},
    {"Misc/Show Line Numbers", kSettingShowLineNumbers, kPropInt, 1, nullptr},
    {"Misc/Last Opened Folder", kSettingLastOpenedFolder, kPropText, 0, ""},
    {"Misc/Enable Generic URLs", kSettingEnableGenericUrls, kPropInt, 1, nullptr},
    {"Misc/Run On Windows Startup", kSettingRunOnWindowsStartup, kPropInt, 0, nullptr},
    {"Misc/First Launch", kSettingFirstLaunch, kPropInt, 0, nullptr},
    {"Misc/Max History Size", kSettingMaxHistorySize, kPropInt, 50, nullptr},
    {"Misc/Max MRU Size", kSettingMaxMruSize, kPropInt, 10, nullptr},
    {"Misc/Fit Image", kSettingFitImage, kPropInt, 2, nullptr},
    {"Misc/Enable Popup Tips", kSettingEnablePopupTips, kPropInt, 1, nullptr},
    {"Layout/Main Frame", kSettingLayoutMainFrame, kPropText, 0, ""},
    {"Layout/Child Frame", kSettingLayoutChildFrame, kPropText, 0, ""},
    {"Layout/Program Start Event", kSettingLayoutProgramStartEvent, kPropInt, 0, nullptr},
    {"Layout/Program Exit Event", kSettingLayoutProgramExitEvent, kPropInt, 0, nullptr},
    {"Layout/Last Settings Path", kSettingLastSettingsPath, kPropText, 0, ""},
};

// A default stands in only for a value that is missing. With nothing stored under "Logs/Max Log
// Lines", ReadSettingValue puts 2000 into the map; a stored 0 counts as found and stays 0.
constexpr CSettingsRow kLogRows[] = {
    {"Logs/Log Levels", kSettingLogLevels, kPropInt, 0, nullptr},
    {"Logs/Max Log Lines", kSettingMaxLogLines, kPropInt, 2000, nullptr},
    {"Logs/Log Details", kSettingLogDetails, kPropInt, 0, nullptr},
};

// One group bit covers five key prefixes here, so proxies cannot be registered without the
// connection rows. Row order matters in two places: FormatValues writes attributes in this order,
// and SetValueFromText stops at the first row whose key matches. Keys must therefore differ by
// more than letter case, or a lookup that ignores case would never reach the later row. Whole keys
// are compared, so "Proxy/HTTP" and "Proxy/HTTPS" do not clash. If the user agent is stored as an
// empty text, it stays empty and the text given here is not used.
constexpr CSettingsRow kTransferRows[] = {
    {"Transfer Manager/Max Threads", kSettingMaxThreads, kPropInt, 10, nullptr},
    {"Transfer Manager/Timeout Threading", kSettingTimeoutThreading, kPropInt, 10000, nullptr},
    {"HTTP/Version", kSettingHttpVersion, kPropInt, 1, nullptr},
    {"HTTP/Enable Connection", kSettingHttpEnableConnection, kPropInt, 1, nullptr},
    {"HTTP/Connection", kSettingHttpConnection, kPropInt, 0, nullptr},
    {"HTTP/Enable User-Agent", kSettingHttpEnableUserAgent, kPropInt, 1, nullptr},
    {"HTTP/User-Agent", kSettingUserAgent, kPropText, 0,
     "Mozilla/4.0 (compatible; MSIE 6.0; Windows NT 5.0; Q312461)"},
    {"HTTP/Enable Referrer", kSettingHttpEnableReferrer, kPropInt, 1, nullptr},
    {"HTTP/Enable Cookies", kSettingHttpEnableCookies, kPropInt, 1, nullptr},
    {"HTTP/Enable Accept", kSettingHttpEnableAccept, kPropInt, 1, nullptr},
    {"HTTP/Enable Pragma No Cache", kSettingHttpEnablePragmaNoCache, kPropInt, 1, nullptr},
    {"HTTP/Enable Basic authentication", kSettingHttpEnableBasicAuthentication, kPropInt, 1,
     nullptr},
    {"HTTP/Enable NTLM authentication", kSettingHttpEnableNtlmAuthentication, kPropInt, 1, nullptr},
    {"HTTP/Enable Negotiate authentication", kSettingHttpEnableNegotiateAuthentication, kPropInt, 1,
     nullptr},
    // The least that a gzip or deflate body may decode to, in MiB (below 1: the default); a body
    // may always grow to 100 times its size. Real content grows a few times; far beyond that is
    // a bomb.
    {"HTTP/Max Decoded Size", kSettingHttpMaxDecodedSize, kPropInt, 1024, nullptr},
    {"FTP/Data Connection Type", kSettingFtpDataConnectionType, kPropInt, 1, nullptr},
    {"FTP/Clear Control Connection", kSettingFtpClearControlConnection, kPropInt, 0, nullptr},
    {"FTP/Clear DTP", kSettingFtpClearDtp, kPropInt, 0, nullptr},
    {"Proxy/All", kSettingProxyAll, kPropText, 0, ""},
    {"Proxy/HTTP", kSettingProxyHttp, kPropText, 0, ""},
    {"Proxy/HTTP enabled", kSettingProxyHttpEnabled, kPropInt, 0, nullptr},
    {"Proxy/HTTPS", kSettingProxyHttps, kPropText, 0, ""},
    {"Proxy/HTTPS enabled", kSettingProxyHttpsEnabled, kPropInt, 0, nullptr},
    {"Proxy/FTP", kSettingProxyFtp, kPropText, 0, ""},
    {"Proxy/FTP enabled", kSettingProxyFtpEnabled, kPropInt, 0, nullptr},
    {"Proxy/Skip List enabled", kSettingProxySkipListEnabled, kPropInt, 0, nullptr},
    {"Proxy/Skip List", kSettingProxySkipList, kPropText, 0, ""},
    {"Proxy/Skip Local enabled", kSettingProxySkipLocalEnabled, kPropInt, 1, nullptr},
    {"Connections/Max Connects", kSettingMaxConnects, kPropInt, 10, nullptr},
    {"Connections/Max Connects Per Site", kSettingMaxConnectsPerSite, kPropInt, 4, nullptr},
    {"Connections/Timeout Finished", kSettingTimeoutFinished, kPropInt, 1000, nullptr},
    {"Connections/Session Idle Time", kSettingSessionIdleTime, kPropInt, 60000, nullptr},
    {"Connections/Connection Delay", kSettingConnectionDelay, kPropInt, 10, nullptr},
    {"Connections/Connection Retries", kSettingConnectionRetries, kPropInt, 5, nullptr},
    {"Connections/Transfer Retries", kSettingTransferRetries, kPropInt, 10, nullptr},
    {"Connections/Connection Timeout", kSettingConnectionTimeout, kPropInt, 120, nullptr},
    {"Connections/Anonymous Password", kSettingAnonymousPassword, kPropText, 0, "plomb@"},
    {"Connections/SSL-TLS Version", kSettingSslTlsVersion, kPropInt, 1, nullptr},
    {"Connections/Reuse SSL session", kSettingReuseSslSession, kPropInt, 1, nullptr},
};

// Colours are text rows, so their defaults stand in the last column with 0 as the number. Turning
// such a row into a number row would change how its key is read: ReadSettingValue would ask for a
// DWORD where a string had been saved. Only the type of the default decides which read is used.
constexpr CSettingsRow kThumbnailRows[] = {
    {"Thumbnails/Width", kSettingThumbnailsWidth, kPropInt, 100, nullptr},
    {"Thumbnails/Height", kSettingThumbnailsHeight, kPropInt, 100, nullptr},
    {"Thumbnails/Border Width", kSettingThumbnailsBorderWidth, kPropInt, 10, nullptr},
    {"Thumbnails/Border Height", kSettingThumbnailsBorderHeight, kPropInt, 10, nullptr},
    {"Thumbnails/System Icon", kSettingThumbnailsSystemIcon, kPropInt, 1, nullptr},
    {"Thumbnails/System Icon In Thumb", kSettingThumbnailsSystemIconInThumb, kPropInt, 1, nullptr},
    {"Thumbnails/State Icon", kSettingThumbnailsStateIcon, kPropInt, 0, nullptr},
    {"Thumbnails/Border Style", kSettingThumbnailsBorderStyle, kPropInt, 0, nullptr},
    {"Thumbnails/Border Color", kSettingThumbnailsBorderColor, kPropText, 0, "#000080"},
    {"Thumbnails/Fill Style", kSettingThumbnailsFillStyle, kPropInt, 0, nullptr},
    {"Thumbnails/Fill Color", kSettingThumbnailsFillColor, kPropText, 0, "#FFFFFF"},
    {"Thumbnails/Show Name", kSettingThumbnailsShowName, kPropInt, 1, nullptr},
    {"Thumbnails/Show Info", kSettingThumbnailsShowInfo, kPropInt, 1, nullptr},
};

} // namespace

// The group is compared as a whole value and not tested bit by bit. A combination such as 1 | 2 =
// 3, or kSettingsGroupAll, matches no case and gives an empty span, not the joined rows, which is
// why RegisterDefaults asks for one group at a time. A new group needs a case here and a place in
// kGroupOrder.
std::span<const CSettingsRow> GetSettingsGroupRows(ESettingsGroup group) {
    switch (group) {
    case kSettingsGroupMiscLayout:
        // The array turns into a span with its own length, so added rows need no count. The tables
        // have static storage, which keeps the span valid after the return.
        return kMiscLayoutRows;
    case kSettingsGroupLogs:
        return kLogRows;
    case kSettingsGroupTransfer:
        return kTransferRows;
    case kSettingsGroupThumbnails:
        return kThumbnailRows;
    default:
        // An empty span makes RegisterRows do nothing, so an unknown group needs no check by the
        // caller.
        return {};
    }
}

} // namespace tollaven
