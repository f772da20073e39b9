#pragma once
// The date-and-time value that stored files, listings and HTTP dates pass around: a double
// counting days since 1899-12-30 00:00, the fraction being the time of day, plus a status.
//
// Before 1899-12-30 the stored double keeps an odd encoding that data files depend on: the
// integer part counts days backwards while the fraction still runs forward, so -1.25 is
// 1899-12-29 06:00 (not 1899-12-28 18:00). Arithmetic and ordering therefore work on a linear
// day count and only the stored double carries the odd form.
//
// A value holds wall-clock time and no zone: whether it is UTC or local time is the caller's
// knowledge. The valid range is 0100-01-01 00:00:00 to 9999-12-31 23:59:59 (proleptic
// Gregorian calendar); parts are always rounded to the nearest second.

#include <cstdint>
#include <string>

namespace tollaven {

enum class EDateTimeStatus { kValid, kInvalid, kNull };

// The broken-down form of a date and time.
struct CDateParts {
    int year = 0;
    int month = 0;     // 1..12
    int day = 0;       // 1..31
    int hour = 0;      // 0..23
    int minute = 0;    // 0..59
    int second = 0;    // 0..59
    int dayOfWeek = 0; // 0 = Sunday
    int dayOfYear = 0; // 1 = 1 January
};

// A length of time in days (fraction included). A span built from an invalid or null date
// carries that status.
class CDateTimeSpan {
public:
    CDateTimeSpan() = default;
    explicit CDateTimeSpan(double days, EDateTimeStatus status = EDateTimeStatus::kValid)
        : m_days(days), m_status(status) {}

    static CDateTimeSpan FromParts(int64_t days, int hours, int minutes, int seconds);
    static CDateTimeSpan FromSeconds(double seconds) { return CDateTimeSpan(seconds / 86400.0); }

    double GetDays() const { return m_days; }
    double GetTotalHours() const { return m_days * 24.0; }
    double GetTotalMinutes() const { return m_days * 1440.0; }
    double GetTotalSeconds() const { return m_days * 86400.0; }

    EDateTimeStatus GetStatus() const { return m_status; }
    void SetStatus(EDateTimeStatus status) { m_status = status; }
    bool IsValid() const { return m_status == EDateTimeStatus::kValid; }

    CDateTimeSpan operator-() const { return CDateTimeSpan(-m_days, m_status); }
    CDateTimeSpan operator+(const CDateTimeSpan& other) const;
    CDateTimeSpan operator-(const CDateTimeSpan& other) const { return *this + -other; }

    bool operator==(const CDateTimeSpan& other) const = default;
    bool operator<(const CDateTimeSpan& other) const { return m_days < other.m_days; }
    bool operator>(const CDateTimeSpan& other) const { return other < *this; }
    bool operator<=(const CDateTimeSpan& other) const { return !(other < *this); }
    bool operator>=(const CDateTimeSpan& other) const { return !(*this < other); }

private:
    double m_days = 0.0;
    EDateTimeStatus m_status = EDateTimeStatus::kValid;
};

class CDateTime {
public:
    CDateTime() = default;
    // A valid status with days outside the range (or not a number) becomes kInvalid, so that
    // IsValid() always means the value has parts.
    explicit CDateTime(double days, EDateTimeStatus status = EDateTimeStatus::kValid);

    // kInvalid (days 0) when a part is out of range: year 100..9999, month 1..12, a day that
    // the month has, hour 0..23, minute and second 0..59.
    static CDateTime FromParts(int year, int month, int day, int hour, int minute, int second);
    // Seconds since 1970-01-01 00:00 as a wall time (no zone is applied); kInvalid when the
    // result lies outside the valid range.
    static CDateTime FromUnixSeconds(int64_t seconds);
    // The current time, cut to the whole second.
    static CDateTime NowUtc();
    static CDateTime NowLocal();

    // The offset of local time from UTC (local = UTC + offset) under the zone rules in force at
    // that UTC moment; 0 for a value that is not valid.
    static int64_t UtcOffsetSecondsAt(const CDateTime& utc);

    double GetDays() const { return m_days; }
    EDateTimeStatus GetStatus() const { return m_status; }
    void SetStatus(EDateTimeStatus status) { m_status = status; }
    bool IsValid() const { return m_status == EDateTimeStatus::kValid; }

    // False (and `out` untouched) when the value is not valid.
    bool GetParts(CDateParts& out) const;
    // The value rounded to the second as seconds since 1970-01-01 00:00 wall time; false when
    // not valid.
    bool ToUnixSeconds(int64_t& seconds) const;

    // Zone conversions under the rules of that date (daylight saving included), as set by TZ;
    // a changed TZ is seen after tzset(). The result is rounded to the whole second. A value
    // that is not valid comes back unchanged; a result outside the range is kInvalid.
    CDateTime UtcToLocal() const;
    // A local time that occurs twice (the hour repeated when clocks go back) gives its first
    // occurrence, the one still in daylight time. A local time that does not exist (skipped
    // when clocks go forward) is read with the offset in force before the change, so 02:30 on
    // a spring-forward day at +1h/+2h becomes 01:30 UTC, which is 03:30 local.
    CDateTime LocalToUtc() const;

    // strftime-style: %Y %y %m %d %e %H %I %M %S %p %j %a %A %b %h %B %w %F %T %D %n %t %%,
    // with '#' or '-' after '%' to drop leading zeros. Names are English whatever the locale
    // (these texts go into files and HTTP headers). Unknown specifiers are copied as written.
    // A value that is not valid formats as an empty text.
    std::string Format(const char* format) const;

    // Out of range results are kInvalid; an invalid operand gives kInvalid, a null one kNull.
    CDateTime operator+(const CDateTimeSpan& span) const;
    CDateTime operator-(const CDateTimeSpan& span) const { return *this + -span; }
    CDateTime& operator+=(const CDateTimeSpan& span) { return *this = *this + span; }
    CDateTime& operator-=(const CDateTimeSpan& span) { return *this = *this - span; }
    CDateTimeSpan operator-(const CDateTime& other) const;

    // Equality compares status and moment; the order compares moments only.
    bool operator==(const CDateTime& other) const;
    bool operator<(const CDateTime& other) const;
    bool operator>(const CDateTime& other) const { return other < *this; }
    bool operator<=(const CDateTime& other) const { return !(other < *this); }
    bool operator>=(const CDateTime& other) const { return !(*this < other); }

private:
    static CDateTime FromLinearDays(double linear);
    double GetLinearDays() const;

    double m_days = 0.0;
    EDateTimeStatus m_status = EDateTimeStatus::kValid;
};

} // namespace tollaven
