/*
 * Builds the list of known settings and turns table rows into typed defaults. The first call of
 * GetSettingsSchema creates the shared schema, whose constructor walks the built-in groups;
 * RegisterRows, Register and AddEntry then pass each row on into one vector. Components add their
 * rows later through the same path, so the last registration of an id wins. ApplyDefault works the
 * other way and copies an entry's default into a property map.
 */
#include "core/settings/settings_schema.h"

#include "core/settings/settings_rows.h"
#include "core/tasks/singleton.h"

namespace tollaven {
namespace {

// The program's schema, filled with every group while the singleton lock is held.
class CDefaultSettingsSchema : public CSettingsSchema {
public:
    // This registers through the object's own members; going through GetSettingsSchema would enter
    // the singleton again while it is still being built.
    CDefaultSettingsSchema() { RegisterDefaults(kSettingsGroupAll); }
};

constinit CLazySingleton<CDefaultSettingsSchema> g_settingsSchema;

// This order, not the order of bits in the mask, fixes the order of the built-in rows.
constexpr ESettingsGroup kGroupOrder[] = {kSettingsGroupMiscLayout, kSettingsGroupLogs,
                                          kSettingsGroupTransfer, kSettingsGroupThumbnails};

CPropValue MakeRowDefault(const CSettingsRow& row) {
    switch (row.type) {
    case kPropText:
        return MakeStringDefault(row.text == nullptr ? "" : row.text);
    case kPropInt64:
        return CPropValue::FromInt64(row.number);
    default:
        // The number is cut to 32 bits, so 4294967296 would become 0; a larger default needs a
        // kPropInt64 row.
        return MakeIntDefault(static_cast<int32_t>(row.number));
    }
}

} // namespace

void CSettingsSchema::RegisterDefaults(uint32_t mask) {
    for (ESettingsGroup group : kGroupOrder) {
        if ((mask & group) != 0)
            RegisterRows(GetSettingsGroupRows(group));
    }
}

void CSettingsSchema::Register(std::string_view key, uint16_t id, const CPropValue& defaultValue,
                               bool keepEmpty) {
    AddEntry(CSettingsEntry{std::string(key), id, defaultValue, keepEmpty});
}

void CSettingsSchema::RegisterRows(std::span<const CSettingsRow> rows) {
    for (const CSettingsRow& row : rows)
        Register(row.key, row.id, MakeRowDefault(row), row.keepEmpty);
}

const CSettingsEntry& CSettingsSchema::AddEntry(const CSettingsEntry& entry) {
    // Copied first: `entry` may be one of the rows about to go.
    CSettingsEntry added = entry;
    // Removal keeps the other rows in order: with ids 5, 7, 9, adding 7 again gives 5, 9, 7.
    std::erase_if(m_entries, [&](const CSettingsEntry& row) { return row.id == added.id; });
    m_entries.push_back(std::move(added));
    return m_entries.back();
}

bool CSettingsSchema::ApplyDefault(const CSettingsEntry& entry, CPropertyMap& map) {
    // The setters' outcome is read from the change stamp, so a type without a case below leaves it
    // alone and gives false.
    const uint32_t before = map.GetChangeStamp();
    int32_t number = 0;
    int64_t wide = 0;
    std::string text;
    switch (entry.defaultValue.GetType()) {
    case kPropInt:
        entry.defaultValue.ToInt(number, false);
        map.SetInt(entry.id, number);
        break;
    case kPropInt64:
        entry.defaultValue.ToInt64(wide, false);
        map.SetInt64(entry.id, wide);
        break;
    case kPropText:
        entry.defaultValue.ToText(text, false);
        map.SetText(entry.id, text);
        break;
    default:
        break;
    }
    return map.GetChangeStamp() != before;
}

CSettingsSchema* GetSettingsSchema() {
    return g_settingsSchema.Get();
}

CPropValue MakeIntDefault(int32_t value) {
    return CPropValue::FromInt(value);
}

CPropValue MakeStringDefault(std::string_view text) {
    return CPropValue::FromText(text);
}

void RegisterIntSetting(std::string_view key, uint16_t id, int32_t defaultValue) {
    // Fetching the schema first makes sure the built-in rows are already in, so this row replaces
    // one with the same id and not the reverse.
    GetSettingsSchema()->Register(key, id, MakeIntDefault(defaultValue), true);
}

void RegisterStringSetting(std::string_view key, uint16_t id, std::string_view defaultText,
                           bool keepEmpty) {
    GetSettingsSchema()->Register(key, id, MakeStringDefault(defaultText), keepEmpty);
}

} // namespace tollaven
