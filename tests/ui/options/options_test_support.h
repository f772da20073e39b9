#pragma once
// What the Options tests share: the settings store at its defaults with a download folder that
// exists, a fresh read of the saved settings, and the dialog run by a script.

#include <gtest/gtest.h>

#include <QDialog>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>

#include "core/settings/app_identity.h"
#include "core/settings/app_settings.h"
#include "core/settings/registry_key.h"
#include "core/settings/setting_ids.h"
#include "core/settings/settings_persistence.h"
#include "core/settings/settings_schema.h"
#include "core/settings/settings_store.h"
#include "net/auth/password_store.h"
#include "platform/registry/registry.h"

namespace tollaven::testing {

// Every schema row as the saved settings hold it, read into a new map: the key's values as a
// later run would load them.
inline std::map<uint16_t, std::string> ReadSavedSettings() {
    const CSettingsSchema& schema = *GetSettingsSchema();
    CPropertyMap fresh;
    CRegistryKey key;
    const std::string path = GetAppIdentity()->GetRegistryKey("Settings");
    EXPECT_NE(key.Open(path, true, GetCurrentUserRoot()), CRegistryKey::kOpenFailed);
    std::map<uint16_t, std::string> values;
    for (int i = 0; i < schema.GetEntryCount(); ++i) {
        ReadSettingValue(schema.GetEntry(i), key, fresh);
        values[schema.GetEntry(i).id] = fresh.GetTextValue(schema.GetEntry(i).id);
    }
    key.Close();
    return values;
}

// The ids whose values differ between two reads.
inline std::map<uint16_t, std::string>
ChangedSettings(const std::map<uint16_t, std::string>& before,
                const std::map<uint16_t, std::string>& after) {
    std::map<uint16_t, std::string> changed;
    for (const auto& [id, value] : after) {
        const auto old = before.find(id);
        if (old == before.end() || old->second != value)
            changed[id] = value;
    }
    return changed;
}

class COptionsTest : public ::testing::Test {
protected:
    void SetUp() override {
        CSettingsSchema* schema = GetSettingsSchema();
        schema->RegisterDefaults(kSettingsGroupAll);
        RegisterAppSettings();
        GetSettingsStore()->RemoveAll();
        for (int i = 0; i < schema->GetEntryCount(); ++i)
            CSettingsSchema::ApplyDefault(schema->GetEntry(i), *GetSettingsStore());
        m_folder = std::filesystem::path(std::getenv("HOME")) / "options-test";
        std::filesystem::remove_all(m_folder);
        std::filesystem::create_directories(m_folder / "downloads");
        GetSettingsStore()->SetText(kSettingDownloadFolder, (m_folder / "downloads").string());
        GetPasswordStore()->RemoveAll();
    }
    void TearDown() override {
        GetPasswordStore()->RemoveAll();
        std::filesystem::remove_all(m_folder);
    }

    std::filesystem::path m_folder;
};

} // namespace tollaven::testing
