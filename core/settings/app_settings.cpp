/*
 * Registers the application's own settings with their start values, then loads the stored values
 * and brings three of them into range. RegisterAppSettings comes first: it asks the identity for
 * folders and names, makes the default texts from them and hands the rows to the schema.
 * ApplyStartupSettings follows, loading the settings and correcting the process-wide store in
 * place. The remaining functions are small helpers that return fixed, identity or property texts.
 */
#include "core/settings/app_settings.h"

#include <algorithm>

#include "core/settings/app_identity.h"
#include "core/settings/settings_persistence.h"
#include "core/settings/settings_schema.h"
#include "core/settings/settings_store.h"
#include "platform/kernel/format.h"

namespace tollaven {
namespace {

// The rows after the user agent: all fixed, string rows with no default.
constexpr CSettingsRow kLayoutRows[] = {
    {"Layout/Views", kSettingLayoutViews, kPropText, 0, nullptr},
    {"Layout/Last Settings Path", kSettingLastSettingsPath, kPropText, 0, nullptr},
    {"Layout/Link Tree", kSettingLayoutLinkTree, kPropText, 0, nullptr},
    {"Layout/Transfer Queue", kSettingLayoutTransferQueue, kPropText, 0, nullptr},
    {"Layout/Transfer Log", kSettingLayoutTransferLog, kPropText, 0, nullptr},
    {"Layout/Toolbar", kSettingLayoutToolbar, kPropText, 0, nullptr},
    {"Layout/Quick Connect", kSettingLayoutQuickConnect, kPropText, 0, nullptr},
    {"Layout/Toolbar Visible", kSettingToolbarVisible, kPropInt, 1, nullptr},
    {"Layout/Statusbar Visible", kSettingStatusbarVisible, kPropInt, 1, nullptr},
    {"Layout/QC Visible", kSettingQuickConnectVisible, kPropInt, 1, nullptr},
    {"Layout/New Task List Type", kSettingNewTaskListType, kPropText, 0, nullptr},
    {"Layout/Link Tree Width Left", kSettingLinkTreeWidthLeft, kPropInt, 0, nullptr},
    {"Layout/Link Tree Height Left", kSettingLinkTreeHeightLeft, kPropInt, 0, nullptr},
    {"Layout/Link Tree Height Right", kSettingLinkTreeHeightRight, kPropInt, 0, nullptr},
    {"Layout/Link List Columns Width", kSettingLinkListColumnsWidth, kPropText, 0, nullptr},
    {"Layout/Link List Columns Visible", kSettingLinkListColumnsVisible, kPropText, 0, nullptr},
    // Spelled so in every stored settings file.
    {"Layout/Link list columns order", kSettingLinkListColumnsOrder, kPropText, 0, nullptr},
    {"Layout/Transfer List Columns Width", kSettingTransferListColumnsWidth, kPropText, 0, nullptr},
    {"Layout/Transfer List Columns Visible", kSettingTransferListColumnsVisible, kPropText, 0,
     nullptr},
    {"Layout/Transfer List Columns Order", kSettingTransferListColumnsOrder, kPropText, 0, nullptr},
    {"Layout/Filter List Columns", kSettingFilterListColumns, kPropText, 0, nullptr},
    {"Layout/Full Screen Toolbar X", kSettingFullScreenToolbarX, kPropInt, 10, nullptr},
    {"Layout/Full Screen Toolbar Y", kSettingFullScreenToolbarY, kPropInt, 10, nullptr},
    {"Layout/Favorites Dialog", kSettingFavoritesDialog, kPropText, 0, nullptr},
    {"Layout/Passwords Dialog", kSettingPasswordsDialog, kPropText, 0, nullptr},
    {"Layout/Cookies Dialog", kSettingCookiesDialog, kPropText, 0, nullptr},
    {"Layout/List Mode", kSettingListMode, kPropInt, 4, nullptr},
};

// The toolbar keeps 80 pixels on the screen.
constexpr int32_t kToolbarMargin = 80;
// The deepest default recursion accepted at start-up: a stored 20000 becomes 10000.
constexpr int32_t kMaxDefaultRecursion = 10000;

// An int value within minimum..maximum; any other type becomes `fallback`. A range that a tiny
// screen turns upside down shrinks to its minimum.
void FitStartupInt(CPropertyMap& store, uint16_t id, int32_t minimum, int32_t maximum,
                   int32_t fallback) {
    // std::clamp is undefined when its lower limit is above its upper one. On a screen 50 pixels
    // wide the limit is 50 - 80 = -30, which this raises to 0.
    maximum = std::max(minimum, maximum);
    int32_t value = fallback;
    // Only a value held as an int is kept. A text such as "500" is not converted but replaced by
    // the fallback, which is not clamped itself, so callers must pass one within the range.
    if (store.GetType(id) == kPropInt) {
        store.GetInt(id, value);
        value = std::clamp(value, minimum, maximum);
    }
    // Written back in both cases, so a value of another type is replaced by an int.
    store.SetInt(id, value);
}

} // namespace

// The indexes in use have gaps: 1 and 2 give an empty text like any unknown index. The pointers
// are to literals, so callers must not free them.
const char* GetAppString(int index) {
    switch (index) {
    case 0:
        return "TVN.chm";
    case 3:
        return "_TVN1_app_mname_";
    case 4:
        return "_MSG_TVN_BROADCAST_";
    case 5:
        return "_TVN1_app_closing_";
    default:
        return "";
    }
}

// Any identity kind works as the index. Asking for 5 or 6 gives a data folder and creates it if it
// was not built yet; an index outside 0..11 gives an empty text.
std::string GetAppInfoText(int index) {
    std::string text;
    GetAppIdentity()->GetPath(index, text);
    return text;
}

void RegisterAppSettings() {
    // These texts are worked out once, from the identity as it is now; changing a name later does
    // not alter them. A folder that cannot be found leaves its default empty.
    CAppIdentity* identity = GetAppIdentity();
    const std::string cacheFolder = identity->GetLocalDataFolder("Cache");
    const std::string downloadFolder = identity->GetDocumentsFolder("Downloads");
    const std::string logFolder = identity->GetUserDataFolder("Log");
    // With product "P", version "2.0" and page "w" this reads "P/2.0 (w)". A page that was never
    // set leaves the brackets empty.
    const std::string userAgent =
        FormatString("%s/%s (%s)", GetAppInfoText(kIdentityProduct),
                     GetAppInfoText(kIdentityVersion), GetAppInfoText(kIdentityProductPage));

    RegisterIntSetting("Misc/Auto Expand", kSettingAutoExpand, 1);
    RegisterIntSetting("Misc/Max Recursion", kSettingMaxRecursion, 1);
    RegisterIntSetting("Misc/External Links", kSettingExternalLinks, 0);
    RegisterIntSetting("Misc/Hide Repeating Links", kSettingHideRepeatingLinks, 0);
    RegisterStringSetting("Misc/Last Opened Folder", kSettingLastOpenedFolder, "", true);
    RegisterStringSetting("Misc/Download Folder", kSettingDownloadFolder, downloadFolder, false);
    RegisterStringSetting("Misc/Cache Folder", kSettingCacheFolder, cacheFolder, false);
    RegisterStringSetting("Misc/Log Folder", kSettingLogFolder, logFolder, true);
    // Starts out as the same folder as the downloads.
    RegisterStringSetting("Misc/Check Folder", kSettingCheckFolder, downloadFolder, true);
    RegisterIntSetting("Misc/Treat Subdomains", kSettingTreatSubdomains, 0);
    RegisterIntSetting("Misc/Default Max Recursion", kSettingDefaultMaxRecursion, 10);
    RegisterIntSetting("Sound/Enable", kSettingSoundEnable, 1);
    RegisterStringSetting("HTTP/User Agent", kSettingUserAgent, userAgent, true);
    // The layout rows depend on nothing in the identity, which is why they can sit in a constant
    // table.
    GetSettingsSchema()->RegisterRows(kLayoutRows);
}

void ApplyStartupSettings(int32_t screenWidth, int32_t screenHeight) {
    // The load has to come before the fitting, so that the limits are applied to the stored
    // values.
    LoadSettings();
    CSettingsStore& store = *GetSettingsStore();
    // On a screen 1920 pixels wide the range is 0..1840, so a stored 3000 becomes 1840.
    FitStartupInt(store, kSettingFullScreenToolbarX, 0, screenWidth - kToolbarMargin, 0);
    FitStartupInt(store, kSettingFullScreenToolbarY, 0, screenHeight - kToolbarMargin, 0);
    FitStartupInt(store, kSettingDefaultMaxRecursion, 1, kMaxDefaultRecursion, 1);
}

void SaveSettingsThunk() {
    SaveSettings();
}

std::string GetPropertyText(const CPropertyMap& map, uint16_t id) {
    // Starts empty, so that is what the caller gets if GetText writes nothing.
    std::string text;
    map.GetText(id, text);
    return text;
}

std::string FormatIntText(int32_t number) {
    return FormatString("%d", number);
}

} // namespace tollaven
