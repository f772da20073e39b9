/*
 * Turns dates written as text into CDateTime values and such values back into text. ParseDateText
 * first tries two fixed layouts by character position, then cleans the text if needed and offers
 * it to one form reader after another. A reader fills a CDateFields through its own copy of a
 * CDateScanner, and MakeDate turns the fields into a value, shifted by the zone; the first reader
 * whose fields make a valid date decides. In the other direction, the fixed-form functions keep
 * their last text per thread, so repeated stamps skip the formatting and need no lock.
 */
#include "core/text/date_text.h"

#include <time.h>

#include <algorithm>
#include <array>
#include <climits>
#include <initializer_list>
#include <utility>

#include "core/text/text_split.h"
#include "platform/kernel/ascii.h"
#include "platform/kernel/number_text.h"

namespace tollaven {
namespace {

struct CRussianMonth {
    std::string_view windows1251;
    std::string_view utf8;
};

// The row order is the month order: TranslateMonthNames replaces row i by the three letters at i *
// 3 of kEnglishMonths, so rows must not be moved.
constexpr std::array<CRussianMonth, 12> kRussianMonths = {{
    {"\xFF\xED\xE2\xE0\xF0\xFF", "\xD1\x8F\xD0\xBD\xD0\xB2\xD0\xB0\xD1\x80\xD1\x8F"},
    {"\xF4\xE5\xE2\xF0\xE0\xEB\xFF", "\xD1\x84\xD0\xB5\xD0\xB2\xD1\x80\xD0\xB0\xD0\xBB\xD1\x8F"},
    {"\xEC\xE0\xF0\xF2\xE0", "\xD0\xBC\xD0\xB0\xD1\x80\xD1\x82\xD0\xB0"},
    {"\xE0\xEF\xF0\xE5\xEB\xFF", "\xD0\xB0\xD0\xBF\xD1\x80\xD0\xB5\xD0\xBB\xD1\x8F"},
    {"\xEC\xE0\xFF", "\xD0\xBC\xD0\xB0\xD1\x8F"},
    {"\xE8\xFE\xED\xFF", "\xD0\xB8\xD1\x8E\xD0\xBD\xD1\x8F"},
    {"\xE8\xFE\xEB\xFF", "\xD0\xB8\xD1\x8E\xD0\xBB\xD1\x8F"},
    {"\xE0\xE2\xE3\xF3\xF1\xF2\xE0", "\xD0\xB0\xD0\xB2\xD0\xB3\xD1\x83\xD1\x81\xD1\x82\xD0\xB0"},
    {"\xF1\xE5\xED\xF2\xFF\xE1\xF0\xFF",
     "\xD1\x81\xD0\xB5\xD0\xBD\xD1\x82\xD1\x8F\xD0\xB1\xD1\x80\xD1\x8F"},
    {"\xEE\xEA\xF2\xFF\xE1\xF0\xFF", "\xD0\xBE\xD0\xBA\xD1\x82\xD1\x8F\xD0\xB1\xD1\x80\xD1\x8F"},
    {"\xED\xEE\xFF\xE1\xF0\xFF", "\xD0\xBD\xD0\xBE\xD1\x8F\xD0\xB1\xD1\x80\xD1\x8F"},
    {"\xE4\xE5\xEA\xE0\xE1\xF0\xFF", "\xD0\xB4\xD0\xB5\xD0\xBA\xD0\xB0\xD0\xB1\xD1\x80\xD1\x8F"},
}};

// "г." in both encodings.
constexpr std::array<std::string_view, 2> kYearMarks = {"\xE3.", "\xD0\xB3."};

bool IsAscii(std::string_view text) {
    // The cast matters where char is signed: there a byte above 127 is negative and would pass the
    // comparison as ASCII.
    return std::all_of(text.begin(), text.end(),
                       [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// Packed groups of three letters for FindInGroups: the place of a group, counted from 1, is the
// month number, so "Mar" in the third place gives 3.
constexpr std::string_view kEnglishMonths = "JanFebMarAprMayJunJulAugSepOctNovDec";
// Groups are repeated to keep the later ones in their month's place. The first match wins, so
// "Fev" gives 2 and "Mai" gives 5, and the copies behind them are never returned.
constexpr std::string_view kFrenchMonths = "JanFevFevAvrMaiMaiMaiMaiMaiOctNovDec";
constexpr std::string_view kFrenchLongMonths = "MarsJuinJuilAoutSept";
// Runs parallel to the groups of kFrenchLongMonths, since those months are not consecutive from
// January: "Juin" is the second group and maps to 6.
constexpr std::array<int, 5> kFrenchLongMonthNumbers = {3, 6, 7, 8, 9};

constexpr std::array<std::string_view, 12> kFullMonthNames = {
    "January", "February", "March",     "April",   "May",      "June",
    "July",    "August",   "September", "October", "November", "December"};
constexpr std::array<std::string_view, 7> kDayNames = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                                       "Thursday", "Friday", "Saturday"};

void ReplaceAll(std::string& text, std::string_view from, std::string_view to) {
    // `from` must not be empty, or find would succeed forever. The search goes on behind the
    // inserted text, so a replacement is not itself searched.
    for (size_t pos = text.find(from); pos != std::string::npos; pos = text.find(from, pos)) {
        text.replace(pos, from.size(), to);
        pos += to.size();
    }
}

// Looks for a whole group equal to the text, ignoring ASCII case, and returns its place from 1, or
// -1. Stepping by the width means that letters spanning two groups, such as "anF", do not match.
int FindInGroups(std::string_view table, size_t width, std::string_view text) {
    if (text.size() != width)
        return -1;
    for (size_t i = 0; i + width <= table.size(); i += width) {
        size_t same = 0;
        while (same < width && ToAsciiLower(table[i + same]) == ToAsciiLower(text[same]))
            ++same;
        if (same == width)
            return static_cast<int>(i / width) + 1;
    }
    return -1;
}

int MonthFromWord(std::string_view word) {
    if (word.size() < 3)
        return -1;
    // The short names are tried first. "June" has four letters but is not among the French groups,
    // so it comes back as -1 and is found among the full names below.
    int month = GetMonthNumber(word);
    for (size_t i = 0; month < 0 && i < kFullMonthNames.size(); ++i) {
        if (EqualsNoCase(word, kFullMonthNames[i]))
            month = static_cast<int>(i) + 1;
    }
    return month;
}

bool IsDayName(std::string_view word) {
    if (word.size() < 3)
        return false;
    for (std::string_view name : kDayNames) {
        // Only the full name or exactly its first three letters count: "Tue" and "Tuesday" match,
        // "Tues" does not.
        if (EqualsNoCase(word, name) || EqualsNoCase(word, name.substr(0, 3)))
            return true;
    }
    return false;
}

// Two-digit years as the platform's date parser reads them: 00-29 are 20xx, 30-99 are 19xx.
int WindowYear(int year) {
    // Years outside 0-99 pass unchanged, so ReadDotted can hand over a year without knowing how
    // many digits it had: 4 becomes 2004, and 2004 stays 2004.
    if (year < 0 || year > 99)
        return year;
    return year < 30 ? 2000 + year : 1900 + year;
}

// What a form reader found, not yet checked as a date. The time and zone stay 0 when the text has
// none, which means midnight without a shift.
struct CDateFields {
    int year = 0;
    int month = 0;
    int day = 0;
    int hour = 0;
    int minute = 0;
    int second = 0;
    int64_t zoneOffset = 0; // seconds east of UTC
};

// A read position over a text it does not own; the text must outlive the scanner and the words it
// returns. The form readers take the scanner by value, so a failed attempt leaves the caller's
// position alone.
class CDateScanner {
public:
    explicit CDateScanner(std::string_view text) : m_text(text) {}

    size_t GetPosition() const { return m_pos; }
    void SetPosition(size_t pos) { m_pos = pos; }

    void SkipBlanks() {
        while (m_pos < m_text.size() && IsAsciiSpace(m_text[m_pos]))
            ++m_pos;
    }
    // Moves past trailing blanks as well, so it may change the position even when it returns
    // false.
    bool AtEnd() {
        SkipBlanks();
        return m_pos >= m_text.size();
    }
    bool Accept(char c) {
        if (m_pos < m_text.size() && m_text[m_pos] == c) {
            ++m_pos;
            return true;
        }
        return false;
    }
    // Between `minDigits` and `maxDigits` decimal digits, no sign.
    bool ReadNumber(size_t minDigits, size_t maxDigits, int& value, size_t* count = nullptr) {
        // On failure `value` keeps its old content, but the position stays behind the digits
        // already read; a caller that wants to try something else must restore it. Callers allow
        // at most nine digits, which an int holds without overflow.
        size_t start = m_pos;
        int result = 0;
        while (m_pos < m_text.size() && IsAsciiDigit(m_text[m_pos]) && m_pos - start < maxDigits) {
            result = result * 10 + (m_text[m_pos] - '0');
            ++m_pos;
        }
        size_t digits = m_pos - start;
        // More digits than allowed make the number something else.
        if (digits < minDigits || (m_pos < m_text.size() && IsAsciiDigit(m_text[m_pos])))
            return false;
        value = result;
        if (count != nullptr)
            *count = digits;
        return true;
    }
    // Returns an empty word, without moving, when no ASCII letter stands here; the month and day
    // lookups refuse that by its length.
    std::string_view ReadWord() {
        size_t start = m_pos;
        while (m_pos < m_text.size() && IsAsciiAlpha(m_text[m_pos]))
            ++m_pos;
        return m_text.substr(start, m_pos - start);
    }

private:
    std::string_view m_text;
    size_t m_pos = 0;
};

bool ReadYear(CDateScanner& scanner, int& year) {
    size_t digits = 0;
    // The number of digits decides, not the value: "94" becomes 1994, while "0094" stays year 94.
    // Three digits fit neither style and are refused.
    if (!scanner.ReadNumber(2, 4, year, &digits) || digits == 3)
        return false;
    if (digits == 2)
        year = WindowYear(year);
    return true;
}

bool ReadMonthName(CDateScanner& scanner, int& month) {
    month = MonthFromWord(scanner.ReadWord());
    return month > 0;
}

void SkipDayName(CDateScanner& scanner) {
    size_t start = scanner.GetPosition();
    if (!IsDayName(scanner.ReadWord())) {
        // The word may be the month name that the form reader wants next, as in "Nov 6, 1994", so
        // it is given back.
        scanner.SetPosition(start);
        return;
    }
    scanner.SkipBlanks();
    scanner.Accept(',');
    scanner.SkipBlanks();
}

// "H:MM[:SS[.fff]]" with an optional AM or PM behind it.
bool ReadTime(CDateScanner& scanner, CDateFields& fields) {
    scanner.SkipBlanks();
    // The 24-hour ranges are not checked here; the numbers go to CDateTime::FromParts as they were
    // read.
    if (!scanner.ReadNumber(1, 2, fields.hour) || !scanner.Accept(':') ||
        !scanner.ReadNumber(1, 2, fields.minute))
        return false;
    if (scanner.Accept(':')) {
        if (!scanner.ReadNumber(1, 2, fields.second))
            return false;
        if (scanner.Accept('.')) {
            // The fraction is read only to get past it; its value is dropped, so 37.9 seconds
            // count as 37.
            int fraction = 0;
            if (!scanner.ReadNumber(1, 9, fraction))
                return false;
        }
    }
    size_t beforeMarker = scanner.GetPosition();
    scanner.SkipBlanks();
    std::string_view marker = scanner.ReadWord();
    bool am = EqualsNoCase(marker, "AM");
    bool pm = EqualsNoCase(marker, "PM");
    if (!am && !pm) {
        // The word read may be a zone such as "Z", so it is given back, blanks included, for
        // ReadZone or the year that follows in the asctime form.
        scanner.SetPosition(beforeMarker);
        return true;
    }
    if (fields.hour < 1 || fields.hour > 12)
        return false;
    // The remainder turns 12 into 0 before the half day is added: 12 AM gives 0, 12 PM gives 12
    // and 8 PM gives 20.
    fields.hour = fields.hour % 12 + (pm ? 12 : 0);
    return true;
}

// An optional zone: "UT", "UTC", "Z", "+hhmm", "+hh:mm" or "+hh".
bool ReadZone(CDateScanner& scanner, CDateFields& fields) {
    size_t start = scanner.GetPosition();
    scanner.SkipBlanks();
    bool plus = scanner.Accept('+');
    if (plus || scanner.Accept('-')) {
        int hours = 0;
        int minutes = 0;
        size_t digits = 0;
        // Two digits are hours alone, four are hours and minutes together. "+0530" is read as 530
        // and split below into 5 and 30, an offset of 19800 seconds.
        if (!scanner.ReadNumber(2, 4, hours, &digits) || digits == 3)
            return false;
        if (digits == 4) {
            minutes = hours % 100;
            hours /= 100;
        } else if (scanner.Accept(':') && !scanner.ReadNumber(2, 2, minutes)) {
            return false;
        }
        if (hours > 23 || minutes > 59)
            return false;
        fields.zoneOffset = (plus ? 1 : -1) * (hours * 3600 + minutes * 60);
        return true;
    }
    std::string_view word = scanner.ReadWord();
    // An unknown word is no error here but is given back. The callers check for the end of the
    // text next, so a time followed by "EST" fails there instead of being taken as UTC.
    if (!EqualsNoCase(word, "UT") && !EqualsNoCase(word, "UTC") && !EqualsNoCase(word, "Z"))
        scanner.SetPosition(start);
    return true;
}

// An optional time with an optional zone, then the end of the text.
bool ReadTimeToEnd(CDateScanner& scanner, CDateFields& fields) {
    // A date alone is complete. With more text a time must come first, so a zone directly behind
    // the date is refused.
    if (scanner.AtEnd())
        return true;
    return ReadTime(scanner, fields) && ReadZone(scanner, fields) && scanner.AtEnd();
}

void SkipDaySeparator(CDateScanner& scanner) {
    scanner.SkipBlanks();
    // The dash is optional, which lets one reader take both "06 Nov 1994" and "06-Nov-94".
    scanner.Accept('-');
    scanner.SkipBlanks();
}

// D Mon Y [T] and D-Mon-Y [T] (RFC 1123 and RFC 850).
bool ReadDayMonthYear(CDateScanner scanner, CDateFields& fields) {
    SkipDayName(scanner);
    if (!scanner.ReadNumber(1, 2, fields.day))
        return false;
    SkipDaySeparator(scanner);
    if (!ReadMonthName(scanner, fields.month))
        return false;
    SkipDaySeparator(scanner);
    return ReadYear(scanner, fields.year) && ReadTimeToEnd(scanner, fields);
}

// Mon D T Y (asctime).
bool ReadAsctime(CDateScanner scanner, CDateFields& fields) {
    SkipDayName(scanner);
    if (!ReadMonthName(scanner, fields.month))
        return false;
    scanner.SkipBlanks();
    // This form requires a time directly behind the day. "Nov 6 1994" fails here because 1994 has
    // too many digits for an hour, and is left to ReadMonthDayYear.
    if (!scanner.ReadNumber(1, 2, fields.day) || !ReadTime(scanner, fields))
        return false;
    scanner.SkipBlanks();
    return ReadYear(scanner, fields.year) && ReadZone(scanner, fields) && scanner.AtEnd();
}

// Mon D[,] Y [T].
bool ReadMonthDayYear(CDateScanner scanner, CDateFields& fields) {
    SkipDayName(scanner);
    if (!ReadMonthName(scanner, fields.month))
        return false;
    scanner.SkipBlanks();
    if (!scanner.ReadNumber(1, 2, fields.day))
        return false;
    scanner.SkipBlanks();
    scanner.Accept(',');
    scanner.SkipBlanks();
    return ReadYear(scanner, fields.year) && ReadTimeToEnd(scanner, fields);
}

// M/D/Y [T], the English numeric form.
bool ReadNumericEnglish(CDateScanner scanner, CDateFields& fields) {
    // The month comes first and is never swapped with the day. A text starting with a four-digit
    // year fails at the first number and is left to ReadIso.
    return scanner.ReadNumber(1, 2, fields.month) && scanner.Accept('/') &&
           scanner.ReadNumber(1, 2, fields.day) && scanner.Accept('/') &&
           ReadYear(scanner, fields.year) && ReadTimeToEnd(scanner, fields);
}

// YYYY-MM-DD[ |T]T and YYYY/MM/DD [T].
bool ReadIso(CDateScanner scanner, CDateFields& fields) {
    if (!scanner.ReadNumber(4, 4, fields.year))
        return false;
    // The first separator fixes the second one: "1994-11/06" is refused.
    char separator = scanner.Accept('-') ? '-' : '/';
    if (separator == '/' && !scanner.Accept('/'))
        return false;
    if (!scanner.ReadNumber(1, 2, fields.month) || !scanner.Accept(separator) ||
        !scanner.ReadNumber(1, 2, fields.day))
        return false;
    scanner.Accept('T');
    return ReadTimeToEnd(scanner, fields);
}

// Writes `out` only after the last check, which is what lets ParseDateText try several forms and
// still leave it untouched on failure.
bool MakeDate(const CDateFields& fields, CDateTime& out) {
    CDateTime value = CDateTime::FromParts(fields.year, fields.month, fields.day, fields.hour,
                                           fields.minute, fields.second);
    if (!value.IsValid())
        return false;
    if (fields.zoneOffset != 0) {
        int64_t seconds = 0;
        if (!value.ToUnixSeconds(seconds))
            return false;
        // The offset is subtracted because zones east of UTC are ahead: 10:00 at +02:00 has an
        // offset of 7200 seconds and becomes 08:00.
        value = CDateTime::FromUnixSeconds(seconds - fields.zoneOffset);
        if (!value.IsValid())
            return false;
    }
    out = value;
    return true;
}

// A "%d" of sscanf: white space, an optional sign, at least one digit.
bool ScanInt(std::string_view text, size_t& pos, int& value) {
    int64_t wide = 0;
    NumberPrefix read = ReadDecimalPrefix(text.substr(pos), wide);
    if (read.consumed == 0)
        return false;
    pos += read.consumed;
    // Clamped rather than cut to the width of an int, so a huge number cannot wrap round into a
    // plausible day or year.
    value = wide < INT_MIN ? INT_MIN : wide > INT_MAX ? INT_MAX : static_cast<int>(wide);
    return true;
}

bool ScanLiteral(std::string_view text, size_t& pos, char c) {
    if (pos >= text.size() || text[pos] != c)
        return false;
    ++pos;
    return true;
}

// "%d.%d.%d %d:%d": day, month, year, hour, minute, as listings of some servers write them.
bool ReadDotted(std::string_view text, CDateFields& fields) {
    size_t pos = 0;
    // No literal is needed between year and hour, since ScanInt skips the white space itself.
    // Unlike the scanner forms, this one does not look at what follows the minutes.
    if (!ScanInt(text, pos, fields.day) || !ScanLiteral(text, pos, '.') ||
        !ScanInt(text, pos, fields.month) || !ScanLiteral(text, pos, '.') ||
        !ScanInt(text, pos, fields.year) || !ScanInt(text, pos, fields.hour) ||
        !ScanLiteral(text, pos, ':') || !ScanInt(text, pos, fields.minute))
        return false;
    // "12.25.2004" is read as day 12 of month 25 and becomes 25 December. With both numbers above
    // 12 a swap would not help, so they are left for MakeDate.
    if (fields.month > 12 && fields.day <= 12)
        std::swap(fields.day, fields.month);
    fields.year = WindowYear(fields.year);
    return true;
}

// `count` digits at `at` as a number; false when any is no digit.
bool ReadDigitsAt(std::string_view text, size_t at, size_t count, int& value) {
    value = 0;
    // Does no bounds check: callers must have compared the size of the text first. `value` may
    // hold a partial number after a failure.
    for (size_t i = at; i < at + count; ++i) {
        if (!IsAsciiDigit(text[i]))
            return false;
        value = value * 10 + (text[i] - '0');
    }
    return true;
}

bool HasCharsAt(std::string_view text, std::initializer_list<std::pair<size_t, char>> chars) {
    for (const auto& [at, c] : chars) {
        if (text[at] != c)
            return false;
    }
    return true;
}

// "MM/DD/YYYY HH:MM:SS", the data files' own form, which the numeric English form reads.
bool ReadFixedNumeric(std::string_view text, CDateFields& fields) {
    // The size must be tested first, since the position checks behind it index the text directly.
    // Signs and blanks are not accepted as digits, so "1/6/1994" takes the general way.
    return text.size() == 19 &&
           HasCharsAt(text, {{2, '/'}, {5, '/'}, {10, ' '}, {13, ':'}, {16, ':'}}) &&
           ReadDigitsAt(text, 0, 2, fields.month) && ReadDigitsAt(text, 3, 2, fields.day) &&
           ReadDigitsAt(text, 6, 4, fields.year) && ReadDigitsAt(text, 11, 2, fields.hour) &&
           ReadDigitsAt(text, 14, 2, fields.minute) && ReadDigitsAt(text, 17, 2, fields.second);
}

// "[Www, ]DD Mon YYYY HH:MM:SS GMT", the form HTTP servers send, which the day-month-year form
// reads.
bool ReadFixedHttp(std::string_view text, CDateFields& fields) {
    // The day name with its comma and blank takes 5 characters, so 29 become the 24 of the form
    // without it. Other texts of 29 characters keep their length and fail the next test.
    if (text.size() == 29 && text.substr(3, 2) == ", " && IsDayName(text.substr(0, 3)))
        text.remove_prefix(5);
    // The size test also protects substr(20), which throws when the start lies past the end. The
    // zone offset stays 0, as GMT needs no shift.
    return text.size() == 24 && text.substr(20) == " GMT" &&
           HasCharsAt(text, {{2, ' '}, {6, ' '}, {11, ' '}, {14, ':'}, {17, ':'}}) &&
           ReadDigitsAt(text, 0, 2, fields.day) &&
           (fields.month = MonthFromWord(text.substr(3, 3))) > 0 &&
           ReadDigitsAt(text, 7, 4, fields.year) && ReadDigitsAt(text, 12, 2, fields.hour) &&
           ReadDigitsAt(text, 15, 2, fields.minute) && ReadDigitsAt(text, 18, 2, fields.second);
}

} // namespace

std::string TranslateMonthNames(std::string_view text) {
    std::string out(text);
    bool replaced = false;
    for (size_t i = 0; i < kRussianMonths.size() && !replaced; ++i) {
        std::string_view english = kEnglishMonths.substr(i * 3, 3);
        // Both encodings of a row are tried before the outer loop stops, but later months are not
        // looked for once one was replaced.
        for (std::string_view name : {kRussianMonths[i].windows1251, kRussianMonths[i].utf8}) {
            if (out.find(name) != std::string::npos) {
                ReplaceAll(out, name, english);
                replaced = true;
            }
        }
    }
    // Done whether or not a month was found, so the year mark also disappears from an otherwise
    // numeric date.
    for (std::string_view mark : kYearMarks)
        ReplaceAll(out, mark, "");
    return out;
}

int GetMonthNumber(std::string_view text) {
    if (text.size() == 3) {
        // The length picks the table, and English goes before French, so the French groups only
        // matter for spellings English lacks.
        int month = FindInGroups(kEnglishMonths, 3, text);
        return month > 0 ? month : FindInGroups(kFrenchMonths, 3, text);
    }
    if (text.size() == 4) {
        int index = FindInGroups(kFrenchLongMonths, 4, text);
        return index > 0 ? kFrenchLongMonthNumbers[static_cast<size_t>(index) - 1] : -1;
    }
    return -1;
}

bool ParseDateText(std::string_view text, CDateTime& out) {
    std::string_view trimmed = TrimWhiteSpace(text);
    if (trimmed.empty())
        return false;
    // The two forms read for every download are told by their layout alone; anything else, a
    // date that does not exist among them, takes the general way.
    CDateFields fixed;
    // Both readers can share one CDateFields: each sets all six date and time fields before it
    // succeeds, so leftovers of a failed first attempt are overwritten, and neither touches the
    // zone.
    if ((ReadFixedNumeric(trimmed, fixed) || ReadFixedHttp(trimmed, fixed)) && MakeDate(fixed, out))
        return true;
    // Month names and year marks to translate all have bytes above 127: a plain ASCII date
    // without "GMT", as the data files write them, is read where it lies.
    std::string cleaned;
    const size_t gmt = trimmed.find("GMT");
    if (gmt != std::string_view::npos || !IsAscii(trimmed)) {
        cleaned.assign(trimmed);
        if (gmt != std::string_view::npos)
            cleaned.erase(gmt, 3);
        if (!IsAscii(cleaned))
            cleaned = TranslateMonthNames(TrimWhiteSpace(cleaned));
        // Removing "GMT" can leave a blank at either end. From here on `trimmed` points into
        // `cleaned`, which therefore must stay alive and unchanged until the readers are done.
        trimmed = TrimWhiteSpace(cleaned);
        if (trimmed.empty())
            return false;
    }
    using CFormReader = bool (*)(CDateScanner, CDateFields&);
    // A form that fits but yields an invalid date does not end the search; the next one is tried.
    for (CFormReader read :
         {ReadDayMonthYear, ReadAsctime, ReadMonthDayYear, ReadNumericEnglish, ReadIso}) {
        // Fresh for each form, because a failed reader may leave some fields filled, for instance
        // an hour that a form without a time would then keep.
        CDateFields fields;
        if (read(CDateScanner(trimmed), fields) && MakeDate(fields, out))
            return true;
    }
    CDateFields fields;
    // Comes last since it checks only the start of the text and is the loosest of the forms.
    return ReadDotted(trimmed, fields) && MakeDate(fields, out);
}

std::string FormatDateTime(const CDateTime& value, std::string_view fallback) {
    CDateParts parts;
    if (!value.IsValid() || value.GetDays() == 0.0 || !value.GetParts(parts))
        return std::string(fallback);
    struct tm broken = {};
    // struct tm counts years from 1900 and months and days of the year from 0: November 1994 is
    // stored as 94 and 10.
    broken.tm_year = parts.year - 1900;
    broken.tm_mon = parts.month - 1;
    broken.tm_mday = parts.day;
    broken.tm_hour = parts.hour;
    broken.tm_min = parts.minute;
    broken.tm_sec = parts.second;
    broken.tm_wday = parts.dayOfWeek;
    broken.tm_yday = parts.dayOfYear - 1;
    // A negative value tells the C library that it is not known whether daylight saving time
    // applies.
    broken.tm_isdst = -1;
    char buffer[256];
    // strftime returns 0 when the result does not fit, and the buffer is then unspecified; taking
    // the text by the returned length gives an empty string in that case.
    size_t length = strftime(buffer, sizeof(buffer), "%c", &broken);
    // The value carries no zone, so a zone field some locales put at the end stays empty.
    return std::string(TrimWhiteSpace(std::string_view(buffer, length)));
}

std::string FormatDateTimeFixed(const CDateTime& value, std::string_view fallback) {
    if (!value.IsValid() || value.GetDays() == 0.0)
        return std::string(fallback);
    return FormatFixedTime(value);
}

std::string FormatFixedTimeNow() {
    struct SNowText {
        // Starts at a value the clock does not normally return, so that the first call on a thread
        // formats instead of returning the empty text.
        time_t second = -1;
        std::string text;
    };
    thread_local SNowText now;
    // The same second as NowLocal reads it, taken once for the memo and the text.
    const time_t second = time(nullptr);
    if (second != now.second) {
        now.text =
            FormatFixedTime(CDateTime::FromUnixSeconds(static_cast<int64_t>(second)).UtcToLocal());
        // Stored after the text, so that if formatting throws, the memo still pairs the old second
        // with the old text.
        now.second = second;
    }
    return now.text;
}

std::string FormatFixedTime(const CDateTime& value) {
    // A download formats its file's time twice, as the server gave it and as the written file
    // took it: a thread keeps the text of the last moment it formatted.
    struct SLastText {
        double days = 0.0;
        std::string text;
    };
    thread_local SLastText last;
    // An empty text means that nothing is kept yet; without that test a value of 0 days would
    // match the initial `days` and return "".
    if (!last.text.empty() && value.IsValid() && value.GetDays() == last.days)
        return last.text;
    CDateParts parts;
    if (!value.GetParts(parts))
        return {};
    // Every transfer stamps a few times in this form, so the digits are written straight; a
    // date's year always has four digits (years 100-9999).
    std::string text = "00/00/0000 00:00:00";
    // Writes from the last digit backwards and always fills the full width: put(3, 6, 2) sets '6'
    // at position 4 and '0' at position 3.
    const auto put = [&text](size_t at, int number, int digits) {
        for (int i = digits; i-- > 0; number /= 10)
            text[at + static_cast<size_t>(i)] = static_cast<char>('0' + number % 10);
    };
    put(0, parts.month, 2);
    put(3, parts.day, 2);
    put(6, parts.year, 4);
    put(11, parts.hour, 2);
    put(14, parts.minute, 2);
    put(17, parts.second, 2);
    // Both parts of the memo change together, and only after GetParts succeeded, so a value
    // without parts leaves the kept text usable.
    last.days = value.GetDays();
    last.text = text;
    return text;
}

} // namespace tollaven
