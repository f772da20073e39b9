/*
 * Checks the settings the application registers and how startup corrects stored values. The
 * fixture prepares identity, schema and store in that order, since default texts and folders are
 * built from the identity. The startup test then writes values into the temporary user's registry,
 * applies the startup settings and reads the corrected values from the store. Schema, store and
 * identity are shared by the process, so the fixture empties the store both before and after a
 * test.
 */
#include <gtest/gtest.h>

#include <set>

#include "core/settings/app_identity.h"
#include "core/settings/app_settings.h"
#include "core/settings/registry_key.h"
#include "core/settings/settings_schema.h"
#include "core/settings/settings_store.h"
#include "tests/core/settings/app_environment_test_support.h"

namespace tollaven {
namespace {

// Searches the schema in order and gives null for an id that is not registered. The result points
// into the schema, so it must not be kept beyond a change to it.
const CSettingsEntry* FindEntry(uint16_t id) {
    const CSettingsSchema& schema = *GetSettingsSchema();
    for (int i = 0; i < schema.GetEntryCount(); ++i) {
        if (schema.GetEntry(i).id == id)
            return &schema.GetEntry(i);
    }
    return nullptr;
}

class AppSettingsTest : public ::testing::Test {
protected:
    AppSettingsTest() {
        // Must come before the registration: the default user agent contains the product page.
        GetAppIdentity()->SetValue(kIdentityProductPage, "https://tollaven.example/");
        RegisterAppSettings();
        GetSettingsStore()->RemoveAll();
    }
    // Runs before the environment member is destroyed, so the store is emptied while the temporary
    // home still exists.
    ~AppSettingsTest() override {
        GetAppIdentity()->SetValue(kIdentityProductPage, "");
        GetSettingsStore()->RemoveAll();
    }

    testing::CAppTestEnvironment m_environment;
};

// Some positions inside the table hold an empty text, and an index outside it, negative or too
// large, gives an empty text as well. Callers can thus use the result without a null check.
TEST_F(AppSettingsTest, FixedTextsAreNeverNull) {
    const struct {
        int index;
        const char* text;
    } cases[] = {{0, "TVN.chm"},
                 {1, ""},
                 {2, ""},
                 {3, "_TVN1_app_mname_"},
                 {4, "_MSG_TVN_BROADCAST_"},
                 {5, "_TVN1_app_closing_"},
                 {6, ""},
                 {-1, ""},
                 {1000, ""}};
    for (const auto& test : cases) {
        ASSERT_NE(GetAppString(test.index), nullptr) << test.index;
        EXPECT_STREQ(GetAppString(test.index), test.text) << test.index;
    }
}

TEST_F(AppSettingsTest, RegistersTheApplicationRows) {
    const std::string home = m_environment.GetHome();
    // No user-dirs file exists in the temporary home, so the documents folder falls back to the
    // home itself.
    const std::string downloads = home + "/Downloads";
    const struct {
        const char* key;
        uint16_t id;
        CPropValue value;
        bool keepEmpty;
    } rows[] = {
        {"Misc/Auto Expand", 0x1000, CPropValue::FromInt(1), true},
        {"Misc/Max Recursion", 0x1001, CPropValue::FromInt(1), true},
        {"Misc/External Links", 0x1003, CPropValue::FromInt(0), true},
        {"Misc/Hide Repeating Links", 0x1002, CPropValue::FromInt(0), true},
        {"Misc/Last Opened Folder", 0x500E, CPropValue::FromText(""), true},
        {"Misc/Download Folder", 0x500D, CPropValue::FromText(downloads), false},
        {"Misc/Cache Folder", 0x500F,
         CPropValue::FromText(home + "/cache/KARSENT Software/Tollaven/Cache"), false},
        {"Misc/Log Folder", 0x500C,
         CPropValue::FromText(home + "/data/KARSENT Software/Tollaven/Log"), true},
        {"Misc/Check Folder", 0x700B, CPropValue::FromText(downloads), true},
        {"Misc/Treat Subdomains", 0x100E, CPropValue::FromInt(0), true},
        {"Misc/Default Max Recursion", 0x0408, CPropValue::FromInt(10), true},
        {"Sound/Enable", 0x501D, CPropValue::FromInt(1), true},
        {"HTTP/User Agent", 0x5204,
         CPropValue::FromText("Tollaven/1.4 (https://tollaven.example/)"), true},
        {"Layout/Views", 0x0401, CPropValue::FromText(""), true},
        {"Layout/Toolbar Visible", 0x03EF, CPropValue::FromInt(1), true},
        {"Layout/Link list columns order", 0x03F9, CPropValue::FromText(""), true},
        {"Layout/Full Screen Toolbar X", 0x03FF, CPropValue::FromInt(10), true},
        {"Layout/List Mode", 0x0407, CPropValue::FromInt(4), true},
    };
    for (const auto& row : rows) {
        // Found by id and then compared by key, so two rows with swapped ids fail here.
        const CSettingsEntry* entry = FindEntry(row.id);
        ASSERT_NE(entry, nullptr) << row.key;
        EXPECT_EQ(entry->key, row.key);
        EXPECT_EQ(entry->defaultValue, row.value) << row.key;
        EXPECT_EQ(entry->keepEmpty, row.keepEmpty) << row.key;
    }
    // The 40 rows come last, in their order, with no id twice in the schema.
    const CSettingsSchema& schema = *GetSettingsSchema();
    // Counted from the end, because other rows may stand before these. HTTP/User Agent is the
    // thirteenth of the 40, at count - 40 + 12 = count - 28.
    const int count = schema.GetEntryCount();
    EXPECT_EQ(schema.GetEntry(count - 40).key, "Misc/Auto Expand");
    EXPECT_EQ(schema.GetEntry(count - 28).key, "HTTP/User Agent");
    EXPECT_EQ(schema.GetEntry(count - 1).key, "Layout/List Mode");
    std::set<uint16_t> ids;
    // insert reports false in `second` for an id that is already in the set.
    for (int i = 0; i < count; ++i)
        EXPECT_TRUE(ids.insert(schema.GetEntry(i).id).second) << schema.GetEntry(i).key;
}

// Positions are held between 0 and the screen size less 80: x 5000 on a width of 1024 becomes 944,
// and y 700 on a height of 768 becomes 688. On a 60 pixel screen that upper limit would be -20, so
// 0 wins. The recursion depth is held between 1 and 10000, so 0 becomes 1 and 20000 becomes 10000.
TEST_F(AppSettingsTest, StartupKeepsToolbarAndRecursionInRange) {
    const struct {
        int32_t x; // the stored values (INT32_MIN: stored as text)
        int32_t y;
        int32_t recursion;
        int32_t width;
        int32_t height;
        int32_t expectedX;
        int32_t expectedY;
        int32_t expectedRecursion;
    } cases[] = {
        {5000, -3, 0, 1024, 768, 944, 0, 1},
        {100, 100, 20000, 1024, 768, 100, 100, 10000},
        {-1, 700, 500, 1024, 768, 0, 688, 500},
        // A tiny screen; a stored text where a number belongs loads as the default.
        {50, 50, INT32_MIN, 60, 60, 0, 0, 10},
    };
    for (const auto& test : cases) {
        {
            // The block ends the key's life before the startup code loads from the same place.
            CRegistryKey key;
            // The key may be new in the first round and exists in later ones; either outcome will
            // do as long as opening did not fail.
            ASSERT_NE(key.Open("Software\\KARSENT Software\\Tollaven\\Settings", false,
                               GetCurrentUserRoot()),
                      CRegistryKey::kOpenFailed);
            key.WriteDword("Layout/Full Screen Toolbar X", static_cast<uint32_t>(test.x));
            // A negative number is stored as its unsigned bit pattern and must be read back as
            // signed. Read as unsigned, -3 would be a huge value and end up at 688, not at 0.
            key.WriteDword("Layout/Full Screen Toolbar Y", static_cast<uint32_t>(test.y));
            // The text replaces the number 500 from the round before under the same name. The
            // expected 10 therefore shows that the default is used, not a value left over in the
            // store.
            if (test.recursion == INT32_MIN)
                key.WriteString("Misc/Default Max Recursion", "deep");
            else
                key.WriteDword("Misc/Default Max Recursion", static_cast<uint32_t>(test.recursion));
        }
        // Called again in each round, so it must take up the new registry values although the
        // store is already filled.
        ApplyStartupSettings(test.width, test.height);
        const CSettingsStore& store = *GetSettingsStore();
        int32_t value = 0;
        store.GetInt(kSettingFullScreenToolbarX, value);
        EXPECT_EQ(value, test.expectedX) << test.x;
        store.GetInt(kSettingFullScreenToolbarY, value);
        EXPECT_EQ(value, test.expectedY) << test.y;
        store.GetInt(kSettingDefaultMaxRecursion, value);
        EXPECT_EQ(value, test.expectedRecursion) << test.recursion;
    }
}

TEST_F(AppSettingsTest, SmallHelpers) {
    CPropertyMap map;
    map.SetText(5, "text");
    map.SetInt(6, 42);
    EXPECT_EQ(GetPropertyText(map, 5), "text");
    // A number is given as decimal text; a missing property, as in the next line, gives an empty
    // one.
    EXPECT_EQ(GetPropertyText(map, 6), "42");
    EXPECT_EQ(GetPropertyText(map, 7), "");
    EXPECT_EQ(FormatIntText(-12), "-12");
    EXPECT_EQ(GetAppInfoText(kIdentityProduct), "Tollaven");
    // Read from the process-wide identity, which the test environment filled; the product page
    // comes from this fixture.
    EXPECT_EQ(GetAppInfoText(kIdentityVersion), "1.4");
    EXPECT_EQ(GetAppInfoText(kIdentityProductPage), "https://tollaven.example/");
}

} // namespace
} // namespace tollaven
