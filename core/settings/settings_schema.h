#pragma once
// The settings schema: every setting's key text ("Connections/Max Connects"), its 16-bit id, its
// type and its default. Values live in a property map under the ids (the settings store for
// the program's settings, a site item for the options of one download); the keys name them
// where settings are saved, loaded and written as text.
//
// The program's schema is filled once at start-up, on the main thread, before any worker reads
// it: first the groups of this file (GetSettingsSchema), then each component's own rows through
// RegisterIntSetting / RegisterStringSetting or a row table (RegisterRows). A later row with the
// same id replaces the earlier one, key included, and moves to the end. The schema has no lock:
// after start-up it is only read.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/settings/prop_value.h"
#include "core/settings/property_map.h"

namespace tollaven {

struct CSettingsEntry {
    std::string key;
    uint16_t id = 0;
    // Its type is the setting's type: kPropInt, kPropInt64 or kPropText.
    CPropValue defaultValue;
    // Text settings: false trims a loaded text of white space at both ends and uses the default
    // when nothing is left (folder settings); true takes the text as stored, even empty.
    bool keepEmpty = true;
};

// One row of a registration table.
struct CSettingsRow {
    const char* key;
    uint16_t id;
    EPropType type;   // kPropInt, kPropInt64 or kPropText
    int64_t number;   // the default of a number row
    const char* text; // the default of a text row; null reads as ""
    bool keepEmpty = true;
};

// The groups of RegisterDefaults.
enum ESettingsGroup : uint32_t {
    kSettingsGroupMiscLayout = 1, // "Misc/" and "Layout/"
    kSettingsGroupLogs = 2,       // "Logs/"
    kSettingsGroupTransfer = 4,   // transfer manager, HTTP, FTP, proxies, connections
    kSettingsGroupThumbnails = 8, // "Thumbnails/"
    kSettingsGroupAll = 0xFFFFFFFF,
};

class CSettingsSchema {
public:
    CSettingsSchema() = default;

    // Registers the rows of every group whose bit is set, each group in its table order.
    void RegisterDefaults(uint32_t mask);
    void Register(std::string_view key, uint16_t id, const CPropValue& defaultValue,
                  bool keepEmpty);
    void RegisterRows(std::span<const CSettingsRow> rows);
    // Removes every row of the entry's id and appends the entry. The reference holds until the
    // next registration.
    const CSettingsEntry& AddEntry(const CSettingsEntry& entry);

    int GetEntryCount() const { return static_cast<int>(m_entries.size()); }
    // `index` from 0 to GetEntryCount() - 1, in registration order.
    const CSettingsEntry& GetEntry(int index) const { return m_entries.at(index); }

    // Stores the entry's default in `map` (int, int64 and text rows); true when the map's
    // change stamp moved.
    static bool ApplyDefault(const CSettingsEntry& entry, CPropertyMap& map);

    // The text form, one line of key="value" attributes separated by blanks, in schema order.
    // Only ids that the map holds and whose values differ from their defaults are written (a
    // text differing only in letter case does differ); texts are entity-encoded.
    void FormatValues(const CPropertyMap& map, std::string& out) const;
    // Appends one row's attribute (after a blank when `out` is not empty); false when it wrote
    // nothing.
    bool FormatValue(const CSettingsEntry& entry, const CPropertyMap& map, std::string& out) const;
    // Reads key="value", key='value' and key=value pairs and stores each known key's value
    // through the map's setters; unknown keys and names without a value are skipped. With
    // `ignoreCase` keys match regardless of ASCII letter case.
    void ParseValues(std::string_view text, CPropertyMap& map, bool ignoreCase) const;
    // Stores one value by key, the first row with that key deciding: int rows ParseInt (0 for a
    // text that is no number), int64 rows ParseInt64, text rows the text. Returns whether a row
    // took it.
    bool SetValueFromText(CPropertyMap& map, std::string_view key, std::string_view text,
                          bool ignoreCase) const;

private:
    std::vector<CSettingsEntry> m_entries;
};

// The process-wide schema, made on first use with every group registered.
CSettingsSchema* GetSettingsSchema();

CPropValue MakeIntDefault(int32_t value);
CPropValue MakeStringDefault(std::string_view text);
// Register into the process-wide schema. Int rows keep empty texts (the flag has no meaning
// for them).
void RegisterIntSetting(std::string_view key, uint16_t id, int32_t defaultValue);
void RegisterStringSetting(std::string_view key, uint16_t id, std::string_view defaultText,
                           bool keepEmpty);

} // namespace tollaven
