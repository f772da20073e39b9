#include "net/cookies/cookie_expiry.h"

#include <algorithm>
#include <cstdint>

#include "core/text/date_text.h"
#include "core/text/text_split.h"
#include "platform/kernel/ascii.h"

namespace tollaven {
namespace {

// Reads a text the way the C library's scanf reads its conversions: a blank in a form takes any
// run of white space, a number may carry a sign, a word runs to the next white space. Whatever
// follows the last field (" GMT", a zone) is not looked at.
class CExpiryScanner {
public:
    explicit CExpiryScanner(std::string_view text) : m_text(text) {}

    void SkipSpace() {
        while (m_at < m_text.size() && IsAsciiSpace(m_text[m_at]))
            ++m_at;
    }
    // A run of characters other than white space, of at most `limit` characters; at least one.
    bool Word(size_t limit, std::string_view* word = nullptr) {
        SkipSpace();
        const size_t start = m_at;
        while (m_at < m_text.size() && m_at - start < limit && !IsAsciiSpace(m_text[m_at]))
            ++m_at;
        if (word != nullptr)
            *word = m_text.substr(start, m_at - start);
        return m_at > start;
    }
    // A signed decimal number; values beyond any date clamp, so no digit run overflows.
    bool Number(int& value) {
        SkipSpace();
        const bool negative = m_at < m_text.size() && m_text[m_at] == '-';
        if (m_at < m_text.size() && (m_text[m_at] == '-' || m_text[m_at] == '+'))
            ++m_at;
        const size_t start = m_at;
        int64_t number = 0;
        while (m_at < m_text.size() && IsAsciiDigit(m_text[m_at]))
            number = std::min<int64_t>(number * 10 + (m_text[m_at++] - '0'), 1000000);
        value = static_cast<int>(negative ? -number : number);
        return m_at > start;
    }
    bool Char(char c) {
        if (m_at >= m_text.size() || m_text[m_at] != c)
            return false;
        ++m_at;
        return true;
    }

private:
    std::string_view m_text;
    size_t m_at = 0;
};

struct CExpiryFields {
    int day = 0;
    std::string_view month;
    int year = 0;
    int hour = 0;
    int minute = 0;
    int second = 0;
};

// "[day-name] D-Mon-Y H:M:S" when `dashes`, else "[day-name] D Mon Y H:M:S".
bool ScanForm(std::string_view text, bool dayName, bool dashes, CExpiryFields& fields) {
    CExpiryScanner scan(text);
    if (dayName && !scan.Word(std::string_view::npos))
        return false;
    if (!scan.Number(fields.day) || (dashes && !scan.Char('-')) || !scan.Word(3, &fields.month) ||
        (dashes && !scan.Char('-')) || !scan.Number(fields.year))
        return false;
    return scan.Number(fields.hour) && scan.Char(':') && scan.Number(fields.minute) &&
           scan.Char(':') && scan.Number(fields.second);
}

int FullYear(int year) {
    if (year >= 0 && year <= 69)
        return year + 2000;
    if (year >= 70 && year <= 99)
        return year + 1900;
    return year;
}

} // namespace

bool ParseCookieExpiry(std::string_view text, CDateTime& expiry) {
    text = TrimWhiteSpace(text);
    for (bool dayName : {true, false}) {
        for (bool dashes : {true, false}) {
            CExpiryFields fields;
            if (!ScanForm(text, dayName, dashes, fields))
                continue;
            // A form that matched names the date: one that does not exist is refused, not
            // handed to another reader.
            const CDateTime date =
                CDateTime::FromParts(FullYear(fields.year), GetMonthNumber(fields.month),
                                     fields.day, fields.hour, fields.minute, fields.second);
            if (!date.IsValid() || GetMonthNumber(fields.month) < 1)
                return false;
            expiry = date;
            return true;
        }
    }
    while (!text.empty() && (text.back() == 'G' || text.back() == 'M' || text.back() == 'T'))
        text.remove_suffix(1);
    CDateTime date;
    if (!ParseDateText(TrimWhiteSpace(text), date) || !date.IsValid())
        return false;
    expiry = date;
    return true;
}

std::string FormatCookieExpiry(const CDateTime& expiry) {
    if (!expiry.IsValid())
        return "";
    return FormatFixedTime(expiry) + " GMT";
}

} // namespace tollaven
