#pragma once
// The application's own settings rows (folders, sound, user agent, the layout of the main window
// and its lists), the start-up step that loads the settings and keeps a few in range, and the
// program's fixed texts.

#include <cstdint>
#include <string>

#include "core/property_map.h"

namespace tollaven {

// Ids of the rows that RegisterAppSettings adds.
enum EAppSettingId : uint16_t {
    kSettingAutoExpand = 0x1000,
    kSettingMaxRecursion = 0x1001,
    kSettingHideRepeatingLinks = 0x1002,
    kSettingExternalLinks = 0x1003,
    kSettingTreatSubdomains = 0x100E,
    kSettingLastOpenedFolder = 0x500E,
    kSettingDownloadFolder = 0x500D,
    kSettingCacheFolder = 0x500F,
    kSettingLogFolder = 0x500C,
    kSettingCheckFolder = 0x700B,
    kSettingDefaultMaxRecursion = 0x0408,
    kSettingSoundEnable = 0x501D,
    kSettingUserAgent = 0x5204,
    kSettingLayoutViews = 0x0401,
    kSettingLastSettingsPath = 0x5018,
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

// The fixed texts: 0 "TVN.chm" (help file), 3 "_TVN1_app_mname_" (running-instance lock),
// 4 "_MSG_TVN_BROADCAST_" (the message running copies notify each other with), 5
// "_TVN1_app_closing_" (closing-instance lock). Any other index gives "", never null.
const char* GetAppString(int index);
// An entry of the application identity: 1 product name, 2 version, 8 the product's web page.
std::string GetAppInfoText(int index);

// Registers the application's rows into the process-wide schema (after all groups of the
// schema itself). Once at start-up, after the identity is set and before any setting is read.
void RegisterAppSettings();
// Loads the settings (LoadSettings) and fits the full-screen toolbar position to a screen of
// the given size and the default recursion depth to 1..10000.
void ApplyStartupSettings(int32_t screenWidth, int32_t screenHeight);
// SaveSettings, for the shut-down and the Options dialog.
void SaveSettingsThunk();

// The text of an id's value; how string settings are read.
std::string GetPropertyText(const CPropertyMap& map, uint16_t id);
// "%d".
std::string FormatIntText(int32_t number);

} // namespace tollaven
