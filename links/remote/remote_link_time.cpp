/*
 * Reads a stored time by fixed positions when the text has the exact shape, and hands anything
 * else to the general date parser.
 */
#include "links/remote/remote_link_time.h"

#include "core/text/date_text.h"

namespace tollaven {
namespace {

constexpr std::string_view kShape = "00/00/0000 00:00:00";

// Whether `text` has the digits and separators of kShape.
bool HasStoredShape(std::string_view text) {
    if (text.size() != kShape.size())
        return false;
    for (size_t i = 0; i < text.size(); ++i) {
        const bool digit = text[i] >= '0' && text[i] <= '9';
        if (kShape[i] == '0' ? !digit : text[i] != kShape[i])
            return false;
    }
    return true;
}

// Checks nothing itself: HasStoredShape must have passed first.
int ReadField(std::string_view text, size_t pos, size_t digits) {
    int value = 0;
    for (size_t i = pos; i < pos + digits; ++i)
        value = value * 10 + (text[i] - '0');
    return value;
}

} // namespace

bool ReadRemoteTime(std::string_view text, CDateTime& out) {
    if (HasStoredShape(text)) {
        // The month comes first: "03/09/2024 14:05:06" gives 2024 from position 6, month 3 from 0
        // and day 9 from 3.
        const CDateTime value = CDateTime::FromParts(
            ReadField(text, 6, 4), ReadField(text, 0, 2), ReadField(text, 3, 2),
            ReadField(text, 11, 2), ReadField(text, 14, 2), ReadField(text, 17, 2));
        // Digits in the right places need not make a date.
        if (value.IsValid()) {
            out = value;
            return true;
        }
    }
    return ParseDateText(text, out);
}

} // namespace tollaven
