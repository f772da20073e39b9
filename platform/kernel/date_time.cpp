#include "platform/kernel/date_time.h"

#include <stdlib.h>
#include <time.h>

#include <cmath>

namespace tollaven {
namespace {

constexpr int64_t kSecondsPerDay = 86400;
// Day numbers (linear, from 1899-12-30) of 0100-01-01 and 9999-12-31.
constexpr int64_t kFirstDay = -657434;
constexpr int64_t kLastDay = 2958465;
// 1970-01-01 counted from 1899-12-30.
constexpr int64_t kUnixEpochDay = 25569;
// 1899-12-30 was a Saturday.
constexpr int kDayOfWeekOfDayZero = 6;

int64_t FloorDiv(int64_t a, int64_t b) {
    int64_t q = a / b;
    return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

int64_t FloorMod(int64_t a, int64_t b) {
    return a - FloorDiv(a, b) * b;
}

bool IsLeapYear(int year) {
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

int DaysInMonth(int year, int month) {
    static constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && IsLeapYear(year) ? 29 : kDays[month - 1];
}

// Days from 1970-01-01 in the proleptic Gregorian calendar (years counted from March so that
// the leap day ends the year).
int64_t DaysFromCivil(int64_t year, int month, int day) {
    year -= month <= 2 ? 1 : 0;
    const int64_t era = FloorDiv(year, 400);
    const int64_t yearOfEra = year - era * 400;
    const int64_t dayOfYear = (153 * (month > 2 ? month - 3 : month + 9) + 2) / 5 + day - 1;
    const int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return era * 146097 + dayOfEra - 719468;
}

void CivilFromDays(int64_t days, int& year, int& month, int& day) {
    days += 719468;
    const int64_t era = FloorDiv(days, 146097);
    const int64_t dayOfEra = days - era * 146097;
    const int64_t yearOfEra =
        (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const int64_t monthIndex = (5 * dayOfYear + 2) / 153;
    day = static_cast<int>(dayOfYear - (153 * monthIndex + 2) / 5 + 1);
    month = static_cast<int>(monthIndex < 10 ? monthIndex + 3 : monthIndex - 9);
    year = static_cast<int>(yearOfEra + era * 400 + (month <= 2 ? 1 : 0));
}

// The stored double counts days backwards before day 0 while its fraction runs forward.
double LinearFromStored(double days) {
    if (!(days < 0))
        return days;
    const double whole = std::ceil(days);
    return whole - (days - whole);
}

double StoredFromLinear(double linear) {
    if (!(linear < 0))
        return linear;
    const double whole = std::floor(linear);
    return whole - (linear - whole);
}

// The stored double of a day number and a second of that day, built without going through
// the linear value so that whole seconds stay as exact as the double allows.
double StoredFromDaySeconds(int64_t day, int64_t secondOfDay) {
    const double fraction = static_cast<double>(secondOfDay) / kSecondsPerDay;
    return day >= 0 ? static_cast<double>(day) + fraction : static_cast<double>(day) - fraction;
}

// The linear value rounded to the nearest second (half a second rounds up, so 12:00:00 stored
// as 11:59:59.99999 reads as 12:00:00); false when outside the range.
bool RoundToSeconds(double linear, int64_t& seconds) {
    // The bounds are checked on the double first so that the conversion cannot overflow.
    if (!(linear > static_cast<double>(kFirstDay - 1) &&
          linear < static_cast<double>(kLastDay + 2)))
        return false;
    const int64_t rounded =
        static_cast<int64_t>(std::floor(linear * static_cast<double>(kSecondsPerDay) + 0.5));
    if (rounded < kFirstDay * kSecondsPerDay || rounded >= (kLastDay + 1) * kSecondsPerDay)
        return false;
    seconds = rounded;
    return true;
}

// Linear seconds since 1899-12-30 as a value; kInvalid when outside the range.
CDateTime FromLinearSeconds(int64_t seconds) {
    if (seconds < kFirstDay * kSecondsPerDay || seconds >= (kLastDay + 1) * kSecondsPerDay)
        return CDateTime(0.0, EDateTimeStatus::kInvalid);
    const int64_t day = FloorDiv(seconds, kSecondsPerDay);
    return CDateTime(StoredFromDaySeconds(day, seconds - day * kSecondsPerDay));
}

EDateTimeStatus CombineStatus(EDateTimeStatus a, EDateTimeStatus b) {
    if (a == EDateTimeStatus::kInvalid || b == EDateTimeStatus::kInvalid)
        return EDateTimeStatus::kInvalid;
    if (a == EDateTimeStatus::kNull || b == EDateTimeStatus::kNull)
        return EDateTimeStatus::kNull;
    return EDateTimeStatus::kValid;
}

// The offsets one thread asked the C library for during the current second. Every look at the
// zone takes the C library's zone lock, which all threads share, and a download converts the same
// few moments (now, the file's time) back and forth several times. The memo lives for one second
// of the clock and under one TZ value only. The C library reads a changed TZ only at the next
// tzset(), so in the second in which TZ changed nothing is remembered: an answer given between
// the change and the tzset() would otherwise outlive it. A zone the C library picks up by itself
// is seen no later than the next second.
class CZoneOffsetMemo {
public:
    // The memo of this thread, emptied first when the second or the TZ value changed. One
    // conversion asks for it once, however many moments it looks at.
    static CZoneOffsetMemo& Current() {
        thread_local CZoneOffsetMemo memo;
        memo.Refresh();
        return memo;
    }

    // The offset of local time from UTC at a UTC moment under the zone rules of that moment.
    int64_t OffsetAt(int64_t moment) {
        for (size_t i = 0; i < m_count; ++i) {
            if (m_entries[i].moment == moment)
                return m_entries[i].offset;
        }
        const time_t t = static_cast<time_t>(moment);
        struct tm local = {};
        if (localtime_r(&t, &local) == nullptr)
            return 0;
        if (!m_zoneSettled)
            return local.tm_gmtoff;
        m_entries[m_next] = {moment, local.tm_gmtoff};
        m_next = (m_next + 1) % kEntries;
        m_count = m_count < kEntries ? m_count + 1 : kEntries;
        return local.tm_gmtoff;
    }

private:
    static constexpr size_t kEntries = 8;
    struct CEntry {
        int64_t moment;
        int64_t offset;
    };

    void Refresh() {
        const time_t second = time(nullptr);
        const char* zone = getenv("TZ");
        const bool sameZone = zone == nullptr ? !m_hasZone : m_hasZone && m_zone == zone;
        if (second == m_second && sameZone)
            return;
        m_second = second;
        m_zoneSettled = sameZone;
        if (!sameZone) {
            m_hasZone = zone != nullptr;
            m_zone = zone != nullptr ? zone : "";
        }
        m_count = 0;
        m_next = 0;
    }

    time_t m_second = -1;
    // False in the second in which TZ was seen to change.
    bool m_zoneSettled = false;
    bool m_hasZone = false;
    std::string m_zone;
    CEntry m_entries[kEntries] = {};
    size_t m_count = 0;
    size_t m_next = 0;
};

const char* const kDayNames[7] = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                  "Thursday", "Friday", "Saturday"};
const char* const kMonthNames[12] = {"January",   "February", "March",    "April",
                                     "May",       "June",     "July",     "August",
                                     "September", "October",  "November", "December"};

void AppendNumber(std::string& out, int value, int width, char pad) {
    char digits[16];
    int count = 0;
    do {
        digits[count++] = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value > 0);
    for (int i = count; i < width; ++i)
        out += pad;
    while (count > 0)
        out += digits[--count];
}

void AppendPattern(std::string& out, const char* pattern, const CDateParts& parts);

// Appends one specifier; false when the letter is not one we know.
bool AppendSpecifier(std::string& out, char letter, bool noPad, const CDateParts& p) {
    auto number = [&](int value, int width, char pad = '0') {
        AppendNumber(out, value, noPad ? 0 : width, pad);
    };
    switch (letter) {
    case 'Y':
        number(p.year, 4);
        break;
    case 'y':
        number(p.year % 100, 2);
        break;
    case 'm':
        number(p.month, 2);
        break;
    case 'd':
        number(p.day, 2);
        break;
    case 'e':
        number(p.day, 2, ' ');
        break;
    case 'H':
        number(p.hour, 2);
        break;
    case 'I':
        number(p.hour % 12 == 0 ? 12 : p.hour % 12, 2);
        break;
    case 'M':
        number(p.minute, 2);
        break;
    case 'S':
        number(p.second, 2);
        break;
    case 'j':
        number(p.dayOfYear, 3);
        break;
    case 'w':
        number(p.dayOfWeek, 1);
        break;
    case 'p':
        out += p.hour < 12 ? "AM" : "PM";
        break;
    case 'a':
        out.append(kDayNames[p.dayOfWeek], 3);
        break;
    case 'A':
        out += kDayNames[p.dayOfWeek];
        break;
    case 'b':
    case 'h':
        out.append(kMonthNames[p.month - 1], 3);
        break;
    case 'B':
        out += kMonthNames[p.month - 1];
        break;
    case 'F':
        AppendPattern(out, "%Y-%m-%d", p);
        break;
    case 'T':
        AppendPattern(out, "%H:%M:%S", p);
        break;
    case 'D':
        AppendPattern(out, "%m/%d/%y", p);
        break;
    case 'n':
        out += '\n';
        break;
    case 't':
        out += '\t';
        break;
    case '%':
        out += '%';
        break;
    default:
        return false;
    }
    return true;
}

void AppendPattern(std::string& out, const char* pattern, const CDateParts& parts) {
    for (size_t i = 0; pattern[i] != '\0'; ++i) {
        if (pattern[i] != '%') {
            out += pattern[i];
            continue;
        }
        size_t letter = i + 1;
        const bool noPad = pattern[letter] == '#' || pattern[letter] == '-';
        if (noPad)
            ++letter;
        if (pattern[letter] != '\0' && AppendSpecifier(out, pattern[letter], noPad, parts)) {
            i = letter;
            continue;
        }
        // Unknown or cut off: the '%' and its flag stay as written, the letter follows as text.
        out.append(pattern + i, letter - i);
        i = letter - 1;
    }
}

} // namespace

CDateTimeSpan CDateTimeSpan::FromParts(int64_t days, int hours, int minutes, int seconds) {
    const int64_t secondsOfDay = int64_t{hours} * 3600 + int64_t{minutes} * 60 + seconds;
    return CDateTimeSpan(static_cast<double>(days) +
                         static_cast<double>(secondsOfDay) / kSecondsPerDay);
}

CDateTimeSpan CDateTimeSpan::operator+(const CDateTimeSpan& other) const {
    return CDateTimeSpan(m_days + other.m_days, CombineStatus(m_status, other.m_status));
}

CDateTime::CDateTime(double days, EDateTimeStatus status) : m_days(days), m_status(status) {
    int64_t seconds = 0;
    if (m_status == EDateTimeStatus::kValid && !RoundToSeconds(GetLinearDays(), seconds))
        m_status = EDateTimeStatus::kInvalid;
}

CDateTime CDateTime::FromParts(int year, int month, int day, int hour, int minute, int second) {
    if (year < 100 || year > 9999 || month < 1 || month > 12 || day < 1 ||
        day > DaysInMonth(year, month) || hour < 0 || hour > 23 || minute < 0 || minute > 59 ||
        second < 0 || second > 59)
        return CDateTime(0.0, EDateTimeStatus::kInvalid);
    const int64_t dayNumber = DaysFromCivil(year, month, day) + kUnixEpochDay;
    return CDateTime(StoredFromDaySeconds(dayNumber, hour * 3600 + minute * 60 + second));
}

CDateTime CDateTime::FromUnixSeconds(int64_t seconds) {
    // Bounded first so that moving the epoch cannot overflow.
    constexpr int64_t kLimit = (kLastDay + 1) * kSecondsPerDay;
    if (seconds < -kLimit || seconds > kLimit)
        return CDateTime(0.0, EDateTimeStatus::kInvalid);
    return FromLinearSeconds(seconds + kUnixEpochDay * kSecondsPerDay);
}

CDateTime CDateTime::NowUtc() {
    return FromUnixSeconds(static_cast<int64_t>(time(nullptr)));
}

CDateTime CDateTime::NowLocal() {
    return NowUtc().UtcToLocal();
}

int64_t CDateTime::UtcOffsetSecondsAt(const CDateTime& utc) {
    int64_t seconds = 0;
    return utc.ToUnixSeconds(seconds) ? CZoneOffsetMemo::Current().OffsetAt(seconds) : 0;
}

bool CDateTime::GetParts(CDateParts& out) const {
    int64_t seconds = 0;
    if (!IsValid() || !RoundToSeconds(GetLinearDays(), seconds))
        return false;
    const int64_t day = FloorDiv(seconds, kSecondsPerDay);
    const int secondOfDay = static_cast<int>(seconds - day * kSecondsPerDay);
    const int64_t unixDay = day - kUnixEpochDay;
    CDateParts parts;
    CivilFromDays(unixDay, parts.year, parts.month, parts.day);
    parts.hour = secondOfDay / 3600;
    parts.minute = secondOfDay / 60 % 60;
    parts.second = secondOfDay % 60;
    parts.dayOfWeek = static_cast<int>(FloorMod(day + kDayOfWeekOfDayZero, 7));
    parts.dayOfYear = static_cast<int>(unixDay - DaysFromCivil(parts.year, 1, 1) + 1);
    out = parts;
    return true;
}

bool CDateTime::ToUnixSeconds(int64_t& seconds) const {
    int64_t linearSeconds = 0;
    if (!IsValid() || !RoundToSeconds(GetLinearDays(), linearSeconds))
        return false;
    seconds = linearSeconds - kUnixEpochDay * kSecondsPerDay;
    return true;
}

CDateTime CDateTime::UtcToLocal() const {
    int64_t utc = 0;
    if (!ToUnixSeconds(utc))
        return *this;
    return FromUnixSeconds(utc + CZoneOffsetMemo::Current().OffsetAt(utc));
}

CDateTime CDateTime::LocalToUtc() const {
    int64_t wall = 0;
    if (!ToUnixSeconds(wall))
        return *this;
    // Zones change their offset at most once within a day of any moment, so the offsets a day
    // before, at and a day after the wall time are the only candidates. Of the candidates that give
    // back this wall time the earliest moment wins; when none does, the time fell into a gap.
    CZoneOffsetMemo& zone = CZoneOffsetMemo::Current();
    const int64_t before = zone.OffsetAt(wall - kSecondsPerDay);
    const int64_t candidates[3] = {before, zone.OffsetAt(wall),
                                   zone.OffsetAt(wall + kSecondsPerDay)};
    // One offset all around: the moment it gives is the answer whether or not it checks out
    // (when it does not, the time fell into a gap and the offset before is the answer too).
    if (candidates[1] == before && candidates[2] == before)
        return FromUnixSeconds(wall - before);
    bool found = false;
    int64_t best = 0;
    for (size_t i = 0; i < 3; ++i) {
        const int64_t offset = candidates[i];
        // An offset met before gives the same answer again; every look at the zone takes the C
        // library's zone lock, which all threads share.
        if ((i > 0 && offset == candidates[0]) || (i > 1 && offset == candidates[1]))
            continue;
        const int64_t utc = wall - offset;
        if (zone.OffsetAt(utc) == offset && (!found || utc < best)) {
            best = utc;
            found = true;
        }
    }
    return FromUnixSeconds(found ? best : wall - before);
}

std::string CDateTime::Format(const char* format) const {
    std::string out;
    CDateParts parts;
    if (format != nullptr && GetParts(parts))
        AppendPattern(out, format, parts);
    return out;
}

CDateTime CDateTime::operator+(const CDateTimeSpan& span) const {
    const EDateTimeStatus status = CombineStatus(m_status, span.GetStatus());
    if (status != EDateTimeStatus::kValid)
        return CDateTime(m_days, status);
    return FromLinearDays(GetLinearDays() + span.GetDays());
}

CDateTimeSpan CDateTime::operator-(const CDateTime& other) const {
    return CDateTimeSpan(GetLinearDays() - other.GetLinearDays(),
                         CombineStatus(m_status, other.m_status));
}

bool CDateTime::operator==(const CDateTime& other) const {
    return m_status == other.m_status && GetLinearDays() == other.GetLinearDays();
}

bool CDateTime::operator<(const CDateTime& other) const {
    return GetLinearDays() < other.GetLinearDays();
}

CDateTime CDateTime::FromLinearDays(double linear) {
    return CDateTime(StoredFromLinear(linear));
}

double CDateTime::GetLinearDays() const {
    return LinearFromStored(m_days);
}

} // namespace tollaven
