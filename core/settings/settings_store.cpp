/*
 * Moves single settings between a property map and a value store, and holds the shared map of
 * current values. The type of an entry's default selects the accessor on both sides, so writing
 * and reading must agree on it for a value to survive the round trip. The entry's key names the
 * value in the store and its id names it in the map. When reading finds nothing usable, the
 * default goes into the map and the result is false.
 */
#include "core/settings/settings_store.h"

#include "core/base/value_store.h"
#include "core/tasks/singleton.h"
#include "core/text/text_split.h"

namespace tollaven {
namespace {

constinit CLazySingleton<CSettingsStore> g_settingsStore;

int32_t DefaultInt(const CSettingsEntry& entry) {
    int32_t value = 0;
    entry.defaultValue.ToInt(value, true);
    return value;
}

int64_t DefaultInt64(const CSettingsEntry& entry) {
    int64_t value = 0;
    entry.defaultValue.ToInt64(value, true);
    return value;
}

std::string DefaultText(const CSettingsEntry& entry) {
    std::string text;
    entry.defaultValue.ToText(text, true);
    return text;
}

bool ReadTextSetting(const CSettingsEntry& entry, IValueStore& source, CPropertyMap& map) {
    std::string text;
    if (!source.ReadString(entry.key, text)) {
        map.SetText(entry.id, DefaultText(entry));
        return false;
    }
    if (entry.keepEmpty) {
        map.SetText(entry.id, text);
        return true;
    }
    // The view points into `text`, which must live until SetText has run. A stored "  C:/x "
    // becomes "C:/x", while one of blanks only falls back to the default.
    const std::string_view trimmed = TrimWhiteSpace(text);
    if (trimmed.empty()) {
        map.SetText(entry.id, DefaultText(entry));
        return false;
    }
    map.SetText(entry.id, trimmed);
    return true;
}

} // namespace

CSettingsStore* GetSettingsStore() {
    return g_settingsStore.Get();
}

bool WriteSettingValue(const CSettingsEntry& entry, const CPropertyMap& map, IValueStore& target) {
    int32_t number = 0;
    int64_t wide = 0;
    std::string text;
    switch (entry.defaultValue.GetType()) {
    case kPropInt:
        map.GetInt(entry.id, number);
        // The cast keeps the bits: -1 is written as 4294967295, and the cast in ReadSettingValue
        // turns it back into -1.
        return target.WriteDword(entry.key, static_cast<uint32_t>(number));
    case kPropText:
        map.GetText(entry.id, text);
        return target.WriteString(entry.key, text);
    case kPropInt64:
    case kPropDouble:
    case kPropDateTime:
        map.GetInt64(entry.id, wide);
        return target.WriteInt64(entry.key, wide);
    default:
        return false;
    }
}

bool ReadSettingValue(const CSettingsEntry& entry, IValueStore& source, CPropertyMap& map) {
    switch (entry.defaultValue.GetType()) {
    case kPropInt: {
        uint32_t number = 0;
        const bool found = source.ReadDword(entry.key, number);
        map.SetInt(entry.id, found ? static_cast<int32_t>(number) : DefaultInt(entry));
        return found;
    }
    case kPropText:
        return ReadTextSetting(entry, source, map);
    case kPropInt64: {
        int64_t number = 0;
        const bool found = source.ReadInt64(entry.key, number);
        map.SetInt64(entry.id, found ? number : DefaultInt64(entry));
        return found;
    }
    default:
        return false;
    }
}

} // namespace tollaven
