#include <gtest/gtest.h>

#include <clocale>
#include <string>

#include "core/text/date_text.h"

namespace tollaven {
namespace {

std::string Fixed(const CDateTime& value) {
    return FormatDateTimeFixed(value, "invalid");
}

TEST(ParseDateText, ReadsTheFormsServersSend) {
    struct Case {
        const char* text;
        const char* expected; // "%m/%d/%Y %H:%M:%S"
    } cases[] = {
        {"Sun, 06 Nov 1994 08:49:37 GMT", "11/06/1994 08:49:37"},
        {"06 Nov 1994 08:49:37 GMT", "11/06/1994 08:49:37"},
        {"Sunday, 06-Nov-94 08:49:37 GMT", "11/06/1994 08:49:37"},
        {"06-Nov-2094 08:49:37", "11/06/2094 08:49:37"},
        {"Sun Nov  6 08:49:37 1994", "11/06/1994 08:49:37"},
        {"Thu, 01 Jan 2004 00:00:00 +0100", "12/31/2003 23:00:00"},
        {"Thu, 01 Jan 2004 00:00:00 -05:30", "01/01/2004 05:30:00"},
        {"Thu, 01 Jan 2004 10:00:00 UTC", "01/01/2004 10:00:00"},
        {"Wed, 09 Jun 2021 10:18:14 GMT+0200", "06/09/2021 08:18:14"},
        {"6 nov 94", "11/06/1994 00:00:00"},
        {"Nov 6, 1994 8:49 PM", "11/06/1994 20:49:00"},
        {"November 6 1994 12:05:01 am", "11/06/1994 00:05:01"},
        {"11/06/1994 08:49:37", "11/06/1994 08:49:37"},
        {"1/2/04", "01/02/2004"},
        {"1994-11-06T08:49:37Z", "11/06/1994 08:49:37"},
        {"1994-11-06 08:49:37.250", "11/06/1994 08:49:37"},
        {"1994/11/06", "11/06/1994 00:00:00"},
        {"2004-02-29", "02/29/2004 00:00:00"},
        {"25.12.2004 10:30", "12/25/2004 10:30:00"},
        {"12.25.2004 10:30", "12/25/2004 10:30:00"},
        {"  25.12.04 10:30  ", "12/25/2004 10:30:00"},
        {"1.1.30 0:0", "01/01/1930 00:00:00"},
        {"1.1.29 0:0", "01/01/2029 00:00:00"},
        {"Sep 30 2004 23:59:59", "09/30/2004 23:59:59"},
        // The fixed layouts of servers and data files, in any letter case, with a day name
        // that is only skipped.
        {"sun, 06 nov 1994 08:49:37 GMT", "11/06/1994 08:49:37"},
        {"Mon, 06 Nov 1994 08:49:37 GMT", "11/06/1994 08:49:37"},
        {"06 Fev 2004 10:00:00 GMT", "02/06/2004 10:00:00"},
        {" 12/31/1999 23:59:59 ", "12/31/1999 23:59:59"},
        {"30 Sept 2004", "09/30/2004 00:00:00"},
    };
    for (const auto& c : cases) {
        CDateTime value;
        ASSERT_TRUE(ParseDateText(c.text, value)) << c.text;
        std::string text = Fixed(value);
        // Date-only forms write midnight.
        EXPECT_EQ(text.substr(0, std::string(c.expected).size()), c.expected) << c.text;
    }
}

TEST(ParseDateText, RefusesTextsThatNameNoDate) {
    const char* texts[] = {
        "",
        "   ",
        "GMT",
        "yesterday",
        "31 Feb 2004",
        "30.13.2004 10:30", // month above 12 and day above 12
        "0.5.2004 10:30",   // day 0
        "25.12.2004 24:00",
        "25.12.2004", // the dotted form needs its time
        "06 Nox 1994",
        "Sun, 06 Nov 1994 08:49:37 EST", // zones by name other than UT/UTC/Z are not guessed
        "Sun, 06 Nov 19945 08:49:37",
        "13/01/2004",
        "1994-11-06T25:00",
        "1 Jan 100000",
        "1 Jan 2004 13:02 PM",
        "02/30/2004 00:00:00",
        "12/31/1999 24:00:00",
        "Sun, 31 Feb 2004 00:00:00 GMT",
        "Xyz, 06 Nov 1994 08:49:37 GMT",
        "06 Nov 1994 08:49:37 gmt",
        "06 Nox 1994 08:49:37 GMT",
    };
    for (const char* text : texts) {
        CDateTime value(12345.0);
        EXPECT_FALSE(ParseDateText(text, value)) << text;
        EXPECT_EQ(value.GetDays(), 12345.0) << text;
    }
}

TEST(ParseDateText, TranslatesRussianMonthNames) {
    // "25 декабря 2004 г. 10:30" in Windows-1251 and in UTF-8.
    const char* texts[] = {
        "25 \xE4\xE5\xEA\xE0\xE1\xF0\xFF 2004 \xE3. 10:30",
        "25 \xD0\xB4\xD0\xB5\xD0\xBA\xD0\xB0\xD0\xB1\xD1\x80\xD1\x8F 2004 \xD0\xB3. 10:30",
    };
    for (const char* text : texts) {
        CDateTime value;
        ASSERT_TRUE(ParseDateText(text, value)) << text;
        EXPECT_EQ(Fixed(value), "12/25/2004 10:30:00");
    }
    // Only the first name that occurs is replaced, everywhere; the other stays.
    EXPECT_EQ(TranslateMonthNames("\xEC\xE0\xFF \xFF\xED\xE2\xE0\xF0\xFF \xFF\xED\xE2\xE0\xF0\xFF"),
              "\xEC\xE0\xFF Jan Jan");
    EXPECT_EQ(TranslateMonthNames("1 \xEC\xE0\xFF 2004\xE3."), "1 May 2004");
    EXPECT_EQ(TranslateMonthNames("plain"), "plain");
}

TEST(ParseDateText, MonthNumbers) {
    struct Case {
        const char* text;
        int month;
    } cases[] = {
        {"jan", 1},  {"DEC", 12},  {"sep", 9},  {"Sept", 9}, {"Fev", 2},
        {"avr", 4},  {"Mai", 5},   {"Mars", 3}, {"juin", 6}, {"Juil", 7},
        {"Aout", 8}, {"June", -1}, {"Ja", -1},  {"", -1},    {"Janu", -1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(GetMonthNumber(c.text), c.month) << c.text;
}

TEST(FormatDateTime, FixedAndLocaleForms) {
    CDateTime value = CDateTime::FromParts(1994, 11, 6, 8, 49, 37);
    EXPECT_EQ(FormatDateTimeFixed(value, "-"), "11/06/1994 08:49:37");
    EXPECT_EQ(FormatDateTimeFixed(CDateTime(0.0), "-"), "-");
    EXPECT_EQ(FormatDateTimeFixed(CDateTime(1.0, EDateTimeStatus::kInvalid), "-"), "-");
    EXPECT_EQ(FormatDateTime(CDateTime(0.0), "none"), "none");
    EXPECT_EQ(FormatDateTime(CDateTime(5.0, EDateTimeStatus::kNull), "none"), "none");

    std::setlocale(LC_TIME, "C");
    EXPECT_EQ(FormatDateTime(value, "none"), "Sun Nov  6 08:49:37 1994");

    // The fixed form reads back to the same value, as the data files need.
    CDateTime back;
    ASSERT_TRUE(ParseDateText(FormatDateTimeFixed(value, ""), back));
    EXPECT_EQ(back, value);
}

TEST(FormatDateTime, FixedTimeWritesWhatTheGeneralFormatterWrites) {
    const CDateTime values[] = {
        CDateTime::FromParts(1994, 11, 6, 8, 49, 37),
        CDateTime::FromParts(2004, 2, 29, 0, 0, 0),
        CDateTime::FromParts(9999, 12, 31, 23, 59, 59),
        CDateTime::FromParts(100, 1, 1, 0, 0, 1),
        CDateTime(0.0),                 // the zero date is a date here
        CDateTime(-1.25),               // before the zero date, as the platform counts
        CDateTime(2.0 - 0.4 / 86400.0), // rounds up into the next day
        // A value that is no date formats as nothing, also right after the same days as a date.
        CDateTime(1.0),
        CDateTime(1.0, EDateTimeStatus::kInvalid),
        CDateTime(5.0),
        CDateTime(5.0, EDateTimeStatus::kNull),
        CDateTime(5.0),
    };
    for (const CDateTime& value : values)
        EXPECT_EQ(FormatFixedTime(value), value.Format("%m/%d/%Y %H:%M:%S")) << value.GetDays();
    EXPECT_EQ(FormatFixedTime(CDateTime(0.0)), "12/30/1899 00:00:00");
}

TEST(FormatDateTime, FixedTimeNowIsTheLocalTimeNow) {
    // Read again and again: the remembered text is never of another second than the clock's.
    for (int i = 0; i < 3; ++i) {
        const std::string before = FormatFixedTime(CDateTime::NowLocal());
        const std::string now = FormatFixedTimeNow();
        const std::string after = FormatFixedTime(CDateTime::NowLocal());
        EXPECT_TRUE(now == before || now == after) << before << " " << now << " " << after;
        EXPECT_EQ(now.size(), 19u);
    }
}

} // namespace
} // namespace tollaven
