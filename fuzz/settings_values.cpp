// Reads arbitrary text as the attribute form of a download's options (favourites and saved site
// items), then checks that what it stored formats to a text that reads back to the same values.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "core/settings/settings_schema.h"

using tollaven::CPropertyMap;
using tollaven::CSettingsRow;
using tollaven::CSettingsSchema;

namespace {

void Check(bool condition) {
    if (!condition)
        std::abort();
}

const CSettingsSchema& OptionSchema() {
    static const CSettingsSchema schema = [] {
        const CSettingsRow rows[] = {
            {"URI", 100, tollaven::kPropText, 0, ""},
            {"Name", 101, tollaven::kPropText, 0, ""},
            {"Recursion", 116, tollaven::kPropInt, 1, nullptr},
            {"IgnoreEmpty", 118, tollaven::kPropInt, 1, nullptr},
            {"FinishOnMaxRec", 120, tollaven::kPropText, 0, "0"},
            {"FilterTags", 0, tollaven::kPropText, 0, "FFFFFFFF"},
            {"Size", 200, tollaven::kPropInt64, -1, nullptr},
        };
        CSettingsSchema built;
        built.RegisterRows(rows);
        return built;
    }();
    return schema;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const CSettingsSchema& schema = OptionSchema();
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const bool ignoreCase = size > 0 && (data[0] & 1) != 0;

    CPropertyMap map;
    schema.ParseValues(text, map, ignoreCase);
    std::string formatted;
    schema.FormatValues(map, formatted);

    CPropertyMap again;
    schema.ParseValues(formatted, again, false);
    std::string formattedAgain;
    schema.FormatValues(again, formattedAgain);
    Check(formattedAgain == formatted);
    return 0;
}
