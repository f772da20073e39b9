#pragma once
// The settings store: the program's one map of current setting values, and the moves of single
// settings between a map and a saved form (the per-user settings store or an XML tree).

#include "core/settings/property_map.h"
#include "core/settings/settings_schema.h"

namespace tollaven {

class IValueStore;

// The program's settings values: a sparse map with its own lock, read and written by id from
// every thread. Empty until the settings are loaded; an id it does not hold reads as 0 or "".
class CSettingsStore : public CPropertyMap {
public:
    CSettingsStore() : CPropertyMap(true) {}
};

// The process-wide store, made empty on first use.
CSettingsStore* GetSettingsStore();

// Writes the entry's value from `map` into `target` under the entry's key: int rows as a
// DWORD, text rows as a string, int64 rows (and double or date-time rows, truncated) as a
// 64-bit value; every row, also one equal to its default. False for a blob row or when the
// target refused the write.
bool WriteSettingValue(const CSettingsEntry& entry, const CPropertyMap& map, IValueStore& target);
// Reads the entry's value from `source` into `map`; true when a stored value was taken, false
// when the default was stored instead (a missing value, or a blank text of a row that does not
// keep empty texts). Rows of other types store nothing.
bool ReadSettingValue(const CSettingsEntry& entry, IValueStore& source, CPropertyMap& map);

} // namespace tollaven
