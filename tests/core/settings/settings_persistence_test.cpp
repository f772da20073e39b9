#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

#include "core/files/file_system.h"
#include "core/settings/app_identity.h"
#include "core/settings/app_settings.h"
#include "core/settings/registry_key.h"
#include "core/settings/settings_persistence.h"
#include "core/settings/settings_schema.h"
#include "core/settings/settings_store.h"
#include "core/tags/tag_node.h"
#include "core/tags/tag_parser.h"
#include "core/text/text_split.h"
#include "tests/core/settings/app_environment_test_support.h"

namespace tollaven {
namespace {

constexpr const char* kSettingsKey = "Software\\KARSENT Software\\Tollaven\\Settings";

uint32_t g_hookCode = 0;
int64_t g_hookValue = 0;

void RecordBroadcast(uint32_t code, int64_t value) {
    g_hookCode = code;
    g_hookValue = value;
}

int32_t GetStoredInt(uint16_t id) {
    int32_t value = 0;
    GetSettingsStore()->GetInt(id, value);
    return value;
}

std::string GetStoredText(uint16_t id) {
    std::string text;
    GetSettingsStore()->GetText(id, text);
    return text;
}

class SettingsPersistenceTest : public ::testing::Test {
protected:
    SettingsPersistenceTest() {
        RegisterAppSettings();
        GetSettingsStore()->RemoveAll();
    }
    ~SettingsPersistenceTest() override {
        SetBroadcastHook(nullptr);
        GetSettingsStore()->RemoveAll();
    }

    testing::CAppTestEnvironment m_environment;
};

TEST_F(SettingsPersistenceTest, WithoutAKeyEveryRowGetsItsDefault) {
    LoadSettings();
    const CSettingsSchema& schema = *GetSettingsSchema();
    CPropertyMap defaults;
    for (int i = 0; i < schema.GetEntryCount(); ++i)
        CSettingsSchema::ApplyDefault(schema.GetEntry(i), defaults);
    for (int i = 0; i < schema.GetEntryCount(); ++i) {
        const CSettingsEntry& entry = schema.GetEntry(i);
        std::string expected;
        std::string loaded;
        defaults.GetText(entry.id, expected);
        GetSettingsStore()->GetText(entry.id, loaded);
        EXPECT_EQ(loaded, expected) << entry.key;
    }
    EXPECT_EQ(GetStoredInt(28672), 10); // "Connections/Max Connects"
    // Loading writes nothing.
    EXPECT_FALSE(FileExists(m_environment.GetRegistryFile()));
}

TEST_F(SettingsPersistenceTest, RunTimeValuesAreLoadedButNeverSaved) {
    GetAppIdentity()->SetValue(kIdentityProductPage, "https://page.example/");
    GetAppIdentity()->SetValue(kIdentitySupportAddress, "help@example.org");
    LoadSettings();
    GetAppIdentity()->SetValue(kIdentityProductPage, "");
    GetAppIdentity()->SetValue(kIdentitySupportAddress, "");
    EXPECT_EQ(GetStoredText(kSettingProductPage), "https://page.example/");
    EXPECT_EQ(GetStoredText(kSettingSupportAddress), "help@example.org");
    EXPECT_EQ(GetStoredText(kSettingProgramFile), GetProgramFilePath());
    EXPECT_EQ(GetStoredText(kSettingProgramFolder), GetProgramFolder() + "/");
    EXPECT_EQ(GetStoredText(kSettingHelpFilePath), GetHelpFilePath());
    SaveSettings();
    CRegistryKey key;
    ASSERT_NE(key.Open(kSettingsKey, true, GetCurrentUserRoot()), CRegistryKey::kOpenFailed);
    CRegistryKeyInfo info;
    ASSERT_TRUE(key.QueryInfo(info));
    EXPECT_EQ(info.valueCount, 0u); // every value lives in a section subkey
    std::string text;
    EXPECT_FALSE(key.ReadString("Misc/Product Page", text));
}

TEST_F(SettingsPersistenceTest, StoredValuesAreKeptInRange) {
    const struct {
        const char* key;
        uint16_t id;
        int64_t stored; // -1: not stored
        int32_t loaded;
    } cases[] = {
        {"Connections/Max Connects", 28672, 0, 1},
        {"Connections/Max Connects Per Site", 28673, 500, 200},
        {"Connections/Connection Retries", 28680, 1001, 1000},
        {"Connections/Transfer Retries", 28681, 0xFFFFFFFF, 0}, // -1
        {"Connections/Connection Delay", 28682, 3601, 3600},
        {"Connections/Connection Timeout", 28678, 5, 10},
        {"Connections/SSL-TLS Version", 28684, 7, 3},
        {"Misc/Max History Size", 20511, 999, 999},
        {"Misc/Max MRU Size", 20512, 21, 20},
        {"Thumbnails/Width", 20513, 15, 16},
        {"Thumbnails/Height", 20514, 401, 400},
        {"Thumbnails/Border Width", 20515, 51, 50},
        {"Thumbnails/Border Height", 20516, 0x80000000, 0},
    };
    {
        CRegistryKey key;
        ASSERT_EQ(key.Open(kSettingsKey, false, GetCurrentUserRoot()), CRegistryKey::kCreated);
        for (const auto& test : cases)
            ASSERT_TRUE(key.WriteDword(test.key, static_cast<uint32_t>(test.stored)));
    }
    LoadSettings();
    for (const auto& test : cases)
        EXPECT_EQ(GetStoredInt(test.id), test.loaded) << test.key;
}

TEST_F(SettingsPersistenceTest, ClampsLikeItsTable) {
    CPropertyMap map;
    map.SetInt(1, 0);
    map.SetInt(2, 500);
    map.SetInt(3, 50);
    map.SetText(4, "250");
    ClampIntSetting(map, 1, 1, 200);
    ClampIntSetting(map, 2, 1, 200);
    ClampIntSetting(map, 3, 1, 200);
    ClampIntSetting(map, 4, 1, 200);
    ClampIntSetting(map, 5, 16, 400); // missing
    int32_t values[6] = {};
    for (int id = 1; id <= 5; ++id)
        map.GetInt(static_cast<uint16_t>(id), values[id]);
    EXPECT_EQ(values[1], 1);
    EXPECT_EQ(values[2], 200);
    EXPECT_EQ(values[3], 50);
    EXPECT_EQ(values[4], 200);
    EXPECT_EQ(values[5], 16);
}

TEST_F(SettingsPersistenceTest, SavedSettingsLoadBack) {
    SetBroadcastHook(RecordBroadcast);
    g_hookCode = 0;
    LoadSettings();
    CSettingsStore& store = *GetSettingsStore();
    store.SetInt(28672, 33);
    store.SetText(kSettingDownloadFolder, "/srv/downloads");
    store.SetText(0x6002, "http://user:secret@proxy:3128"); // "Proxy/HTTP"
    store.SetText(kSettingLinkListColumnsWidth, "50:100:");
    store.SetInt(kSettingToolbarVisible, 0);
    SaveSettings();
    EXPECT_EQ(g_hookCode, kBroadcastSettingsSaved);
    EXPECT_EQ(g_hookValue, static_cast<int64_t>(::getpid()));

    store.RemoveAll();
    LoadSettings();
    EXPECT_EQ(GetStoredInt(28672), 33);
    EXPECT_EQ(GetStoredText(kSettingDownloadFolder), "/srv/downloads");
    EXPECT_EQ(GetStoredText(0x6002), "http://user:secret@proxy:3128");
    EXPECT_EQ(GetStoredText(kSettingLinkListColumnsWidth), "50:100:");
    EXPECT_EQ(GetStoredInt(kSettingToolbarVisible), 0);

    // The file holds secrets: only its owner may read it, and a second copy sees the values.
    struct stat info {};
    ASSERT_EQ(::stat(m_environment.GetRegistryFile().c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    CRegistryHive other(m_environment.GetRegistryFile(), false);
    CRegistryValue value;
    ASSERT_EQ(
        other.QueryValue({"Software", "KARSENT Software", "Tollaven", "Settings", "Connections"},
                         "Max Connects", value),
        kRegOk);
    EXPECT_EQ(value, CRegistryValue::FromDword(33));
}

TEST_F(SettingsPersistenceTest, SettingsXmlMirrorsTheStore) {
    LoadSettings();
    GetSettingsStore()->SetText(kSettingDownloadFolder, "/srv/a <b> & c");
    SaveSettings();
    const std::string path = m_environment.GetDataFolder() + "/Settings.xml";
    const std::string text = testing::ReadWholeFile(path);
    EXPECT_TRUE(text.starts_with("<Settings>\r\n  X-Settings\r\n  <"));
    EXPECT_NE(text.find("<Download_Folder>/srv/a &lt;b&gt; &amp; c</Download_Folder>\r\n"),
              std::string::npos);
    struct stat info {};
    ASSERT_EQ(::stat(path.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);

    CTagNode tree;
    CTagParser(ETagParseMode::kXml).ParseText(tree, text, nullptr);
    CTagNode* settings = tree.FindChild("Settings", false, {}, {}, kTagClosedElement, true);
    ASSERT_NE(settings, nullptr);
    ASSERT_GT(settings->GetChildCount(), 1u);
    EXPECT_EQ(settings->GetChild(0)->GetType(), kTagText);
    EXPECT_EQ(TrimWhiteSpace(settings->GetChild(0)->GetMarkup()), "X-Settings");
    std::string folder;
    EXPECT_TRUE(settings->ReadString("Misc/Download Folder", folder));
    EXPECT_EQ(folder, "/srv/a <b> & c");

    if (std::system("command -v xmllint >/dev/null 2>&1") == 0) {
        const std::string command = "xmllint --noout '" + path + "' 2>/dev/null";
        EXPECT_EQ(std::system(command.c_str()), 0) << "Settings.xml is not well-formed";
    }
}

TEST_F(SettingsPersistenceTest, FailedXmlWriteLeavesTheOldFile) {
    EXPECT_FALSE(WriteSettingsXml(m_environment.GetHome() + "/missing/Settings.xml"));
    const std::string path = m_environment.GetHome() + "/Settings.xml";
    testing::WriteWholeFile(path, "old");
    // Root writes anywhere: the write runs as `nobody` then, for whom the folder is closed too.
    ::chmod(m_environment.GetHome().c_str(), 0500);
    const int written = testing::RunUnprivileged([&] { return WriteSettingsXml(path) ? 1 : 0; });
    ::chmod(m_environment.GetHome().c_str(), 0755);
    EXPECT_EQ(written, 0);
    EXPECT_EQ(testing::ReadWholeFile(path), "old");
}

TEST_F(SettingsPersistenceTest, HelpFileIsLookedForBesideTheProgram) {
    // The test program's folder has no help file.
    EXPECT_EQ(GetHelpFilePath(), "");
}

} // namespace
} // namespace tollaven
