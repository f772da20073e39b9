/*
 * Moves the application's settings between the shared store and their saved forms. Loading fills
 * in values worked out at run time, then goes through the schema, taking each entry from the
 * registry key or, if that cannot be opened, from its default, and finally forces certain integers
 * into range. Saving goes through the same schema twice, into the registry and into an XML copy,
 * then announces it. The store, schema and identity come from global accessors and are used
 * without a null check, so they must exist first.
 */
#include "core/settings/settings_persistence.h"

#include <unistd.h>

#include <cstdio>
#include <limits>

#include "core/base/byte_stream.h"
#include "core/files/file_system.h"
#include "core/settings/app_identity.h"
#include "core/settings/app_settings.h"
#include "core/settings/registry_key.h"
#include "core/settings/settings_schema.h"
#include "core/settings/settings_store.h"
#include "core/tags/tag_node.h"
#include "core/text/string_write_stream.h"
#include "platform/kernel/atomic_file.h"

namespace tollaven {
namespace {

// One integer setting and its allowed range, both ends included.
struct CClampRow {
    uint16_t id;
    int32_t minimum;
    int32_t maximum;
};

// In this order: "Connections/Max Connects", "Connections/Max Connects Per Site",
// "Connections/Connection Retries", "Connections/Transfer Retries", "Connections/Connection
// Delay", "Connections/Connection Timeout", "Connections/SSL-TLS Version", "Misc/Max History
// Size", "Misc/Max MRU Size", "Thumbnails/Width", "Thumbnails/Height", "Thumbnails/Border
// Width", "Thumbnails/Border Height".
constexpr CClampRow kClampRows[] = {
    {28672, 1, 200},   {28673, 1, 200}, {28680, 0, 1000}, {28681, 0, 1000}, {28682, 0, 3600},
    {28678, 10, 3600}, {28684, 0, 3},   {20511, 0, 1000}, {20512, 0, 20},   {20513, 16, 400},
    {20514, 16, 400},  {20515, 0, 50},  {20516, 0, 50},
};

// The last part of the registry path; loading and saving must both use it to meet at the same key.
constexpr const char* kSettingsSubkey = "Settings";
constexpr const char* kSettingsXmlName = "Settings.xml";
// Read and write for the file's owner, nothing for group or others.
constexpr unsigned kSettingsXmlMode = 0600;

void PutRuntimeValues(CPropertyMap& store) {
    store.SetText(kSettingHelpFilePath, GetHelpFilePath());
    store.SetText(kSettingProductPage, GetAppInfoText(kIdentityProductPage));
    store.SetText(kSettingSupportAddress, GetAppInfoText(kIdentitySupportAddress));
    const std::string program = GetProgramFilePath();
    store.SetText(kSettingProgramFile, program);
    // The folder keeps its final slash: "/opt/app/run" gives "/opt/app/". A path without a slash
    // gives an empty folder.
    const size_t slash = program.rfind('/');
    store.SetText(kSettingProgramFolder,
                  slash == std::string::npos ? std::string() : program.substr(0, slash + 1));
}

} // namespace

void LoadSettings() {
    CSettingsStore& store = *GetSettingsStore();
    const CSettingsSchema& schema = *GetSettingsSchema();
    PutRuntimeValues(store);
    const std::string keyPath = GetAppIdentity()->GetRegistryKey(kSettingsSubkey);
    CRegistryKey key;
    // Opened read-only, so loading never creates the key. An empty path or a failed open sends
    // every entry to its default instead.
    const bool opened = !keyPath.empty() &&
                        key.Open(keyPath, true, GetCurrentUserRoot()) != CRegistryKey::kOpenFailed;
    for (int i = 0; i < schema.GetEntryCount(); ++i) {
        if (opened)
            ReadSettingValue(schema.GetEntry(i), key, store);
        else
            CSettingsSchema::ApplyDefault(schema.GetEntry(i), store);
    }
    key.Close();
    // Runs last so that the limits hold for values from the registry and for defaults alike.
    for (const CClampRow& row : kClampRows)
        ClampIntSetting(store, row.id, row.minimum, row.maximum);
}

// The two copies are independent: a registry key that cannot be opened does not stop the XML file
// from being written. The broadcast goes out at the end in either case and carries this process's
// id.
void SaveSettings() {
    const CSettingsStore& store = *GetSettingsStore();
    const CSettingsSchema& schema = *GetSettingsSchema();
    CAppIdentity& identity = *GetAppIdentity();
    const std::string keyPath = identity.GetRegistryKey(kSettingsSubkey);
    CRegistryKey key;
    if (!keyPath.empty() &&
        key.Open(keyPath, false, GetCurrentUserRoot()) != CRegistryKey::kOpenFailed) {
        for (int i = 0; i < schema.GetEntryCount(); ++i)
            WriteSettingValue(schema.GetEntry(i), store, key);
        key.Close(); // saves the registry file
    }
    // The user is not told (the registry holds the settings); the log says what went wrong.
    const std::string xmlPath = PrepareUserDataFile(kSettingsXmlName);
    if (xmlPath.empty() || !WriteSettingsXml(xmlPath))
        std::fprintf(stderr, "Tollaven: could not save \"%s\" in the data folder\n",
                     kSettingsXmlName);
    PostDataBroadcast(kBroadcastSettingsSaved, static_cast<int64_t>(::getpid()));
}

bool WriteSettingsXml(const std::string& path) {
    const CSettingsStore& store = *GetSettingsStore();
    const CSettingsSchema& schema = *GetSettingsSchema();
    CTagNode document;
    CTagNode* settings = document.AddChild("Settings", {}, {}, kTagClosedElement);
    settings->AddChild({}, {}, "X-Settings", kTagText);
    for (int i = 0; i < schema.GetEntryCount(); ++i)
        WriteSettingValue(schema.GetEntry(i), store, *settings);
    CStringWriteStream stream;
    // The whole document is built in memory first, so if this fails the file at `path` has not
    // been touched.
    if (!document.Write(stream, "  ", "", "\r\n", kTagMaskAll, false))
        return false;
    return WriteFileAtomically(path, stream.GetText(), kSettingsXmlMode);
}

// A missing setting is given the minimum, not a default. With the range 10 to 3600, a missing
// value or 5 becomes 10, 5000 becomes 3600, and 60 is left without a write. `minimum` must not
// exceed `maximum`.
void ClampIntSetting(CPropertyMap& store, uint16_t id, int32_t minimum, int32_t maximum) {
    if (!store.Has(id)) {
        store.SetInt(id, minimum);
        return;
    }
    int32_t value = 0;
    store.GetInt(id, value);
    if (value < minimum)
        store.SetInt(id, minimum);
    else if (value > maximum)
        store.SetInt(id, maximum);
}

std::string GetHelpFilePath() {
    const std::string folder = GetProgramFolder();
    const std::string name = GetAppString(0);
    // The program folder is tried before its Help subfolder, so a file beside the program wins
    // when both exist. If neither exists the result is empty.
    for (const std::string& path : {folder + "/" + name, folder + "/Help/" + name}) {
        if (FileExists(path))
            return path;
    }
    return {};
}

} // namespace tollaven
