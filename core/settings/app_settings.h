#pragma once
// The application's own settings rows (folders, sound, user agent, the layout of the main window
// and its lists), the start-up step that loads the settings and keeps a few in range, and the
// program's fixed texts.

#include <cstdint>
#include <string>

#include "core/settings/property_map.h"
#include "core/settings/setting_ids.h"

namespace tollaven {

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
