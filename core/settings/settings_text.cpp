// The text form of a schema-described map: key="value" attributes, as favourites and saved
// site items hold the options of a download.
#include "core/base/string_sink.h"
#include "core/settings/settings_schema.h"
#include "core/text/entity_codec.h"
#include "core/text/number_parse.h"
#include "core/text/text_split.h"
#include "platform/kernel/ascii.h"
#include "platform/kernel/number_text.h"

namespace tollaven {
namespace {

// Takes names and values in turn from the attribute parser and stores each pair by key.
class CSettingsTextSink : public IStringSink {
public:
    CSettingsTextSink(const CSettingsSchema& schema, CPropertyMap& map, bool ignoreCase)
        : m_schema(schema), m_map(map), m_ignoreCase(ignoreCase) {}

    void Clear() override {
        m_name.clear();
        m_expectingValue = false;
        m_count = 0;
    }
    bool Add(std::string_view text) override {
        if (!m_expectingValue) {
            m_name.assign(text);
            m_expectingValue = true;
            return true;
        }
        m_schema.SetValueFromText(m_map, m_name, XmlUnescape(text), m_ignoreCase);
        m_expectingValue = false;
        ++m_count;
        return true;
    }
    bool GetNext(std::string& text) override {
        text.clear();
        return false;
    }
    int GetCount() override { return m_count; }

private:
    const CSettingsSchema& m_schema;
    CPropertyMap& m_map;
    bool m_ignoreCase;
    std::string m_name;
    bool m_expectingValue = false;
    int m_count = 0;
};

// The row's value as attribute text, or false when it equals the default or cannot be read.
bool FormatRowValue(const CSettingsEntry& entry, const CPropertyMap& map, std::string& value) {
    int32_t number = 0;
    int32_t defaultNumber = 0;
    int64_t wide = 0;
    int64_t defaultWide = 0;
    std::string defaultText;
    switch (entry.defaultValue.GetType()) {
    case kPropInt:
        entry.defaultValue.ToInt(defaultNumber, true);
        if (!map.GetInt(entry.id, number) || number == defaultNumber)
            return false;
        value = FormatInt64Text(number);
        return true;
    case kPropInt64:
        entry.defaultValue.ToInt64(defaultWide, true);
        if (!map.GetInt64(entry.id, wide) || wide == defaultWide)
            return false;
        value = FormatInt64Text(wide);
        return true;
    case kPropText:
        entry.defaultValue.ToText(defaultText, true);
        // Compared exactly: a value that differs only in letter case (a path) must survive.
        if (!map.GetText(entry.id, value) || value == defaultText)
            return false;
        value = XmlEscape(value);
        return true;
    default:
        return false;
    }
}

bool KeysMatch(std::string_view a, std::string_view b, bool ignoreCase) {
    return ignoreCase ? EqualsNoCase(a, b) : a == b;
}

} // namespace

void CSettingsSchema::FormatValues(const CPropertyMap& map, std::string& out) const {
    for (const CSettingsEntry& entry : m_entries)
        FormatValue(entry, map, out);
}

bool CSettingsSchema::FormatValue(const CSettingsEntry& entry, const CPropertyMap& map,
                                  std::string& out) const {
    if (!map.Has(entry.id))
        return false;
    std::string value;
    if (!FormatRowValue(entry, map, value))
        return false;
    if (!out.empty())
        out += ' ';
    out += entry.key;
    out += "=\"";
    out += value;
    out += '"';
    return true;
}

void CSettingsSchema::ParseValues(std::string_view text, CPropertyMap& map, bool ignoreCase) const {
    CSettingsTextSink sink(*this, map, ignoreCase);
    ParseAttributeList(text, &sink, nullptr);
}

bool CSettingsSchema::SetValueFromText(CPropertyMap& map, std::string_view key,
                                       std::string_view text, bool ignoreCase) const {
    for (const CSettingsEntry& entry : m_entries) {
        if (!KeysMatch(entry.key, key, ignoreCase))
            continue;
        switch (entry.defaultValue.GetType()) {
        case kPropInt:
            map.SetInt(entry.id, ParseInt(text));
            return true;
        case kPropInt64:
            map.SetInt64(entry.id, ParseInt64(text));
            return true;
        case kPropText:
            map.SetText(entry.id, text);
            return true;
        default:
            // Nothing reads a double or date-time row from text.
            return false;
        }
    }
    return false;
}

} // namespace tollaven
