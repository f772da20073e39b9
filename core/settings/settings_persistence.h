#pragma once
// Loading the settings at start-up and saving them: the registry key
// "Software\\KARSENT Software\\Tollaven\\Settings" of the current user is where they live, and
// every save also writes the whole store to "Settings.xml" in the user data folder (a copy for
// people to read; it is never read back).

#include <cstdint>
#include <string>

#include "core/settings/data_broadcast.h"
#include "core/settings/property_map.h"

namespace tollaven {

// Values put into the store at every load and never saved.
enum ERuntimeSettingId : uint16_t {
    kSettingProductPage = 20484,    // identity entry 8
    kSettingSupportAddress = 20485, // identity entry 9
    kSettingHelpFilePath = 20488,
    kSettingProgramFile = 20489,
    kSettingProgramFolder = 20490, // with its final '/'
};

// Fills the settings store: the run-time values, then every schema row from the registry key
// (a row without a stored value, and every row when the key cannot be opened, gets its
// default), then the range checks of the connection, history and thumbnail settings.
void LoadSettings();
// Writes every schema row into the registry key (created when missing) and saves it, writes
// "Settings.xml", then broadcasts kBroadcastSettingsSaved with the process id (data_broadcast.h).
void SaveSettings();
// The whole store as XML: element "Settings" holding the text "X-Settings" and then every schema
// row, written with two-blank indents and "\r\n" line ends, saved atomically (mode 0600: proxy
// addresses may carry passwords). False when the file could not be written.
bool WriteSettingsXml(const std::string& path);
// A stored value below `minimum` becomes `minimum`, above `maximum` becomes `maximum`; a missing
// value becomes `minimum`.
void ClampIntSetting(CPropertyMap& store, uint16_t id, int32_t minimum, int32_t maximum);
// The help file (GetAppString 0) in the program's folder or its "Help" folder; empty when it
// is in neither.
std::string GetHelpFilePath();

} // namespace tollaven
