/*
 * Exercises a date value stored as days since 1899-12-30, with the time of day as the fraction.
 * The tests lead from calendar parts, Unix seconds and text through arithmetic to local time,
 * mostly by tables that pair an input with its expected results. Before the zero day the whole
 * part is negative while the fraction still counts forwards, so -1.25 means 06:00 on 1899-12-29,
 * and many cases aim at that form. The zone tests depend on the process-wide TZ setting, which
 * their fixture saves and restores.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <limits>
#include <optional>
#include <string>
#include <thread>

#include "platform/kernel/date_time.h"

namespace tollaven {
namespace {

using EStatus = EDateTimeStatus;

// A refused value is reported as a failure here but does not end the test, so the caller still
// goes on to compare the parts.
CDateParts PartsOf(const CDateTime& value) {
    CDateParts parts;
    EXPECT_TRUE(value.GetParts(parts)) << value.GetDays();
    return parts;
}

// Compares at whole seconds, which keeps the last bits of the stored double out of the
// expectations.
std::string Text(const CDateTime& value) {
    return value.Format("%Y-%m-%d %H:%M:%S");
}

TEST(DateTime, PartsAndDaysConvertBothWays) {
    struct Case {
        int year, month, day, hour, minute, second;
        double days;
        // The weekday counts from Sunday as 0 and the day of the year from 1: 1970-01-01, a
        // Thursday, has 4 and 1.
        int dayOfWeek, dayOfYear;
    } cases[] = {
        {1899, 12, 30, 0, 0, 0, 0.0, 6, 364},
        {1900, 3, 1, 0, 0, 0, 61.0, 4, 60}, // 1900 is no leap year
        {1970, 1, 1, 0, 0, 0, 25569.0, 4, 1},
        {2000, 2, 29, 12, 0, 0, 36585.5, 2, 60},
        {2038, 1, 19, 3, 14, 7, 50424.13480324074, 2, 19},
        {9999, 12, 31, 23, 59, 59, 2958465.999988426, 5, 365},
        // Before 1899-12-30 the whole days count backwards, the time of day still forwards.
        {1899, 12, 29, 6, 0, 0, -1.25, 5, 363},
        {1800, 1, 1, 18, 0, 0, -36522.75, 3, 1},
        {100, 1, 1, 0, 0, 0, -657434.0, 5, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.days);
        CDateTime built = CDateTime::FromParts(c.year, c.month, c.day, c.hour, c.minute, c.second);
        ASSERT_TRUE(built.IsValid());
        // 1e-9 days is under a tenth of a millisecond. That admits the rounded decimals of the
        // table but not an error of one second, which is about 1.2e-5 days.
        EXPECT_NEAR(built.GetDays(), c.days, 1e-9);

        // The parts are read from the table's number and not from the value built above, so that
        // equal mistakes in the two directions can't cancel out.
        CDateParts parts = PartsOf(CDateTime(c.days));
        EXPECT_EQ(parts.year, c.year);
        EXPECT_EQ(parts.month, c.month);
        EXPECT_EQ(parts.day, c.day);
        EXPECT_EQ(parts.hour, c.hour);
        EXPECT_EQ(parts.minute, c.minute);
        EXPECT_EQ(parts.second, c.second);
        EXPECT_EQ(parts.dayOfWeek, c.dayOfWeek);
        EXPECT_EQ(parts.dayOfYear, c.dayOfYear);
    }
}

// Each row puts one field outside its range. Nothing may be carried into the next field:
// 2024-04-31 must not turn into May 1, nor hour 24 into the next midnight.
TEST(DateTime, OutOfRangePartsGiveAnInvalidValue) {
    struct Case {
        int year, month, day, hour, minute, second;
    } cases[] = {
        {99, 12, 31, 0, 0, 0},  {10000, 1, 1, 0, 0, 0}, {2024, 0, 1, 0, 0, 0},
        {2024, 13, 1, 0, 0, 0}, {2024, 1, 0, 0, 0, 0},  {2024, 1, 32, 0, 0, 0},
        {2023, 2, 29, 0, 0, 0}, {1900, 2, 29, 0, 0, 0}, {2000, 2, 30, 0, 0, 0},
        {2024, 4, 31, 0, 0, 0}, {2024, 1, 1, 24, 0, 0}, {2024, 1, 1, -1, 0, 0},
        {2024, 1, 1, 0, 60, 0}, {2024, 1, 1, 0, 0, 60}, {2024, 1, 1, 0, 0, -1},
    };
    for (const Case& c : cases) {
        CDateTime value = CDateTime::FromParts(c.year, c.month, c.day, c.hour, c.minute, c.second);
        EXPECT_EQ(value.GetStatus(), EStatus::kInvalid) << c.year << "-" << c.month << "-" << c.day;
    }
    // The counterpart to the table: a leap day with hour, minute and second at their highest
    // values is accepted.
    EXPECT_TRUE(CDateTime::FromParts(2024, 2, 29, 23, 59, 59).IsValid());
}

// A value can be unusable through its status or through its number. Both kinds must be refused
// alike by each conversion, including numbers one day outside the years 100 to 9999, NaN and
// infinity.
TEST(DateTime, ValuesWithoutPartsAreRefusedEverywhere) {
    const CDateTime values[] = {
        CDateTime(0.5, EStatus::kNull),
        CDateTime(0.5, EStatus::kInvalid),
        CDateTime(2958466.0), // 10000-01-01
        CDateTime(-657435.0), // 0099-12-31
        CDateTime(std::nan("")),
        CDateTime(std::numeric_limits<double>::infinity()),
        CDateTime(1e300),
    };
    for (const CDateTime& value : values) {
        SCOPED_TRACE(value.GetDays());
        EXPECT_FALSE(value.IsValid());
        CDateParts parts;
        // A marker value: a refused GetParts() must leave the caller's year as it was.
        parts.year = 77;
        EXPECT_FALSE(value.GetParts(parts));
        EXPECT_EQ(parts.year, 77);
        int64_t seconds = 0;
        EXPECT_FALSE(value.ToUnixSeconds(seconds));
        EXPECT_EQ(value.Format("%Y"), "");
        EXPECT_FALSE(value.UtcToLocal().IsValid());
        EXPECT_FALSE(value.LocalToUtc().IsValid());
    }
    // IsValid() is false for null and invalid alike, so only the status keeps them apart.
    EXPECT_EQ(CDateTime(0.5, EStatus::kNull).GetStatus(), EStatus::kNull);
}

// Noon is second 43200 of the day. Taking off 0.4 s leaves 43199.6, which rounds back to noon,
// while taking off 0.6 s leaves 43199.4 and gives 11:59:59. Cutting off the fraction instead would
// already fail for -1.25 + 1e-12, which lies a hair before 06:00 and would show 05:59:59.
TEST(DateTime, PartsRoundToTheNearestSecond) {
    constexpr double kSecond = 1.0 / 86400;
    struct Case {
        double days;
        const char* text;
    } cases[] = {
        {0.5 - 1e-12, "1899-12-30 12:00:00"},
        {0.5 - 0.4 * kSecond, "1899-12-30 12:00:00"},
        {0.5 + 0.4 * kSecond, "1899-12-30 12:00:00"},
        {0.5 - 0.6 * kSecond, "1899-12-30 11:59:59"},
        {1.0 - 0.2 * kSecond, "1899-12-31 00:00:00"},
        // 1899-12-29 23:59:59.9 in the backward-counting form rounds into the next day.
        {-1.0 - (1.0 - 0.1 * kSecond), "1899-12-30 00:00:00"},
        {-1.25 + 1e-12, "1899-12-29 06:00:00"},
        {-1.25 - 1e-12, "1899-12-29 06:00:00"},
        {2958465.0 + 86399.4 * kSecond, "9999-12-31 23:59:59"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Text(CDateTime(c.days)), c.text) << c.days;
    // Rounding past the last second leaves the range.
    EXPECT_FALSE(CDateTime(2958465.0 + 86399.6 * kSecond).IsValid());
}

// Both # and - after the percent sign drop the padding. An unknown conversion and a lone percent
// sign at the end are copied unchanged. The day of the year has three digits: March 5, 2024 is 31
// + 29 + 5 = 065.
TEST(DateTime, FormatWritesEnglishNamesAndPadding) {
    const CDateTime morning = CDateTime::FromParts(2024, 3, 5, 7, 8, 9);
    const CDateTime evening = CDateTime::FromParts(1999, 12, 31, 19, 0, 0);
    struct Case {
        const CDateTime* value;
        const char* format;
        const char* text;
    } cases[] = {
        {&morning, "%m/%d/%Y %H:%M:%S", "03/05/2024 07:08:09"},
        {&morning, "%a, %d %b %Y %H:%M:%S GMT", "Tue, 05 Mar 2024 07:08:09 GMT"},
        {&morning, "%A %B %j %y %w", "Tuesday March 065 24 2"},
        {&morning, "%I:%M %p|%e|%#d.%#m.|%-H", "07:08 AM| 5|5.3.|7"},
        {&morning, "%F %T %D %h", "2024-03-05 07:08:09 03/05/24 Mar"},
        {&evening, "%I %p %A %B", "07 PM Friday December"},
        {&morning, "100%% %Q %#Q end%", "100% %Q %#Q end%"},
        {&morning, "", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.value->Format(c.format), c.text) << c.format;

    // On the 12-hour clock hours 0 and 12 both print as 12, so only the AM or PM tells midnight
    // from noon.
    EXPECT_EQ(CDateTime::FromParts(2024, 1, 1, 0, 30, 0).Format("%I %p"), "12 AM");
    EXPECT_EQ(CDateTime::FromParts(2024, 1, 1, 12, 30, 0).Format("%I %p"), "12 PM");
    EXPECT_EQ(CDateTime::FromParts(100, 1, 1, 0, 0, 0).Format("%Y %a"), "0100 Fri");
}

// The zero day lies 25569 days before 1970, which is -2209161600 seconds. Going back 64800 more,
// or 18 hours, gives -2209226400 and so 06:00 on 1899-12-29.
TEST(DateTime, UnixSecondsConvertBothWays) {
    struct Case {
        int64_t seconds;
        const char* text;
    } cases[] = {
        {0, "1970-01-01 00:00:00"},
        {-1, "1969-12-31 23:59:59"},
        {951825600, "2000-02-29 12:00:00"},
        {2147483647, "2038-01-19 03:14:07"},
        {2147483648, "2038-01-19 03:14:08"},
        {-2209161600, "1899-12-30 00:00:00"},
        {-2209226400, "1899-12-29 06:00:00"},
        {-59011459200, "0100-01-01 00:00:00"},
        {253402300799, "9999-12-31 23:59:59"},
    };
    for (const Case& c : cases) {
        CDateTime value = CDateTime::FromUnixSeconds(c.seconds);
        EXPECT_EQ(Text(value), c.text) << c.seconds;
        int64_t back = 0;
        EXPECT_TRUE(value.ToUnixSeconds(back));
        // The way back must be exact although the days are a double. Near the year 9999
        // neighbouring doubles are about 0.04 ms apart, so rounding to the nearest second recovers
        // the count.
        EXPECT_EQ(back, c.seconds);
    }
    // Checks the stored number itself: plain division would give -0.75 here, which in this form
    // means 18:00 on 1899-12-30.
    EXPECT_DOUBLE_EQ(CDateTime::FromUnixSeconds(-2209226400).GetDays(), -1.25);
    // These two lie one second past either end of the range. The int64_t extremes below must be
    // refused as well, even though shifting INT64_MAX from 1970 to the zero day would not fit the
    // type.
    EXPECT_FALSE(CDateTime::FromUnixSeconds(253402300800).IsValid());
    EXPECT_FALSE(CDateTime::FromUnixSeconds(-59011459201).IsValid());
    EXPECT_FALSE(CDateTime::FromUnixSeconds(INT64_MIN).IsValid());
    EXPECT_FALSE(CDateTime::FromUnixSeconds(INT64_MAX).IsValid());
}

TEST(DateTime, ArithmeticAndOrderWorkAcrossTheBackwardDays) {
    const CDateTime six = CDateTime(-1.25);     // 1899-12-29 06:00
    const CDateTime noon = CDateTime(-1.5);     // 1899-12-29 12:00
    const CDateTime evening = CDateTime(-1.75); // 1899-12-29 18:00
    const CDateTime zero = CDateTime(0.0);
    const CDateTime morning = CDateTime(0.25); // 1899-12-30 06:00

    // The stored numbers run the other way within such a day: -1.25 is greater than -1.5 but
    // earlier. Comparison therefore has to go by the moment meant, not by the raw double.
    EXPECT_LT(six, noon);
    EXPECT_LT(noon, evening);
    EXPECT_LT(evening, zero);
    EXPECT_GT(CDateTime(-1.0), CDateTime(-2.75));
    EXPECT_LE(six, CDateTime(-1.25));
    EXPECT_GE(six, CDateTime(-1.25));

    // Subtracting the raw numbers would give 1.5 days, but from 06:00 to 06:00 on the next date is
    // exactly one.
    EXPECT_DOUBLE_EQ((morning - six).GetDays(), 1.0);
    EXPECT_DOUBLE_EQ((six - evening).GetTotalHours(), -12.0);
    EXPECT_EQ(Text(six + CDateTimeSpan::FromParts(0, 18, 0, 0)), "1899-12-30 00:00:00");
    // Adding six hours makes the stored number smaller, from -1.25 to -1.5, because only the
    // fraction moves, from .25 to .5.
    EXPECT_DOUBLE_EQ((six + CDateTimeSpan::FromSeconds(6 * 3600)).GetDays(), -1.5);
    EXPECT_EQ(Text(morning - CDateTimeSpan(1.0)), "1899-12-29 06:00:00");
    EXPECT_EQ(Text(zero - CDateTimeSpan::FromSeconds(1)), "1899-12-29 23:59:59");

    CDateTime walked = CDateTime::FromParts(2024, 2, 28, 23, 0, 0);
    // One day leads to 23:00 on February 29, as 2024 is a leap year, and two more hours cross into
    // March.
    walked += CDateTimeSpan::FromParts(1, 2, 0, 0);
    EXPECT_EQ(Text(walked), "2024-03-01 01:00:00");
    walked -= CDateTimeSpan::FromSeconds(3600);
    EXPECT_EQ(Text(walked), "2024-03-01 00:00:00");
    EXPECT_EQ(CDateTime::FromParts(2024, 3, 1, 0, 0, 0), CDateTime(45352.0));
    // Equality takes the status into account: the same number of days marked null is a different
    // value.
    EXPECT_NE(walked, CDateTime(walked.GetDays(), EStatus::kNull));
}

TEST(DateTime, ArithmeticCarriesStatusAndRange) {
    const CDateTime valid = CDateTime::FromParts(2024, 1, 1, 0, 0, 0);
    const CDateTime invalid(0.0, EStatus::kInvalid);
    const CDateTime null(0.0, EStatus::kNull);
    const CDateTimeSpan day(1.0);

    // An operand without a valid status passes that status on to the result, whichever side it
    // stands on. Where null meets invalid, invalid wins.
    EXPECT_EQ((invalid + day).GetStatus(), EStatus::kInvalid);
    EXPECT_EQ((null + day).GetStatus(), EStatus::kNull);
    EXPECT_EQ((valid + CDateTimeSpan(1.0, EStatus::kInvalid)).GetStatus(), EStatus::kInvalid);
    EXPECT_EQ((valid - null).GetStatus(), EStatus::kNull);
    EXPECT_EQ((null - invalid).GetStatus(), EStatus::kInvalid);
    // Both operands are valid here, but the sum and the difference fall outside the supported
    // years, so the result has to be checked again.
    EXPECT_FALSE((CDateTime::FromParts(9999, 12, 31, 12, 0, 0) + day).IsValid());
    EXPECT_FALSE((CDateTime::FromParts(100, 1, 1, 12, 0, 0) - day).IsValid());

    // 86400 + 2 * 3600 + 3 * 60 + 4 = 93784.
    EXPECT_DOUBLE_EQ(CDateTimeSpan::FromParts(1, 2, 3, 4).GetTotalSeconds(), 93784.0);
    EXPECT_DOUBLE_EQ(CDateTimeSpan::FromSeconds(90).GetTotalMinutes(), 1.5);
    EXPECT_LT(CDateTimeSpan(-1.0), CDateTimeSpan(0.5));
    EXPECT_EQ(CDateTimeSpan(2.0) - CDateTimeSpan(0.5), CDateTimeSpan(1.5));
}

// Sets TZ for one test and puts the old value back afterwards.
class DateTimeZone : public ::testing::Test {
protected:
    // The old zone is saved before the assertion. When that fails, the test body is skipped but
    // TearDown() still runs and needs the saved value.
    void SetUp() override {
        if (const char* old = std::getenv("TZ"))
            m_oldZone = old;
        const char* zoneDir = std::getenv("TZDIR");
        // Without the database a zone name can quietly behave like UTC, and the tests would then
        // fail with puzzling offsets. Checking for one file first gives a clear message instead.
        const std::filesystem::path berlin =
            std::filesystem::path(zoneDir != nullptr ? zoneDir : "/usr/share/zoneinfo") /
            "Europe/Berlin";
        ASSERT_TRUE(std::filesystem::exists(berlin))
            << "the zone database is missing: install the tzdata package";
    }

    void TearDown() override {
        if (m_oldZone)
            setenv("TZ", m_oldZone->c_str(), 1);
        else
            unsetenv("TZ");
        // Needed after either branch, since the C library would otherwise keep the rules of the
        // test's last zone for whatever runs next in this process.
        tzset();
    }

    // Changes the zone for the whole process. The two calls belong together: setenv() alone
    // doesn't make the library take up the new rules.
    static void UseZone(const char* zone) {
        setenv("TZ", zone, 1);
        tzset();
    }

private:
    // No value means that TZ was not set, so TearDown() removes it. The text is a copy because the
    // pointer from getenv() may not survive a later setenv().
    std::optional<std::string> m_oldZone;
};

// Offsets are seconds to add to UTC, so they are positive east of it. Sydney has its larger offset
// in January, which would expose any fixed idea of which months are summer.
TEST_F(DateTimeZone, OffsetFollowsTheRulesOfEachDate) {
    struct Case {
        const char* zone;
        int month;
        int64_t offset;
    } cases[] = {
        {"Europe/Berlin", 7, 7200},
        {"Europe/Berlin", 1, 3600},
        {"Australia/Sydney", 1, 11 * 3600},
        {"Australia/Sydney", 7, 10 * 3600},
        {"America/New_York", 7, -4 * 3600},
        {"America/New_York", 1, -5 * 3600},
        {"UTC", 7, 0},
        {"EST5EDT,M3.2.0,M11.1.0", 7, -4 * 3600}, // rules written out, no database needed
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.zone << " month " << c.month);
        UseZone(c.zone);
        const CDateTime utc = CDateTime::FromParts(2024, c.month, 15, 10, 0, 0);
        EXPECT_EQ(CDateTime::UtcOffsetSecondsAt(utc), c.offset);
        const CDateTime local = utc.UtcToLocal();
        // The difference of two day counts carries double rounding, hence a tolerance of a
        // millisecond instead of equality.
        EXPECT_NEAR((local - utc).GetTotalSeconds(), static_cast<double>(c.offset), 1e-3);
        EXPECT_EQ(local.LocalToUtc(), utc);
    }
}

// The offset must belong to the date being converted and not to the day the test runs: within one
// run July moves by two hours and January by one.
TEST_F(DateTimeZone, BerlinSummerAndWinterRoundTrip) {
    UseZone("Europe/Berlin");
    const CDateTime july = CDateTime::FromParts(2024, 7, 15, 10, 0, 0);
    EXPECT_EQ(Text(july.UtcToLocal()), "2024-07-15 12:00:00");
    EXPECT_EQ(Text(CDateTime::FromParts(2024, 7, 15, 12, 0, 0).LocalToUtc()),
              "2024-07-15 10:00:00");
    const CDateTime january = CDateTime::FromParts(2024, 1, 15, 10, 0, 0);
    EXPECT_EQ(Text(january.UtcToLocal()), "2024-01-15 11:00:00");
    EXPECT_EQ(january.UtcToLocal().LocalToUtc(), january);
    // Before 1899 the zone rules of that time apply as well (Berlin kept CET all year).
    EXPECT_EQ(Text(CDateTime::FromParts(1895, 7, 1, 12, 0, 0).UtcToLocal()), "1895-07-01 13:00:00");
}

TEST_F(DateTimeZone, MissingAndRepeatedLocalHoursHaveOneAnswer) {
    UseZone("Europe/Berlin");
    struct Case {
        const char* local;
        int day, month, hour, minute, second;
        const char* utc;
    } cases[] = {
        // Clocks went from 02:00 to 03:00 on 2024-03-31 (01:00 UTC).
        {"last second before the gap", 31, 3, 1, 59, 59, "2024-03-31 00:59:59"},
        {"inside the gap", 31, 3, 2, 30, 0, "2024-03-31 01:30:00"},
        {"end of the gap", 31, 3, 3, 0, 0, "2024-03-31 01:00:00"},
        // Clocks went from 03:00 back to 02:00 on 2024-10-27 (01:00 UTC): first occurrence.
        {"repeated hour", 27, 10, 2, 30, 0, "2024-10-27 00:30:00"},
        {"start of the repeated hour", 27, 10, 2, 0, 0, "2024-10-27 00:00:00"},
        {"after the repeated hour", 27, 10, 3, 0, 0, "2024-10-27 02:00:00"},
    };
    // A missing time is read with the offset from before the jump: 02:30 less one hour is 01:30
    // UTC. A repeated time is read with the summer offset, its first pass: 02:30 less two hours is
    // 00:30 UTC.
    for (const Case& c : cases) {
        const CDateTime local =
            CDateTime::FromParts(2024, c.month, c.day, c.hour, c.minute, c.second);
        EXPECT_EQ(Text(local.LocalToUtc()), c.utc) << c.local;
    }
    // The gap time comes back an hour later, as a clock would show it.
    EXPECT_EQ(Text(CDateTime::FromParts(2024, 3, 31, 2, 30, 0).LocalToUtc().UtcToLocal()),
              "2024-03-31 03:30:00");
    // Both occurrences of the repeated hour show the same local time.
    EXPECT_EQ(Text(CDateTime::FromParts(2024, 10, 27, 0, 30, 0).UtcToLocal()),
              "2024-10-27 02:30:00");
    // This is the second pass, already on winter time. Converting the result back would give 00:30
    // UTC, so a round trip is not exact for this hour.
    EXPECT_EQ(Text(CDateTime::FromParts(2024, 10, 27, 1, 30, 0).UtcToLocal()),
              "2024-10-27 02:30:00");
}

// The offsets are remembered for a moment: asked again, under the same or another zone, they
// must still be what the C library says for the zone set now.
TEST_F(DateTimeZone, OffsetsAskedAgainMatchTheCLibraryAfterZoneChanges) {
    // The first four moments stand one second before and exactly at Berlin's two clock changes of
    // 2024, where an offset remembered for a neighbouring moment would be wrong.
    const CDateTime moments[] = {
        CDateTime::FromParts(2024, 3, 31, 0, 59, 59),  CDateTime::FromParts(2024, 3, 31, 1, 0, 0),
        CDateTime::FromParts(2024, 10, 27, 0, 59, 59), CDateTime::FromParts(2024, 10, 27, 1, 0, 0),
        CDateTime::FromParts(2024, 7, 15, 10, 0, 0),   CDateTime::FromParts(1895, 7, 1, 12, 0, 0),
    };
    // Berlin returns after other zones, so that answers kept from its earlier turn or from the
    // zone in between are both put to the test.
    const char* zones[] = {"Europe/Berlin", "America/New_York", "Europe/Berlin",
                           "UTC",           "Australia/Sydney", "Europe/Berlin"};
    for (const char* zone : zones) {
        UseZone(zone);
        // The second round repeats the same questions without a zone change, so remembered offsets
        // can be used and must agree with fresh ones.
        for (int round = 0; round < 2; ++round) {
            for (const CDateTime& utc : moments) {
                int64_t seconds = 0;
                ASSERT_TRUE(utc.ToUnixSeconds(seconds));
                const time_t t = static_cast<time_t>(seconds);
                struct tm local = {};
                // localtime_r() need not read TZ itself, so this reference relies on the tzset()
                // made by UseZone().
                ASSERT_NE(localtime_r(&t, &local), nullptr);
                SCOPED_TRACE(::testing::Message() << zone << " " << Text(utc));
                EXPECT_EQ(CDateTime::UtcOffsetSecondsAt(utc), local.tm_gmtoff);
                EXPECT_EQ(utc.UtcToLocal(), CDateTime::FromUnixSeconds(seconds + local.tm_gmtoff));
            }
        }
    }
    // A local time converted back after its zone changed follows the new zone.
    const CDateTime wall = CDateTime::FromParts(2024, 7, 15, 12, 0, 0);
    // The same wall time of 12:00 lies at 10:00 UTC with Berlin's two hours ahead and at 16:00 UTC
    // with New York's four hours behind.
    UseZone("Europe/Berlin");
    EXPECT_EQ(Text(wall.LocalToUtc()), "2024-07-15 10:00:00");
    UseZone("America/New_York");
    EXPECT_EQ(Text(wall.LocalToUtc()), "2024-07-15 16:00:00");
    UseZone("Europe/Berlin");
    EXPECT_EQ(Text(wall.LocalToUtc()), "2024-07-15 10:00:00");
}

// The C library reads a changed TZ only at tzset(): an answer given in between must not outlive
// it, and answers remembered under a zone that stayed put must still be the C library's.
TEST_F(DateTimeZone, OffsetsFollowTzsetNotTheBareVariable) {
    const CDateTime july = CDateTime::FromParts(2024, 7, 15, 10, 0, 0);
    UseZone("Europe/Berlin");
    setenv("TZ", "America/New_York", 1);
    // The variable already names New York, but the library still works by Berlin's rules. If this
    // 7200 were remembered under the new name, the check after tzset() would get it back.
    EXPECT_EQ(CDateTime::UtcOffsetSecondsAt(july), 7200) << "no tzset() yet";
    tzset();
    EXPECT_EQ(CDateTime::UtcOffsetSecondsAt(july), -4 * 3600);

    // Into a second in which the zone did not change, where answers are remembered.
    UseZone("Europe/Berlin");
    const time_t start = std::time(nullptr);
    // Waits for the clock to reach a new second, so that the zone set above was not changed within
    // the second the loop below starts in.
    while (std::time(nullptr) == start)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    // The later rounds repeat the questions of the first, in both directions and with a time from
    // the repeated October hour, whose answer depends on choosing between two offsets.
    for (int round = 0; round < 3; ++round) {
        EXPECT_EQ(Text(july.UtcToLocal()), "2024-07-15 12:00:00");
        EXPECT_EQ(Text(CDateTime::FromParts(2024, 7, 15, 12, 0, 0).LocalToUtc()),
                  "2024-07-15 10:00:00");
        EXPECT_EQ(Text(CDateTime::FromParts(2024, 10, 27, 2, 30, 0).LocalToUtc()),
                  "2024-10-27 00:30:00");
    }
    // Follows directly on the repeated questions, so Berlin's offsets have just been in use and
    // none may leak into New York's answers.
    UseZone("America/New_York");
    EXPECT_EQ(Text(july.UtcToLocal()), "2024-07-15 06:00:00");
    EXPECT_EQ(Text(CDateTime::FromParts(2024, 7, 15, 12, 0, 0).LocalToUtc()),
              "2024-07-15 16:00:00");
}

TEST_F(DateTimeZone, NowLocalIsNowUtcPlusTheOffset) {
    UseZone("Europe/Berlin");
    const CDateTime utc = CDateTime::NowUtc();
    const CDateTime local = CDateTime::NowLocal();
    ASSERT_TRUE(utc.IsValid());
    ASSERT_TRUE(local.IsValid());
    const double difference = (local - utc).GetTotalSeconds();
    const double offset = static_cast<double>(CDateTime::UtcOffsetSecondsAt(utc));
    // Generous: the two readings may straddle a second.
    EXPECT_NEAR(difference, offset, 5.0);
    // The test may run at any time of year, so both of Berlin's offsets are accepted.
    EXPECT_TRUE(offset == 3600.0 || offset == 7200.0);
    int64_t unixNow = 0;
    ASSERT_TRUE(utc.ToUnixSeconds(unixNow));
    // The difference alone would also be right if both readings were wrong by the same amount, so
    // UTC is compared with the system clock as well.
    EXPECT_NEAR(static_cast<double>(unixNow), static_cast<double>(std::time(nullptr)), 5.0);
}

} // namespace
} // namespace tollaven
