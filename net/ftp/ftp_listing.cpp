/*
 * Turns listing text into receiver entries line by line and keeps no state of its own: the layout
 * and the first line live in the receiver. The text is cut into lines, the first of which may
 * settle the layout as a header; other lines go to the settled layout's reader or, until one is
 * settled, through the readers in turn. A reader here takes the line apart, builds the time and
 * ends in HandOverListedEntry, so a refused name counts as a line that the reader did not take.
 */
#include "net/ftp/ftp_listing.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>

#include "net/ftp/ftp_listing_entry.h"
#include "net/ftp/listing_scan.h"
#include "platform/kernel/ascii.h"

namespace tollaven {
namespace {

constexpr size_t kMaxDosDateTimeLength = 20;

// The reader picks fields by conversion order: 0 size, 1 month word, 2 day, 3 year, 4 hour, 5
// minute; %n marks where the name begins.
constexpr CScanFormat kSizeFirstFormat("%I64u %.100s %d, %d %d:%d%n");
// The %*s word takes up no field, so the size is field 1, right after the name in field 0; month,
// day, year, hour and minute follow as 2 to 6.
constexpr CScanFormat kReportFormat("%.100s %*s %I64d %d/%d/%d %d:%d%n");
static_assert(kSizeFirstFormat.IsValid() && kReportFormat.IsValid());

bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

std::string_view TrimLeadingBlanks(std::string_view text) {
    while (!text.empty() && IsBlank(text.front()))
        text.remove_prefix(1);
    return text;
}

bool StopRequested(IStopSignal* stop) {
    return stop != nullptr && stop->IsStopRequested();
}

// The blank- or tab-separated word that starts at or after `at`; `at` moves to its end.
std::string_view NextWord(std::string_view line, size_t& at) {
    while (at < line.size() && IsBlank(line[at]))
        ++at;
    const size_t start = at;
    while (at < line.size() && !IsBlank(line[at]))
        ++at;
    return line.substr(start, at - start);
}

// The whole word must be digits, so a sign or a thousands comma fails. The limit is tested before
// the multiplication, so the value cannot wrap: 18446744073709551615 is read, one more is refused.
bool ReadDecimal(std::string_view digits, uint64_t& value) {
    value = 0;
    for (char c : digits) {
        if (c < '0' || c > '9' || value > (UINT64_MAX - uint64_t(c - '0')) / 10)
            return false;
        value = value * 10 + uint64_t(c - '0');
    }
    return !digits.empty();
}

// A run of at least one character of `set` at `at`.
std::string_view TakeRun(std::string_view text, size_t& at, std::string_view set) {
    const size_t start = at;
    while (at < text.size() && set.find(text[at]) != std::string_view::npos)
        ++at;
    return text.substr(start, at - start);
}

// The field must hold at least two digits; ParseDosDateTime checks that before it calls this.
int TwoDigits(std::string_view field) {
    return (field[0] - '0') * 10 + (field[1] - '0');
}

// The name of a DOS folder starts in a fixed column, ten characters after "<DIR>"; when the line
// does not have that column blank, the name is what follows the blanks behind "<DIR>".
std::string_view DosFolderName(std::string_view line, size_t dirEnd) {
    constexpr size_t kNameColumn = 10;
    bool columnFits = dirEnd + kNameColumn <= line.size();
    // With more than ten blanks, those past the tenth stay in the name, as the column fixes where
    // it starts. A short gap, as in "<DIR>  docs", fails the test and gives "docs".
    for (size_t i = dirEnd; columnFits && i < dirEnd + kNameColumn; ++i)
        columnFits = IsBlank(line[i]);
    if (columnFits)
        return line.substr(dirEnd + kNameColumn);
    return TrimLeadingBlanks(line.substr(dirEnd));
}

constexpr std::string_view kMonthAbbreviations = "JanFebMarAprMayJunJulAugSepOctNovDec";

// 1..12 for a word whose first three letters name a month in English (any case), else 1.
int MonthOfWord(std::string_view word) {
    // "September" matches "Sep" at offset 24, so month is 8 and the result 9.
    for (int month = 0; month < 12; ++month) {
        if (word.size() >= 3 &&
            EqualsNoCase(word.substr(0, 3), kMonthAbbreviations.substr(month * 3, 3)))
            return month + 1;
    }
    return 1;
}

// Checks ranges only, not the length of the month: day 31 passes whatever the month is.
bool IsClockTime(int64_t day, int64_t year, int64_t hour, int64_t minute) {
    return hour >= 0 && hour <= 24 && minute >= 0 && minute <= 59 && day >= 1 && day <= 31 &&
           year >= 0;
}

int ToInt(const CScanField& field) {
    return static_cast<int>(field.number);
}

} // namespace

void ParseFtpListing(IFtpListingReceiver& receiver, std::string_view text, IStopSignal* stop,
                     const CDateTime& now) {
    size_t start = 0;
    // The index test lets an empty text through once, so that a receiver without a layout still
    // gets its (empty) first line.
    for (size_t index = 0; start < text.size() || index == 0; ++index) {
        if (StopRequested(stop))
            return;
        size_t end = text.find('\n', start);
        const size_t next = end == std::string_view::npos ? text.size() : end + 1;
        if (end == std::string_view::npos)
            end = text.size();
        std::string_view line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        // Moves on before the skips below; a skipped line would otherwise be read again without
        // end.
        start = next;
        // A skipped line still counts in index, so when the first line is too long, no later line
        // is tried as a header.
        if (line.size() > kMaxFtpListingLineLength)
            continue;
        if (index == 0 && receiver.GetListingFormat() == kFtpListingUnknown) {
            const std::string_view first = TrimLeadingBlanks(line);
            receiver.SetFirstLine(first);
            if (const int32_t header = DetectListingHeader(first); header != 0) {
                receiver.SetListingFormat(header);
                continue;
            }
        }
        ParseListingLine(receiver, line, now);
    }
}

int32_t DetectListingHeader(std::string_view line) {
    // Headers are compared with their blanks removed, since column spacing varies: "Volume   Unit"
    // and "Volume Unit" both become "VolumeUnit". Case still matters.
    std::string joined;
    for (char c : line) {
        if (!IsBlank(c))
            joined += c;
    }
    while (!joined.empty() && IsAsciiSpace(joined.back()))
        joined.pop_back();
    const std::string_view text = joined;
    if (text.starts_with("NameVV.MM") || text.starts_with("VolumeUnit"))
        return kFtpListingDataSets;
    if (text.starts_with("FileCodeEOFLastModificationOwnerRWEP"))
        return kFtpListingFileCodes;
    if (text.starts_with("Reportfor:"))
        return kFtpListingReport;
    return kFtpListingUnknown;
}

bool ParseListingLine(IFtpListingReceiver& receiver, std::string_view line, const CDateTime& now) {
    if (line.size() > kMaxFtpListingLineLength)
        return false;
    const auto readLayout = [&](int32_t format) {
        switch (format) {
        case kFtpListingDos:
            return ParseDosListingLine(receiver, line);
        case kFtpListingUnix:
            return ParseUnixListingLine(receiver, line, now);
        case kFtpListingSizeFirst:
            return ParseLayout7ListingLine(receiver, line);
        case kFtpListingReport:
            return ParseReportListingLine(receiver, line);
        default:
            return false; // layouts without a line reader
        }
    };
    // Once settled, the layout is final: a line its reader refuses is dropped and not offered to
    // the others.
    if (receiver.GetListingFormat() != kFtpListingUnknown)
        return readLayout(receiver.GetListingFormat());
    // The order decides when more than one reader could take a line. The reader adds the entry
    // before the layout is stored, so during that first AddEntry the receiver still reports
    // kFtpListingUnknown.
    for (int32_t format :
         {kFtpListingDos, kFtpListingUnix, kFtpListingNone3, kFtpListingNone6, kFtpListingSizeFirst,
          kFtpListingDataSets, kFtpListingFileCodes, kFtpListingReport}) {
        if (readLayout(format)) {
            receiver.SetListingFormat(format);
            return true;
        }
    }
    return false;
}

bool ParseDosListingLine(IFtpListingReceiver& receiver, std::string_view line) {
    size_t at = 0;
    const std::string_view date = NextWord(line, at);
    const std::string_view clock = NextWord(line, at);
    const std::string_view third = NextWord(line, at);
    // Words are taken left to right, so a third word implies that date and clock are there too.
    if (third.empty())
        return false;
    const bool folder = EqualsNoCase(third, "<DIR>");
    uint64_t size = 0;
    if (!folder && !ReadDecimal(third, size))
        return false;
    // For a file, a single separator is skipped and further blanks belong to the name; the size
    // test keeps the start within the line when nothing follows the size.
    const std::string_view name =
        folder ? DosFolderName(line, at) : line.substr(at < line.size() ? at + 1 : at);
    // Date and time joined by one blank, in a buffer of the longest text the date reader takes.
    if (date.size() + 1 + clock.size() > kMaxDosDateTimeLength)
        return false;
    // The length check above guarantees that both copies fit: "01-15-04" and "10:30AM" need 8 + 1
    // + 7 = 16 of the 20 characters.
    std::array<char, kMaxDosDateTimeLength> joined;
    std::copy(date.begin(), date.end(), joined.begin());
    joined[date.size()] = ' ';
    std::copy(clock.begin(), clock.end(), joined.begin() + date.size() + 1);
    CDateTime time;
    if (!ParseDosDateTime(std::string_view(joined.data(), date.size() + 1 + clock.size()), time))
        return false;
    return HandOverListedEntry(receiver, name, {}, size, 1, time,
                               folder ? kFtpEntryFolder : kFtpEntryFile);
}

bool ParseDosDateTime(std::string_view text, CDateTime& time) {
    if (text.size() > kMaxDosDateTimeLength)
        return false;
    constexpr std::string_view kDigits = "0123456789";
    size_t at = 0;
    std::string_view month, day, year, hour, minute, half;
    // The run takes in every matching character before its length is tested, so a year of "2004"
    // fails instead of being read as "20".
    const auto field = [&](std::string_view& out, std::string_view set) {
        out = TakeRun(text, at, set);
        return out.size() == 2;
    };
    const auto literal = [&](char c) {
        if (at >= text.size() || text[at] != c)
            return false;
        ++at;
        return true;
    };
    if (!field(month, kDigits) || !literal('-') || !field(day, kDigits) || !literal('-') ||
        !field(year, kDigits))
        return false;
    while (at < text.size() && IsAsciiSpace(text[at]))
        ++at;
    if (!field(hour, kDigits) || !literal(':') || !field(minute, kDigits) || !field(half, "APM"))
        return false;
    int monthNumber = TwoDigits(month);
    if (monthNumber < 1 || monthNumber > 12)
        monthNumber = 1;
    const int yearNumber = TwoDigits(year);
    int hourNumber = TwoDigits(hour);
    // On the 12-hour clock 01:05PM becomes 13:05, 12:30PM stays 12:30 and 12:30AM becomes 0:30.
    if (half == "PM" && hourNumber < 12)
        hourNumber += 12;
    else if (half == "AM" && hourNumber == 12)
        hourNumber = 0;
    const CDateTime parsed =
        CDateTime::FromParts(yearNumber < 50 ? 2000 + yearNumber : 1900 + yearNumber, monthNumber,
                             TwoDigits(day), hourNumber, TwoDigits(minute), 0);
    if (!parsed.IsValid())
        return false;
    // Written only on success, so the caller's value is untouched when the text is refused.
    time = parsed;
    return true;
}

bool ParseLayout7ListingLine(IFtpListingReceiver& receiver, std::string_view line) {
    CScanMatch match;
    if (!ScanListingLine(line, kSizeFirstFormat, match))
        return false;
    const auto& f = match.fields;
    // These numbers come from the server unchecked, so their ranges are tested before they are
    // narrowed to int for the date.
    if (!IsClockTime(f[2].number, f[3].number, f[4].number, f[5].number))
        return false;
    std::string name;
    for (char c : TrimLeadingBlanks(line.substr(match.end))) {
        if (c != '*')
            name += c;
    }
    const bool folder = !name.empty() && name.back() == '/';
    if (folder)
        name.pop_back();
    const CDateTime time = CDateTime::FromParts(ToInt(f[3]), MonthOfWord(f[1].text), ToInt(f[2]),
                                                ToInt(f[4]), ToInt(f[5]), 0);
    return HandOverListedEntry(receiver, name, {}, f[0].unsignedNumber, 0, time,
                               folder ? kFtpEntryFolder : kFtpEntryFile);
}

bool ParseReportListingLine(IFtpListingReceiver& receiver, std::string_view line) {
    CScanMatch match;
    if (!ScanListingLine(line, kReportFormat, match))
        return false;
    const auto& f = match.fields;
    int year = ToInt(f[4]);
    // Short years are widened around 70: 4 gives 2004, 70 gives 1970 and 99 gives 1999, while 2004
    // is kept.
    if (year < 70)
        year += 2000;
    else if (year < 1900)
        year += 1900;
    const CDateTime time =
        CDateTime::FromParts(year, ToInt(f[2]), ToInt(f[3]), ToInt(f[5]), ToInt(f[6]), 0);
    // This layout does not tell files from folders here, so the kind stays unknown. The size was
    // scanned as signed so that a wrapped negative one can be restored.
    return HandOverListedEntry(receiver, f[0].text, {},
                               UnwrapListedSize(static_cast<uint64_t>(f[1].number)), 0, time,
                               kFtpEntryUnknown);
}

} // namespace tollaven
