#pragma once
// The ids of the settings: the schema's own rows and the rows the application adds at start-up.
// Settings are read and written by these ids, never by their key texts.

#include <cstdint>

namespace tollaven {

enum ESettingId : uint16_t {
    // Misc
    kSettingDefaultTabSize = 0x5014,      // "Misc/Default Tab Size"
    kSettingShowLineNumbers = 0x5015,     // "Misc/Show Line Numbers"
    kSettingLastOpenedFolder = 0x500E,    // "Misc/Last Opened Folder"
    kSettingEnableGenericUrls = 0x5019,   // "Misc/Enable Generic URLs"
    kSettingRunOnWindowsStartup = 0x501B, // "Misc/Run On Windows Startup"
    kSettingFirstLaunch = 0x501E,         // "Misc/First Launch"
    kSettingMaxHistorySize = 0x501F,      // "Misc/Max History Size"
    kSettingMaxMruSize = 0x5020,          // "Misc/Max MRU Size"
    kSettingFitImage = 0x502F,            // "Misc/Fit Image"
    kSettingAutosaveQueue = 0x5031,       // no key text: the queue saved after each item command
    kSettingEnablePopupTips = 0x5032,     // "Misc/Enable Popup Tips"
    // Layout
    kSettingLayoutMainFrame = 0x5100,         // "Layout/Main Frame"
    kSettingLayoutChildFrame = 0x5101,        // "Layout/Child Frame"
    kSettingLayoutProgramStartEvent = 0x5102, // "Layout/Program Start Event"
    kSettingLayoutProgramExitEvent = 0x5103,  // "Layout/Program Exit Event"
    kSettingLastSettingsPath = 0x5018,        // "Layout/Last Settings Path"
    // Logs
    kSettingLogLevels = 0x5016,   // "Logs/Log Levels"
    kSettingMaxLogLines = 0x5017, // "Logs/Max Log Lines"
    kSettingLogDetails = 0x700E,  // "Logs/Log Details"
    // Transfer Manager
    kSettingMaxThreads = 0x7002,       // "Transfer Manager/Max Threads"
    kSettingTimeoutThreading = 0x7005, // "Transfer Manager/Timeout Threading"
    // HTTP
    kSettingHttpVersion = 0x5200,                       // "HTTP/Version"
    kSettingHttpEnableConnection = 0x5201,              // "HTTP/Enable Connection"
    kSettingHttpConnection = 0x5202,                    // "HTTP/Connection"
    kSettingHttpEnableUserAgent = 0x5203,               // "HTTP/Enable User-Agent"
    kSettingUserAgent = 0x5204,                         // "HTTP/User-Agent"
    kSettingHttpEnableReferrer = 0x5205,                // "HTTP/Enable Referrer"
    kSettingHttpEnableCookies = 0x5206,                 // "HTTP/Enable Cookies"
    kSettingHttpEnableAccept = 0x5207,                  // "HTTP/Enable Accept"
    kSettingHttpEnablePragmaNoCache = 0x5208,           // "HTTP/Enable Pragma No Cache"
    kSettingHttpEnableBasicAuthentication = 0x5209,     // "HTTP/Enable Basic authentication"
    kSettingHttpEnableNtlmAuthentication = 0x520A,      // "HTTP/Enable NTLM authentication"
    kSettingHttpEnableNegotiateAuthentication = 0x520B, // "HTTP/Enable Negotiate authentication"
    kSettingHttpMaxDecodedSize = 0x520C,                // "HTTP/Max Decoded Size" (MiB)
    // FTP
    kSettingFtpDataConnectionType = 0x5300,     // "FTP/Data Connection Type"
    kSettingFtpClearControlConnection = 0x5301, // "FTP/Clear Control Connection"
    kSettingFtpClearDtp = 0x5302,               // "FTP/Clear DTP"
    // Proxy
    kSettingProxyAll = 0x6000,              // "Proxy/All"
    kSettingProxyHttp = 0x6002,             // "Proxy/HTTP"
    kSettingProxyHttpEnabled = 0x6003,      // "Proxy/HTTP enabled"
    kSettingProxyHttps = 0x6004,            // "Proxy/HTTPS"
    kSettingProxyHttpsEnabled = 0x6005,     // "Proxy/HTTPS enabled"
    kSettingProxyFtp = 0x6006,              // "Proxy/FTP"
    kSettingProxyFtpEnabled = 0x6007,       // "Proxy/FTP enabled"
    kSettingProxySkipListEnabled = 0x600D,  // "Proxy/Skip List enabled"
    kSettingProxySkipList = 0x600E,         // "Proxy/Skip List"
    kSettingProxySkipLocalEnabled = 0x600F, // "Proxy/Skip Local enabled"
    // Connections
    kSettingMaxConnects = 0x7000,        // "Connections/Max Connects"
    kSettingMaxConnectsPerSite = 0x7001, // "Connections/Max Connects Per Site"
    kSettingTimeoutFinished = 0x7004,    // "Connections/Timeout Finished"
    kSettingSessionIdleTime = 0x7007,    // "Connections/Session Idle Time"
    kSettingConnectionDelay = 0x700A,    // "Connections/Connection Delay"
    kSettingConnectionRetries = 0x7008,  // "Connections/Connection Retries"
    kSettingTransferRetries = 0x7009,    // "Connections/Transfer Retries"
    kSettingConnectionTimeout = 0x7006,  // "Connections/Connection Timeout"
    kSettingAnonymousPassword = 0x600C,  // "Connections/Anonymous Password"
    kSettingSslTlsVersion = 0x700C,      // "Connections/SSL-TLS Version"
    kSettingReuseSslSession = 0x700D,    // "Connections/Reuse SSL session"
    // Thumbnails
    kSettingThumbnailsWidth = 0x5021,             // "Thumbnails/Width"
    kSettingThumbnailsHeight = 0x5022,            // "Thumbnails/Height"
    kSettingThumbnailsBorderWidth = 0x5023,       // "Thumbnails/Border Width"
    kSettingThumbnailsBorderHeight = 0x5024,      // "Thumbnails/Border Height"
    kSettingThumbnailsSystemIcon = 0x5026,        // "Thumbnails/System Icon"
    kSettingThumbnailsSystemIconInThumb = 0x5027, // "Thumbnails/System Icon In Thumb"
    kSettingThumbnailsStateIcon = 0x5028,         // "Thumbnails/State Icon"
    kSettingThumbnailsBorderStyle = 0x5029,       // "Thumbnails/Border Style"
    kSettingThumbnailsBorderColor = 0x502A,       // "Thumbnails/Border Color"
    kSettingThumbnailsFillStyle = 0x502B,         // "Thumbnails/Fill Style"
    kSettingThumbnailsFillColor = 0x502C,         // "Thumbnails/Fill Color"
    kSettingThumbnailsShowName = 0x502D,          // "Thumbnails/Show Name"
    kSettingThumbnailsShowInfo = 0x502E,          // "Thumbnails/Show Info"

    // Added by RegisterAppSettings
    kSettingAutoExpand = 0x1000,
    kSettingMaxRecursion = 0x1001,
    kSettingHideRepeatingLinks = 0x1002,
    kSettingExternalLinks = 0x1003,
    kSettingTreatSubdomains = 0x100E,
    kSettingDownloadFolder = 0x500D,
    kSettingCacheFolder = 0x500F,
    kSettingLogFolder = 0x500C,
    kSettingCheckFolder = 0x700B,
    kSettingDefaultMaxRecursion = 0x0408,
    kSettingSoundEnable = 0x501D,
    kSettingLayoutViews = 0x0401,
    kSettingLayoutLinkTree = 0x03E8,
    kSettingLayoutTransferQueue = 0x03E9,
    kSettingLayoutTransferLog = 0x03EA,
    kSettingLayoutToolbar = 0x03ED,
    kSettingLayoutQuickConnect = 0x03EE,
    kSettingToolbarVisible = 0x03EF,
    kSettingStatusbarVisible = 0x03F0,
    kSettingQuickConnectVisible = 0x03F1,
    kSettingNewTaskListType = 0x03FE,
    kSettingLinkTreeWidthLeft = 0x03F3,
    kSettingLinkTreeHeightLeft = 0x03F4,
    kSettingLinkTreeHeightRight = 0x03F5,
    kSettingLinkListColumnsWidth = 0x03F7,
    kSettingLinkListColumnsVisible = 0x03F8,
    kSettingLinkListColumnsOrder = 0x03F9,
    kSettingTransferListColumnsWidth = 0x03FA,
    kSettingTransferListColumnsVisible = 0x03FB,
    kSettingTransferListColumnsOrder = 0x03FC,
    kSettingFilterListColumns = 0x03FD,
    kSettingFullScreenToolbarX = 0x03FF,
    kSettingFullScreenToolbarY = 0x0400,
    kSettingFavoritesDialog = 0x0404,
    kSettingPasswordsDialog = 0x0405,
    kSettingCookiesDialog = 0x0406,
    kSettingListMode = 0x0407,
};

} // namespace tollaven
