#include <gtest/gtest.h>
#include <time.h>

#include <memory>

#include "core/settings/time_zone.h"
#include "tests/core/settings/app_environment_test_support.h"

namespace tollaven {
namespace {

// Runs with TZ set to one zone and puts the old one back.
class CScopedZone {
public:
    explicit CScopedZone(const char* zone)
        : m_zone(std::make_unique<testing::CScopedEnvironment>("TZ", zone)) {
        ::tzset();
    }
    ~CScopedZone() {
        m_zone.reset();
        ::tzset();
    }

private:
    std::unique_ptr<testing::CScopedEnvironment> m_zone;
};

TEST(TimeZoneTest, BiasFollowsTheRulesOfTheDate) {
    CScopedZone zone("Europe/Berlin");
    const struct {
        CDateTime utc;
        int32_t bias;
    } cases[] = {
        {CDateTime::FromParts(2024, 1, 15, 12, 0, 0), -60},
        {CDateTime::FromParts(2024, 7, 15, 12, 0, 0), -120},
        // Around the switch to summer time, 2024-03-31 01:00 UTC.
        {CDateTime::FromParts(2024, 3, 31, 0, 59, 59), -60},
        {CDateTime::FromParts(2024, 3, 31, 1, 0, 0), -120},
    };
    for (const auto& test : cases) {
        EXPECT_EQ(GetTimeZoneBiasAt(test.utc), test.bias) << test.utc.Format("%F %T");
        EXPECT_DOUBLE_EQ(GetUtcOffsetSpanAt(test.utc).GetDays(), test.bias / 1440.0);
    }
    // The span is a real fraction of a day, not an integer division.
    EXPECT_NE(GetUtcOffsetSpanAt(cases[0].utc).GetDays(), 0.0);
    EXPECT_EQ(GetTimeZoneBiasAt(CDateTime(0.0, EDateTimeStatus::kInvalid)), 0);
}

TEST(TimeZoneTest, CurrentBiasIsTheBiasOfNow) {
    for (const char* name : {"UTC", "America/New_York", "Asia/Kolkata"}) {
        CScopedZone zone(name);
        const int32_t before = GetTimeZoneBiasAt(CDateTime::NowUtc());
        const int32_t bias = GetTimeZoneBias();
        const int32_t after = GetTimeZoneBiasAt(CDateTime::NowUtc());
        EXPECT_TRUE(bias == before || bias == after) << name;
        EXPECT_DOUBLE_EQ(GetUtcOffsetSpan().GetDays() * 1440.0, bias) << name;
    }
    CScopedZone kolkata("Asia/Kolkata");
    EXPECT_EQ(GetTimeZoneBias(), -330);
}

TEST(TimeZoneTest, ZoneNamesAreEmptyWithoutAMachineTable) {
    CTimeZoneNames::NameMap names;
    EXPECT_FALSE(LoadTimeZoneNames(names, true));
    EXPECT_TRUE(names.empty());
    EXPECT_TRUE(GetTimeZoneNames()->GetStandardNames().empty());
    EXPECT_TRUE(GetTimeZoneNames()->GetDaylightNames().empty());
}

} // namespace
} // namespace tollaven
