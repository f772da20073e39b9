#include <gtest/gtest.h>

#include <set>
#include <string>

#include "core/settings/settings_schema.h"
#include "core/settings/settings_store.h"

namespace tollaven {
namespace {

const CSettingsEntry* FindRow(const CSettingsSchema& schema, uint16_t id) {
    for (int i = 0; i < schema.GetEntryCount(); ++i) {
        if (schema.GetEntry(i).id == id)
            return &schema.GetEntry(i);
    }
    return nullptr;
}

std::string DefaultText(const CSettingsEntry& entry) {
    std::string text;
    entry.defaultValue.ToText(text, true);
    return text;
}

TEST(SettingsSchema, GroupRowsAreWholeAndEachIdIsThereOnce) {
    CSettingsSchema schema;
    schema.RegisterDefaults(kSettingsGroupAll);
    ASSERT_EQ(schema.GetEntryCount(), 70);
    std::set<uint16_t> ids;
    std::set<std::string> keys;
    for (int i = 0; i < schema.GetEntryCount(); ++i) {
        const CSettingsEntry& entry = schema.GetEntry(i);
        EXPECT_TRUE(ids.insert(entry.id).second) << entry.key;
        EXPECT_TRUE(keys.insert(entry.key).second) << entry.key;
        EXPECT_TRUE(entry.keepEmpty) << entry.key;
        EXPECT_TRUE(entry.defaultValue.GetType() == kPropInt ||
                    entry.defaultValue.GetType() == kPropText)
            << entry.key;
        EXPECT_NE(entry.key.find('/'), std::string::npos) << entry.key;
    }
    EXPECT_EQ(schema.GetEntry(0).key, "Misc/Default Tab Size");
    EXPECT_EQ(schema.GetEntry(69).key, "Thumbnails/Show Info");
    EXPECT_EQ(FindRow(schema, 0x5204)->key, "HTTP/User-Agent");
    EXPECT_EQ(DefaultText(*FindRow(schema, 0x5204)),
              "Mozilla/4.0 (compatible; MSIE 6.0; Windows NT 5.0; Q312461)");
    EXPECT_EQ(DefaultText(*FindRow(schema, 0x600C)), "plomb@");
    EXPECT_EQ(DefaultText(*FindRow(schema, 0x502A)), "#000080");
    EXPECT_EQ(DefaultText(*FindRow(schema, 0x7007)), "60000");
    EXPECT_EQ(FindRow(schema, 0x7000)->key, "Connections/Max Connects");
}

TEST(SettingsSchema, GroupsRegisterInTheirOrderWhateverTheMask) {
    struct Case {
        uint32_t mask;
        int count;
        const char* first;
        const char* last;
    } cases[] = {
        {kSettingsGroupMiscLayout, 15, "Misc/Default Tab Size", "Layout/Last Settings Path"},
        {kSettingsGroupLogs, 3, "Logs/Log Levels", "Logs/Log Details"},
        {kSettingsGroupTransfer, 39, "Transfer Manager/Max Threads",
         "Connections/Reuse SSL session"},
        {kSettingsGroupThumbnails, 13, "Thumbnails/Width", "Thumbnails/Show Info"},
        {kSettingsGroupThumbnails | kSettingsGroupLogs, 16, "Logs/Log Levels",
         "Thumbnails/Show Info"},
        {0, 0, nullptr, nullptr},
    };
    for (const Case& c : cases) {
        CSettingsSchema schema;
        schema.RegisterDefaults(c.mask);
        ASSERT_EQ(schema.GetEntryCount(), c.count) << c.mask;
        if (c.count == 0)
            continue;
        EXPECT_EQ(schema.GetEntry(0).key, c.first);
        EXPECT_EQ(schema.GetEntry(c.count - 1).key, c.last);
    }
}

TEST(SettingsSchema, ALaterRowOfAnIdReplacesTheEarlierAndMovesToTheEnd) {
    CSettingsSchema schema;
    schema.RegisterDefaults(kSettingsGroupAll);
    schema.Register("HTTP/User Agent", 0x5204, MakeStringDefault("Tollaven/0.1"), true);
    schema.Register("Misc/Last Opened Folder", 0x500E, MakeStringDefault(""), true);
    ASSERT_EQ(schema.GetEntryCount(), 70);
    EXPECT_EQ(schema.GetEntry(68).key, "HTTP/User Agent");
    EXPECT_EQ(DefaultText(schema.GetEntry(68)), "Tollaven/0.1");
    EXPECT_EQ(schema.GetEntry(69).key, "Misc/Last Opened Folder");

    // Re-adding a row of the schema itself must not read a row that is already gone.
    const CSettingsEntry own = schema.GetEntry(0);
    schema.AddEntry(schema.GetEntry(0));
    EXPECT_EQ(schema.GetEntry(69).key, own.key);

    const CSettingsRow rows[] = {
        {"Layout/List Mode", 0x0407, kPropInt, 4, nullptr},
        {"Misc/Download Folder", 0x500D, kPropText, 0, "/home/u/Downloads", false},
        {"Misc/Nothing", 0x0F00, kPropText, 0, nullptr},
    };
    schema.RegisterRows(rows);
    EXPECT_EQ(schema.GetEntryCount(), 73);
    EXPECT_FALSE(schema.GetEntry(71).keepEmpty);
    EXPECT_EQ(DefaultText(schema.GetEntry(72)), "");
}

TEST(SettingsSchema, TheProcessSchemaHoldsEveryGroupRow) {
    CSettingsSchema* schema = GetSettingsSchema();
    ASSERT_EQ(schema, GetSettingsSchema());
    CSettingsSchema groups;
    groups.RegisterDefaults(kSettingsGroupAll);
    for (int i = 0; i < groups.GetEntryCount(); ++i)
        EXPECT_NE(FindRow(*schema, groups.GetEntry(i).id), nullptr) << groups.GetEntry(i).key;

    RegisterIntSetting("Test/Int", 0x0F01, 17);
    RegisterStringSetting("Test/Text", 0x0F02, "d", false);
    const CSettingsEntry* text = FindRow(*schema, 0x0F02);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->key, "Test/Text");
    EXPECT_FALSE(text->keepEmpty);
    int32_t number = 0;
    FindRow(*schema, 0x0F01)->defaultValue.ToInt(number, false);
    EXPECT_EQ(number, 17);
}

TEST(SettingsSchema, TheStoreHoldsNoDefaultsUntilLoaded) {
    CSettingsStore* store = GetSettingsStore();
    ASSERT_EQ(store, GetSettingsStore());
    EXPECT_TRUE(store->HasLock());
    EXPECT_TRUE(store->IsSparse());
    int32_t version = -1;
    EXPECT_TRUE(store->GetInt(0x5200, version)); // "HTTP/Version", default 1
    EXPECT_EQ(version, 0);
}

TEST(SettingsSchema, ApplyDefaultTellsWhetherTheMapChanged) {
    CSettingsSchema schema;
    schema.Register("A/Int", 1, MakeIntDefault(5), true);
    schema.Register("A/Zero", 2, MakeIntDefault(0), true);
    schema.Register("A/Text", 3, MakeStringDefault("x"), true);
    schema.Register("A/Wide", 4, CPropValue::FromInt64(int64_t{1} << 40), true);
    schema.Register("A/Real", 5, CPropValue::FromDouble(1.5), true);
    CPropertyMap map;
    EXPECT_TRUE(CSettingsSchema::ApplyDefault(schema.GetEntry(0), map));
    EXPECT_FALSE(CSettingsSchema::ApplyDefault(schema.GetEntry(0), map));
    EXPECT_FALSE(CSettingsSchema::ApplyDefault(schema.GetEntry(1), map));
    EXPECT_TRUE(CSettingsSchema::ApplyDefault(schema.GetEntry(2), map));
    EXPECT_TRUE(CSettingsSchema::ApplyDefault(schema.GetEntry(3), map));
    EXPECT_FALSE(CSettingsSchema::ApplyDefault(schema.GetEntry(4), map));
    EXPECT_EQ(map.GetType(4), kPropInt64);
    EXPECT_EQ(map.GetType(5), kPropNone);
}

} // namespace
} // namespace tollaven
