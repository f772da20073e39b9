#include <gtest/gtest.h>

#include <string>

#include "core/settings/settings_schema.h"

namespace tollaven {
namespace {

constexpr uint16_t kUri = 100;
constexpr uint16_t kRecursion = 116;
constexpr uint16_t kFinish = 120;
constexpr uint16_t kLimit = 130;

// A few rows shaped like a download's options.
class SettingsText : public testing::Test {
protected:
    SettingsText() {
        const CSettingsRow rows[] = {
            {"URI", kUri, kPropText, 0, ""},
            {"Recursion", kRecursion, kPropInt, 1, nullptr},
            {"FinishOnMaxRec", kFinish, kPropText, 0, "0"},
            {"Limit", kLimit, kPropInt64, 0, nullptr},
        };
        schema.RegisterRows(rows);
        for (int i = 0; i < schema.GetEntryCount(); ++i)
            CSettingsSchema::ApplyDefault(schema.GetEntry(i), map);
    }

    std::string Format() const {
        std::string out;
        schema.FormatValues(map, out);
        return out;
    }

    CSettingsSchema schema;
    CPropertyMap map;
};

TEST_F(SettingsText, OnlyValuesThatDifferFromTheirDefaultsAreWritten) {
    EXPECT_EQ(Format(), "");
    map.SetInt(kRecursion, 5);
    EXPECT_EQ(Format(), "Recursion=\"5\"");
    map.SetText(kUri, "http://a/?x=1&y=\"2\"");
    map.SetInt64(kLimit, int64_t{5} << 32);
    EXPECT_EQ(Format(), "URI=\"http://a/?x=1&amp;y=&quot;2&quot;\" Recursion=\"5\" "
                        "Limit=\"21474836480\"");

    std::string out = "start";
    EXPECT_FALSE(schema.FormatValue(schema.GetEntry(2), map, out));
    EXPECT_TRUE(schema.FormatValue(schema.GetEntry(1), map, out));
    EXPECT_EQ(out, "start Recursion=\"5\"");
}

TEST_F(SettingsText, ATextDifferingOnlyInCaseIsWritten) {
    CSettingsSchema schema2;
    schema2.Register("Folder", 1, MakeStringDefault("/Data/Site"), true);
    CPropertyMap values;
    values.SetText(1, "/data/site");
    std::string out;
    schema2.FormatValues(values, out);
    EXPECT_EQ(out, "Folder=\"/data/site\"");
}

TEST_F(SettingsText, AbsentIdsAreNotWrittenEvenWhenTheirDefaultIsNot0) {
    map.Remove(kRecursion); // reads as 0, default 1, but the map does not hold it
    EXPECT_EQ(Format(), "");
}

TEST_F(SettingsText, ValuesSurviveFormatAndParse) {
    const std::string tricky = "a<b & \"c\" 'd' caf\xE9 \xC3\xA9";
    map.SetText(kUri, tricky);
    map.SetInt(kRecursion, -3);
    map.SetText(kFinish, "");
    map.SetInt64(kLimit, INT64_MIN);
    const std::string text = Format();

    CPropertyMap again;
    schema.ParseValues(text, again, false);
    std::string uri;
    again.GetText(kUri, uri);
    EXPECT_EQ(uri, tricky);
    int32_t recursion = 0;
    again.GetInt(kRecursion, recursion);
    EXPECT_EQ(recursion, -3);
    int64_t limit = 0;
    again.GetInt64(kLimit, limit);
    EXPECT_EQ(limit, INT64_MIN);
    EXPECT_FALSE(again.Has(kFinish));
    EXPECT_EQ(text.find_first_of("\xE9\xC3"), std::string::npos);
}

TEST_F(SettingsText, ParsingQuotingKeyCaseAndUnknownKeys) {
    struct Case {
        const char* text;
        bool ignoreCase;
        const char* uri;
        int32_t recursion;
    } cases[] = {
        {"URI='single quoted' Recursion=7", false, "single quoted", 7},
        {"recursion=\"3\" uri=\"x\"", true, "x", 3},
        {"recursion=\"3\" uri=\"x\"", false, "", 1},
        {"Unknown=\"9\" Lone Recursion=\"4\"", false, "", 4},
        {"Recursion=\"abc\"", false, "", 0},
        {"Recursion=\"0x10\" URI=\"a&amp;b&#x41;\"", false, "a&bA", 16},
        {"URI=\"unterminated", false, "unterminated", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        CPropertyMap values;
        values.SetInt(kRecursion, 1);
        schema.ParseValues(c.text, values, c.ignoreCase);
        std::string uri;
        values.GetText(kUri, uri);
        EXPECT_EQ(uri, c.uri);
        int32_t recursion = -1;
        values.GetInt(kRecursion, recursion);
        EXPECT_EQ(recursion, c.recursion);
    }
}

// Parsing stores through the map's setters, so a map that answers some ids itself sees them.
TEST_F(SettingsText, ParsedValuesGoThroughTheVirtualSetters) {
    class CRecordingMap : public CPropertyMap {
    public:
        void SetText(uint16_t id, std::string_view text) override {
            calls += "T" + std::to_string(id) + "=" + std::string(text) + ";";
        }
        void SetInt(uint16_t id, int32_t value) override {
            calls += "I" + std::to_string(id) + "=" + std::to_string(value) + ";";
        }
        std::string calls;
    } recording;
    schema.ParseValues("FinishOnMaxRec=\"\" Recursion=\"2\"", recording, false);
    EXPECT_EQ(recording.calls, "T120=;I116=2;");
}

} // namespace
} // namespace tollaven
