#pragma once
// Resource and command ids. The numbers are fixed: stored layouts, posted messages and the
// resource files under res/ use them.

#include <cstdint>
#include <string_view>

namespace tollaven {

// Commands: one list, so that every id also has a name that tests and tools can show.
#define TOLLAVEN_COMMAND_IDS(X)                                                                    \
    X(kCommandGo, 1)                                                                               \
    X(kCommandShellBar, 32771)                                                                     \
    X(kCommandFocusAddress, 32774)                                                                 \
    X(kCommandDelete, 32775)                                                                       \
    X(kCommandNextPane, 32776)                                                                     \
    X(kCommandPrevPane, 32777)                                                                     \
    X(kCommandViewList, 32778)                                                                     \
    X(kCommandSettings, 32779)                                                                     \
    X(kCommandStop, 32780)                                                                         \
    X(kCommandProperties, 32782)                                                                   \
    X(kCommandDownload, 32784)                                                                     \
    X(kCommandGetFileInfo, 32785)                                                                  \
    X(kCommandSaveTo, 32786)                                                                       \
    X(kCommandDownloadFile, 32787)                                                                 \
    X(kCommandDownloadPage, 32788)                                                                 \
    X(kCommandDownloadSite, 32789)                                                                 \
    X(kCommandStopAll, 32790)                                                                      \
    X(kCommandVisitWebsite, 32792)                                                                 \
    X(kCommandRequestSupport, 32793)                                                               \
    X(kCommandOpenItem, 32794)                                                                     \
    X(kCommandOpenContainingFolder, 32795)                                                         \
    X(kCommandHideRepeatingLinks, 32796)                                                           \
    X(kCommandRefresh, 32797)                                                                      \
    X(kCommandDisplayMainWindow, 32798)                                                            \
    X(kCommandZoomIn, 32799)                                                                       \
    X(kCommandZoomOut, 32800)                                                                      \
    X(kCommandFullSize, 32801)                                                                     \
    X(kCommandFitImage, 32802)                                                                     \
    X(kCommandAutoFitImage, 32803)                                                                 \
    X(kCommandViewListMode, 32856)                                                                 \
    X(kCommandViewLargeIcons, 32857)                                                               \
    X(kCommandViewSmallIcons, 32858)                                                               \
    X(kCommandViewDetails, 32859)                                                                  \
    X(kCommandViewThumbnails, 32860)                                                               \
    X(kCommandViewThumbDetails, 32872)                                                             \
    X(kCommandFileNew, 57600)                                                                      \
    X(kCommandFileOpen, 57601)                                                                     \
    X(kCommandFileSave, 57603)                                                                     \
    X(kCommandFileSaveAs, 57604)                                                                   \
    X(kCommandAppAbout, 57664)                                                                     \
    X(kCommandAppExit, 57665)                                                                      \
    X(kCommandHelpFinder, 57667)                                                                   \
    X(kCommandNextWindowPane, 57680)                                                               \
    X(kCommandPrevWindowPane, 57681)

#define TOLLAVEN_DEFINE_ID(name, value) inline constexpr uint32_t name = value;
TOLLAVEN_COMMAND_IDS(TOLLAVEN_DEFINE_ID)
#undef TOLLAVEN_DEFINE_ID

struct SCommandIdName {
    uint32_t id;
    std::string_view name;
};

#define TOLLAVEN_NAME_ID(name, value) {value, #name},
inline constexpr SCommandIdName kCommandIdNames[] = {TOLLAVEN_COMMAND_IDS(TOLLAVEN_NAME_ID)};
#undef TOLLAVEN_NAME_ID

// The command's name, empty for an id that is not a known command.
constexpr std::string_view FindCommandName(uint32_t id) {
    for (const SCommandIdName& entry : kCommandIdNames) {
        if (entry.id == id) {
            return entry.name;
        }
    }
    return {};
}

// The window layer's own texts.
inline constexpr uint32_t kStringIdleMessage = 57345; // "Ready", the status bar's resting text
inline constexpr uint32_t kStringIndicatorCaps = 59137;
inline constexpr uint32_t kStringIndicatorNum = 59138;
inline constexpr uint32_t kStringIndicatorScroll = 59139;

// The controls' texts, dialogs and pictures.
inline constexpr uint32_t kStringBrowseFolder = 135; // the folder picker's title
inline constexpr uint32_t kDialogBrowseFolder = 261;
inline constexpr uint32_t kControlBrowseFolderButton = 1009;
inline constexpr uint32_t kControlFolderCombo = 1027;
inline constexpr uint32_t kBitmapGoButton = 249; // on magenta, the address bar's go button
// The link list: the progress of "Save to..." and the header's sort arrows (on magenta).
inline constexpr uint32_t kDialogCopyLocalFiles = 263;
inline constexpr uint32_t kBitmapSortAscending = 182;
inline constexpr uint32_t kBitmapSortDescending = 183;

// The Options dialog and its pages.
inline constexpr uint32_t kDialogOptions = 216;
inline constexpr uint32_t kDialogOptionsGeneral = 135;
inline constexpr uint32_t kDialogOptionsFtp = 2085;
inline constexpr uint32_t kDialogOptionsProxy = 2087;
inline constexpr uint32_t kDialogOptionsConnection = 2088;
inline constexpr uint32_t kDialogOptionsHttp = 2089;
inline constexpr uint32_t kDialogProxyEntry = 2090;
inline constexpr uint32_t kStringOptionsGeneral = 141;
inline constexpr uint32_t kStringSelectDownloadFolder = 142;
inline constexpr uint32_t kStringOptionsProxy = 2081;
inline constexpr uint32_t kStringOptionsConnection = 2083;
inline constexpr uint32_t kStringOptionsHttp = 2084;
inline constexpr uint32_t kStringOptionsFtp = 2086;
inline constexpr uint32_t kBitmapOptionsHeader = 226; // on magenta, left in the header band
inline constexpr uint32_t kBitmapOptionsRetries = 2093;
inline constexpr uint32_t kBitmapOptionsFtp = 2094;
inline constexpr uint32_t kBitmapOptionsDownloads = 2095;
inline constexpr uint32_t kBitmapOptionsHttp = 2096;
// The dialogs of downloads, worker questions and link properties, and their texts.
inline constexpr uint32_t kDialogDownloadSite = 129;
inline constexpr uint32_t kDialogCredentials = 159;
inline constexpr uint32_t kDialogLinkProperties = 217;
inline constexpr uint32_t kDialogReplaceFile = 258;
inline constexpr uint32_t kDialogDownload = 260;
inline constexpr uint32_t kStringFileDescription = 163; // "Size: %s, Time modified: %s"
inline constexpr uint32_t kStringFileExists = 249;      // "... already contains a file named '%s'."
// The main window: its menus, keys and toolbar, the address bar, the About box and their texts.
inline constexpr uint32_t kMenuMain = 143;
inline constexpr uint32_t kMenuTray = 144; // its first popup is the tray icon's menu
inline constexpr uint32_t kAcceleratorMain = 143;
inline constexpr uint32_t kToolBarMain = 128;
inline constexpr uint32_t kBitmapMainToolBar = 128; // 20 x 20 buttons on magenta
inline constexpr uint32_t kStringDocument = 143; // "Tollaven\n..."; its first part is the tray tip
inline constexpr uint32_t kStringAboutDescription = 164;
inline constexpr uint32_t kStringAboutLegal = 165;
inline constexpr uint32_t kControlAddressCombo = 1005;
inline constexpr uint32_t kDialogAbout = 100;
inline constexpr uint32_t kControlAboutVersion = 1014;
inline constexpr uint32_t kControlAboutDescription = 1015;
inline constexpr uint32_t kControlAboutLegal = 1016;

// Icons.
inline constexpr uint32_t kIconProgram = 143;
// Drawn for file types when the desktop has no icon theme.
inline constexpr uint32_t kIconFallbackFile = 3000;
inline constexpr uint32_t kIconFallbackText = 3001;
inline constexpr uint32_t kIconFallbackHtml = 3002;
inline constexpr uint32_t kIconFallbackImage = 3003;
inline constexpr uint32_t kIconFallbackAudio = 3004;
inline constexpr uint32_t kIconFallbackVideo = 3005;
inline constexpr uint32_t kIconFallbackArchive = 3006;
inline constexpr uint32_t kIconFallbackScript = 3007;
inline constexpr uint32_t kIconFallbackMail = 3008;
inline constexpr uint32_t kIconFallbackFolder = 3009;
inline constexpr uint32_t kIconFallbackOpenFolder = 3010;

} // namespace tollaven
