// The long UNIX listing ("ls -l") in the many column layouts that servers write: with or without
// owner, group and extra columns, numeric dates, month names with a time or a year, day before
// or after the month, and sizes run together with the owner.
#include <algorithm>
#include <string_view>

#include "core/text/date_text.h"
#include "net/ftp/ftp_listing.h"
#include "net/ftp/ftp_listing_entry.h"
#include "net/ftp/listing_scan.h"
#include "platform/kernel/ascii.h"

namespace tollaven {
namespace {

// What a layout's fields mean, and what must hold after its match.
enum class EUnixGroup {
    kNumericDate,  // year/month/day hour:minute
    kMonthDayTime, // month and day in either order, hour:minute; no year
    kMonthDayYear, // month and day in either order, year; no time
    kJoinedSize,   // an 8-character owner run together with a 9-digit size, month day hh:mm
    kMonthTime,    // month hour:minute; no day and no year
    kMonthYear,    // month year; no day and no time
    kEpochSeconds, // a mode and seconds since 1970
    kLastDayTime,  // as kMonthDayTime, with no test of what follows the match
    kLastDayYear,  // as kMonthDayYear, with no test of what follows the match
};

struct CUnixLayout {
    EUnixGroup group;
    CScanFormat format;
};

// Tried in this order; the first whose fields all match and whose group's rule holds reads the
// line. Link counts, groups and extra columns are skipped; the first text is the permission text,
// the second the owner.
constexpr CUnixLayout kUnixLayouts[] = {
    {EUnixGroup::kNumericDate, CScanFormat("%s %*d %s %*s %I64u %d/%d/%d %d:%d%n")},
    {EUnixGroup::kNumericDate, CScanFormat("%s %*d %s %*s %*s %I64u %d/%d/%d %d:%d%n")},
    {EUnixGroup::kNumericDate, CScanFormat("%s %*d %s %*s %*s %*s %I64u %d/%d/%d %d:%d%n")},
    {EUnixGroup::kMonthDayTime, CScanFormat("%s %*d %s %*s %I64u %s %d %d:%d%n")},
    {EUnixGroup::kMonthDayTime, CScanFormat("%s %*d %s %*s %I64u %d %s %d:%d%n")},
    {EUnixGroup::kMonthDayTime, CScanFormat("%s %*s %s %I64u %s %d %d:%d%n")},
    {EUnixGroup::kMonthDayTime, CScanFormat("%s %*s %s %I64u %d %s %d:%d%n")},
    {EUnixGroup::kMonthDayTime, CScanFormat("%s %s %I64u %d %s %d:%d%n")},
    {EUnixGroup::kMonthDayTime, CScanFormat("%s %s %I64u %s %d %d:%d%n")},
    {EUnixGroup::kMonthDayTime, CScanFormat("%s %*s %s %*d %I64u %s %d %d:%d%n")},
    {EUnixGroup::kMonthDayTime, CScanFormat("%s %*d %s %*s %*s %I64u %s %d %d:%d%n")},
    {EUnixGroup::kMonthDayTime, CScanFormat("%s %*d %s %*s %*s %*s %I64u %s %d %d:%d%n")},
    {EUnixGroup::kMonthDayTime, CScanFormat("%s %*d %s %*s %*s %I64u %d %s %d:%d%n")},
    {EUnixGroup::kMonthDayTime, CScanFormat("%s %*d %s %*s %*s %*s %I64u %d %s %d:%d%n")},
    {EUnixGroup::kMonthDayYear, CScanFormat("%s %*d %s %*s %I64u %s %d %d%n")},
    {EUnixGroup::kMonthDayYear, CScanFormat("%s %s %*s %I64u %s %d %d%n")},
    {EUnixGroup::kMonthDayYear, CScanFormat("%s %*d %s %*s %I64u %d %s %d%n")},
    {EUnixGroup::kMonthDayYear, CScanFormat("%s %s %*s %I64u %d %s %d%n")},
    {EUnixGroup::kMonthDayYear, CScanFormat("%s %s %I64u %d %s %d%n")},
    {EUnixGroup::kMonthDayYear, CScanFormat("%s %s %I64u %s %d %d%n")},
    {EUnixGroup::kMonthDayYear, CScanFormat("%s %*d %s %*s %*s %I64u %s %d %d%n")},
    {EUnixGroup::kMonthDayYear, CScanFormat("%s %*d %s %*s %*s %*s %I64u %s %d %d%n")},
    {EUnixGroup::kMonthDayYear, CScanFormat("%s %s %*s %*s %I64u %s %d %d%n")},
    {EUnixGroup::kMonthDayYear, CScanFormat("%s %s %*s %*s %*s %I64u %s %d %d%n")},
    {EUnixGroup::kMonthDayYear, CScanFormat("%s %*d %s %*s %*s %I64u %d %s %d%n")},
    {EUnixGroup::kMonthDayYear, CScanFormat("%s %*d %s %*s %*s %*s %I64u %d %s %d%n")},
    {EUnixGroup::kMonthDayYear, CScanFormat("%s %s %*s %*s %I64u %d %s %d%n")},
    {EUnixGroup::kMonthDayYear, CScanFormat("%s %s %*s %*s %*s %I64u %d %s %d%n")},
    {EUnixGroup::kJoinedSize, CScanFormat("%s %*d %s %s %d %d:%d%n")},
    {EUnixGroup::kJoinedSize, CScanFormat("%s %*d %*s %s %s %d %d:%d%n")},
    {EUnixGroup::kMonthTime, CScanFormat("%s %*d %s %*s %I64u %s %d:%d%n")},
    {EUnixGroup::kMonthTime, CScanFormat("%s %*d %s %*s %*s %I64u %s %d:%d%n")},
    {EUnixGroup::kMonthTime, CScanFormat("%s %*d %s %*s %*s %*s %I64u %s %d:%d%n")},
    {EUnixGroup::kMonthYear, CScanFormat("%s %*d %s %*s %I64u %s %d%n")},
    {EUnixGroup::kMonthYear, CScanFormat("%s %*d %s %*s %*s %I64u %s %d%n")},
    {EUnixGroup::kMonthYear, CScanFormat("%s %*d %s %*s %*s %*s %I64u %s %d%n")},
    {EUnixGroup::kEpochSeconds, CScanFormat("%s %s %*s %I64d %d%n")},
    {EUnixGroup::kLastDayTime, CScanFormat("%s %*d %s %*s %*s %*s %I64u %s %d %d:%d%n")},
    {EUnixGroup::kLastDayYear, CScanFormat("%s %*d %s %*s %*s %*s %I64u %s %d %d%n")},
};

constexpr bool AllLayoutsCompile() {
    for (const CUnixLayout& layout : kUnixLayouts) {
        if (!layout.format.IsValid())
            return false;
    }
    return true;
}
static_assert(AllLayoutsCompile());

// The joined owner and size of kJoinedSize: eight characters of owner, nine digits of size.
constexpr size_t kJoinedOwnerLength = 8;
constexpr size_t kJoinedFieldLength = 17;

// What a matched line says, before it is checked and turned into an entry.
struct CUnixEntry {
    std::string_view attributes;
    uint64_t size = 0;
    std::string_view monthText; // empty when the month is a number
    int64_t month = 0;
    int64_t day = 1;
    int64_t year = 0;
    bool yearFromNow = false; // the line wrote no year
    int64_t hour = 0;
    int64_t minute = 0;
    bool hasTime = false;
    size_t nameStart = 0;   // where the match ended; the name follows one blank later
    size_t extraBlanks = 0; // further blanks before the name that belong to the columns
};

// Groups whose match must be followed by white space (or, with a time, by "am "/"pm "); where
// another group's match is followed by something else, the line is not read at all.
bool NeedsSpaceAfterMatch(EUnixGroup group) {
    return group == EUnixGroup::kNumericDate || group == EUnixGroup::kMonthDayTime ||
           group == EUnixGroup::kMonthDayYear || group == EUnixGroup::kMonthYear;
}

// Month and day of a layout that writes them in either order, from the two fields at `first`.
void ReadMonthAndDay(const CScanMatch& match, size_t first, CUnixEntry& entry) {
    const bool monthFirst = match.fields[first].type == EScanFieldType::kText;
    entry.monthText = match.fields[monthFirst ? first : first + 1].text;
    entry.day = match.fields[monthFirst ? first + 1 : first].number;
}

// The size in a joined owner and size field, read from its ninth character; 0 when none.
uint64_t JoinedSize(std::string_view joined) {
    uint64_t size = 0;
    for (char c : joined.substr(kJoinedOwnerLength)) {
        if (c < '0' || c > '9')
            break;
        size = size * 10 + uint64_t(c - '0');
    }
    return size;
}

// Fills the entry from a match of the group's layout; false when the group's rule does not hold.
bool ReadGroupFields(EUnixGroup group, std::string_view line, const CScanMatch& match,
                     CUnixEntry& entry) {
    const auto& f = match.fields;
    entry.attributes = f[0].text;
    entry.nameStart = match.end;
    switch (group) {
    case EUnixGroup::kNumericDate:
        entry.size = f[2].unsignedNumber;
        entry.year = f[3].number;
        entry.month = f[4].number;
        entry.day = f[5].number;
        entry.hour = f[6].number;
        entry.minute = f[7].number;
        entry.hasTime = true;
        return true;
    case EUnixGroup::kMonthDayTime:
    case EUnixGroup::kLastDayTime:
        entry.size = f[2].unsignedNumber;
        ReadMonthAndDay(match, 3, entry);
        entry.yearFromNow = true;
        entry.hour = f[5].number;
        entry.minute = f[6].number;
        entry.hasTime = true;
        return true;
    case EUnixGroup::kMonthDayYear:
    case EUnixGroup::kLastDayYear:
        entry.size = f[2].unsignedNumber;
        ReadMonthAndDay(match, 3, entry);
        entry.year = f[5].number;
        // A year written with one blank before it leaves two blanks before the name: the column
        // is right-aligned for times ("10:16") and left-aligned for years ("2004 ").
        if (f[5].begin - f[4].end == 1 && match.end + 1 < line.size() && line[match.end + 1] == ' ')
            entry.extraBlanks = 1;
        return true;
    case EUnixGroup::kJoinedSize:
        if (f[1].text.size() != kJoinedFieldLength)
            return false;
        entry.size = JoinedSize(f[1].text);
        entry.monthText = f[2].text;
        entry.day = f[3].number;
        entry.yearFromNow = true;
        entry.hour = f[4].number;
        entry.minute = f[5].number;
        entry.hasTime = true;
        return entry.size != 0;
    case EUnixGroup::kMonthTime:
        entry.size = f[2].unsignedNumber;
        entry.monthText = f[3].text;
        entry.yearFromNow = true;
        entry.hour = f[4].number;
        entry.minute = f[5].number;
        entry.hasTime = true;
        return true;
    case EUnixGroup::kMonthYear:
        entry.size = f[2].unsignedNumber;
        entry.monthText = f[3].text;
        entry.year = f[4].number;
        return true;
    case EUnixGroup::kEpochSeconds:
        return false; // read by ReadEpochSecondsLine
    }
    return false;
}

enum class EAfterMatch { kTaken, kNextLayout, kNoEntry };

// What follows the match: white space before the name, or "am "/"pm " after a time (the hour
// read on the 12-hour clock), which the name then follows.
EAfterMatch ReadAfterMatch(EUnixGroup group, std::string_view line, CUnixEntry& entry) {
    const std::string_view rest = line.substr(entry.nameStart);
    if (!rest.empty() && IsAsciiSpace(rest.front()))
        return EAfterMatch::kTaken;
    if (entry.hasTime) {
        const bool pm = StartsWithNoCase(rest, "pm ");
        if (pm || StartsWithNoCase(rest, "am ")) {
            if (pm && entry.hour < 12)
                entry.hour += 12;
            else if (!pm && entry.hour == 12)
                entry.hour = 0;
            entry.nameStart += 2;
            return EAfterMatch::kTaken;
        }
    }
    return NeedsSpaceAfterMatch(group) ? EAfterMatch::kNextLayout : EAfterMatch::kNoEntry;
}

// The year-less dates of the recent files of a listing: this year, unless that would put the
// date more than a day after now (a file from last December listed in January).
CDateTime DateOfRecentEntry(int month, int day, int hour, int minute, const CDateTime& now) {
    CDateParts today;
    if (!now.GetParts(today))
        return CDateTime::FromParts(0, 0, 0, 0, 0, 0);
    const CDateTime thisYear = CDateTime::FromParts(today.year, month, day, hour, minute, 0);
    if (thisYear.IsValid() && thisYear <= now + CDateTimeSpan(1.0))
        return thisYear;
    const CDateTime lastYear = CDateTime::FromParts(today.year - 1, month, day, hour, minute, 0);
    return lastYear.IsValid() ? lastYear : thisYear;
}

int CurrentYear(const CDateTime& now) {
    CDateParts today;
    return now.GetParts(today) ? today.year : 0;
}

// The entry's time; false when its numbers cannot be a date and time at all.
bool ReadEntryTime(const CUnixEntry& entry, const CDateTime& now, CDateTime& time) {
    if (entry.monthText == "???") {
        time = CDateTime::FromParts(CurrentYear(now), 0, 1, 0, 0, 0); // month unknown: invalid
        return true;
    }
    if (entry.hour < 0 || entry.hour > 24 || entry.minute < 0 || entry.minute > 59 ||
        entry.day < 1 || entry.day > 31 || entry.year < 0)
        return false;
    const int month =
        entry.monthText.empty() ? static_cast<int>(entry.month) : GetMonthNumber(entry.monthText);
    const int day = static_cast<int>(entry.day);
    const int hour = static_cast<int>(entry.hour);
    const int minute = static_cast<int>(entry.minute);
    if (entry.yearFromNow)
        time = DateOfRecentEntry(month, day, hour, minute, now);
    else
        time = CDateTime::FromParts(static_cast<int>(entry.year), month, day, hour, minute, 0);
    return true;
}

int32_t KindOfAttributes(std::string_view attributes) {
    switch (attributes.empty() ? '\0' : attributes.front()) {
    case '-':
        return kFtpEntryFile;
    case 'd':
        return kFtpEntryFolder;
    case 'l':
        return kFtpEntryLink;
    default:
        return kFtpEntryUnknown;
    }
}

// The name after the one blank that ends the columns, without trailing '/'; a link's " -> "
// and target go to `target`. Other entries keep " -> " as part of their name.
std::string_view ReadName(std::string_view line, size_t start, std::string_view attributes,
                          std::string_view& target) {
    std::string_view name = TrimTrailingSlashes(line.substr(std::min(start, line.size())));
    target = {};
    if (KindOfAttributes(attributes) == kFtpEntryLink && name.size() > 1) {
        if (const size_t arrow = name.find(" -> ", 1); arrow != std::string_view::npos) {
            target = name.substr(arrow + 4);
            name = name.substr(0, arrow);
        }
    }
    return name;
}

// The layout of servers that write an octal mode and the time in seconds since 1970.
bool ReadEpochSecondsLine(IFtpListingReceiver& receiver, std::string_view line,
                          const CScanMatch& match) {
    const auto& f = match.fields;
    if (f[3].number == -1 || match.end >= line.size() || !IsAsciiSpace(line[match.end]))
        return false;
    const CDateTime local = CDateTime::FromUnixSeconds(f[3].number).UtcToLocal();
    CDateParts parts;
    if (!local.GetParts(parts))
        return false;
    const CDateTime time =
        CDateTime::FromParts(parts.year, parts.month, parts.day, parts.hour, parts.minute, 0);
    const std::string_view mode = f[0].text;
    const int32_t kind = mode.size() > 2 && mode[1] == '4' ? kFtpEntryFolder : kFtpEntryFile;
    std::string_view target;
    const std::string_view name = ReadName(line, match.end + 1, mode, target);
    return HandOverListedEntry(receiver, name, mode,
                               UnwrapListedSize(static_cast<uint64_t>(f[2].number)), 1, time, kind,
                               target);
}

} // namespace

bool ParseUnixListingLine(IFtpListingReceiver& receiver, std::string_view line,
                          const CDateTime& now) {
    if (line.starts_with("total"))
        return false;
    const uint32_t literals = GetLineLiterals(line);
    CScanMatch match;
    for (const CUnixLayout& layout : kUnixLayouts) {
        if ((layout.format.GetLiterals() & ~literals) != 0)
            continue;
        if (!ScanListingLine(line, layout.format, match))
            continue;
        if (layout.group == EUnixGroup::kEpochSeconds) {
            if (ReadEpochSecondsLine(receiver, line, match))
                return true;
            continue;
        }
        CUnixEntry entry;
        if (!ReadGroupFields(layout.group, line, match, entry))
            continue;
        const EAfterMatch after = ReadAfterMatch(layout.group, line, entry);
        if (after == EAfterMatch::kNextLayout)
            continue;
        if (after == EAfterMatch::kNoEntry)
            return false;
        if (layout.group == EUnixGroup::kNumericDate && entry.year < 1900)
            entry.year = CurrentYear(now);
        CDateTime time;
        if (!ReadEntryTime(entry, now, time))
            return false;
        std::string_view target;
        const std::string_view name =
            ReadName(line, entry.nameStart + 1 + entry.extraBlanks, entry.attributes, target);
        return HandOverListedEntry(receiver, name, entry.attributes, UnwrapListedSize(entry.size),
                                   1, time, KindOfAttributes(entry.attributes), target);
    }
    return false;
}

} // namespace tollaven
