#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <variant>
#include <vector>

#include "core/base/value_store.h"
#include "core/settings/settings_store.h"

namespace tollaven {
namespace {

// Typed values in memory, as the per-user settings store keeps them: a read of the wrong type
// fails.
class CMemoryValueStore : public IValueStore {
public:
    using Value = std::variant<std::string, uint32_t, int64_t>;

    bool ReadString(std::string_view name, std::string& value) override {
        return Read(name, value);
    }
    bool WriteString(std::string_view name, std::string_view value) override {
        return Write(name, std::string(value));
    }
    bool ReadDword(std::string_view name, uint32_t& value) override { return Read(name, value); }
    bool WriteDword(std::string_view name, uint32_t value) override { return Write(name, value); }
    bool ReadInt64(std::string_view name, int64_t& value) override { return Read(name, value); }
    bool WriteInt64(std::string_view name, int64_t value) override { return Write(name, value); }
    bool WriteBinary(std::string_view, const void*, uint32_t) override { return false; }
    bool ReadBinary(std::string_view, void*, uint32_t&) override { return false; }
    bool GetBinarySize(std::string_view, uint32_t&) override { return false; }
    bool DeleteKeyTree(std::string_view) override { return false; }

    std::map<std::string, Value, std::less<>> values;
    bool refuseWrites = false;

private:
    template <typename T>
    bool Read(std::string_view name, T& out) {
        auto it = values.find(name);
        if (it == values.end() || !std::holds_alternative<T>(it->second))
            return false;
        out = std::get<T>(it->second);
        return true;
    }
    bool Write(std::string_view name, Value value) {
        if (refuseWrites)
            return false;
        values.insert_or_assign(std::string(name), std::move(value));
        return true;
    }
};

TEST(SettingsStore, ReadSettingValueTakesStoredValuesOrDefaults) {
    const CSettingsEntry intRow{"Connections/Max Connects", 1, MakeIntDefault(10), true};
    const CSettingsEntry wideRow{"A/Wide", 2, CPropValue::FromInt64(7), true};
    const CSettingsEntry folderRow{"Misc/Download Folder", 3, MakeStringDefault("/dl"), false};
    const CSettingsEntry proxyRow{"Proxy/All", 4, MakeStringDefault("default"), true};
    const CSettingsEntry realRow{"A/Real", 5, CPropValue::FromDouble(1.5), true};
    struct Case {
        const char* name;
        const CSettingsEntry& entry;
        std::optional<CMemoryValueStore::Value> stored;
        bool taken;
        const char* value; // the map's value as text afterwards
    } cases[] = {
        {"int found", intRow, uint32_t{25}, true, "25"},
        {"int found negative", intRow, uint32_t{0xFFFFFFFF}, true, "-1"},
        {"int missing", intRow, std::nullopt, false, "10"},
        {"int stored as text", intRow, std::string("25"), false, "10"},
        {"int64 found", wideRow, int64_t{1} << 40, true, "1099511627776"},
        {"int64 missing", wideRow, std::nullopt, false, "7"},
        {"trimmed text", folderRow, std::string("  /home/x \t"), true, "/home/x"},
        {"blank text gives the default", folderRow, std::string("   "), false, "/dl"},
        {"empty text gives the default", folderRow, std::string(""), false, "/dl"},
        {"missing text", folderRow, std::nullopt, false, "/dl"},
        {"kept empty text", proxyRow, std::string(""), true, ""},
        {"kept blanks", proxyRow, std::string(" x "), true, " x "},
        {"kept missing", proxyRow, std::nullopt, false, "default"},
        {"double rows read nothing", realRow, int64_t{3}, false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CMemoryValueStore source;
        if (c.stored)
            source.values.emplace(c.entry.key, *c.stored);
        CPropertyMap map;
        EXPECT_EQ(ReadSettingValue(c.entry, source, map), c.taken);
        std::string text;
        map.GetText(c.entry.id, text);
        EXPECT_EQ(text, c.value);
    }
}

TEST(SettingsStore, WriteSettingValueWritesEveryRowWithItsType) {
    CSettingsSchema schema;
    schema.RegisterDefaults(kSettingsGroupAll);
    schema.Register("A/Wide", 0x0F00, CPropValue::FromInt64(0), true);
    schema.Register("A/Blob", 0x0F01, CPropValue::FromBlob("x", 1), true);
    CPropertyMap map;
    for (int i = 0; i < schema.GetEntryCount(); ++i)
        CSettingsSchema::ApplyDefault(schema.GetEntry(i), map);
    map.SetInt(0x7000, 3);
    map.SetInt64(0x0F00, -(int64_t{1} << 40));

    CMemoryValueStore target;
    int written = 0;
    for (int i = 0; i < schema.GetEntryCount(); ++i)
        written += WriteSettingValue(schema.GetEntry(i), map, target) ? 1 : 0;
    EXPECT_EQ(written, 71);
    EXPECT_EQ(target.values.size(), 71u);
    EXPECT_EQ(std::get<uint32_t>(target.values.at("Connections/Max Connects")), 3u);
    EXPECT_EQ(std::get<uint32_t>(target.values.at("Misc/Run On Windows Startup")), 0u);
    EXPECT_EQ(std::get<std::string>(target.values.at("Thumbnails/Fill Color")), "#FFFFFF");
    EXPECT_EQ(std::get<std::string>(target.values.at("Proxy/All")), "");
    EXPECT_EQ(std::get<int64_t>(target.values.at("A/Wide")), -(int64_t{1} << 40));

    // What is written reads back as it was.
    CPropertyMap again;
    for (int i = 0; i < schema.GetEntryCount() - 1; ++i)
        EXPECT_TRUE(ReadSettingValue(schema.GetEntry(i), target, again)) << schema.GetEntry(i).key;
    std::string a, b;
    for (int i = 0; i < schema.GetEntryCount(); ++i) {
        map.GetText(schema.GetEntry(i).id, a);
        again.GetText(schema.GetEntry(i).id, b);
        EXPECT_EQ(a, b) << schema.GetEntry(i).key;
    }

    target.refuseWrites = true;
    EXPECT_FALSE(WriteSettingValue(schema.GetEntry(0), map, target));
}

// Many readers and a writer on the process-wide store, as workers and the user interface use it.
TEST(SettingsStore, ConcurrentReadersAndWriters) {
    CSettingsStore store;
    std::atomic<bool> stop{false};
    std::thread writer([&] {
        for (int i = 0; !stop.load(); ++i) {
            store.SetInt(0x7000, i % 200 + 1);
            store.SetText(0x6000, i % 2 == 0 ? "proxy:8080" : "other:3128");
        }
    });
    std::vector<std::thread> readers;
    std::atomic<int> bad{0};
    for (int t = 0; t < 4; ++t) {
        readers.emplace_back([&] {
            int32_t connects = 0;
            std::string proxy;
            for (int i = 0; i < 5000; ++i) {
                store.GetInt(0x7000, connects);
                store.GetText(0x6000, proxy);
                if (connects < 0 || connects > 200 ||
                    (!proxy.empty() && proxy != "proxy:8080" && proxy != "other:3128"))
                    ++bad;
            }
        });
    }
    for (std::thread& reader : readers)
        reader.join();
    stop = true;
    writer.join();
    EXPECT_EQ(bad.load(), 0);
}

} // namespace
} // namespace tollaven
