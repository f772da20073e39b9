/*
 * Matches one line against a compiled CScanFormat, walking its steps from left to right with a
 * single position that moves forward and never backtracks. Numbers are first collected as sign,
 * magnitude and overflow flag, then clamped or wrapped to suit the directive. The first step that
 * fails ends the scan, and the match may then hold fields from earlier steps, so read it only
 * after a true result. Text fields view the caller's line, which must outlive them.
 */
#include "net/ftp/listing_scan.h"

#include <limits>

namespace tollaven {
namespace {

struct CNumberText {
    bool negative = false;
    bool overflow = false;
    uint64_t magnitude = 0;
};

// A sign and at least one decimal digit from `at`; false with `at` unchanged when there are none.
bool ReadNumber(std::string_view line, size_t& at, CNumberText& number) {
    size_t position = at;
    if (position < line.size() && (line[position] == '+' || line[position] == '-')) {
        number.negative = line[position] == '-';
        ++position;
    }
    const size_t digits = position;
    constexpr uint64_t kMax = std::numeric_limits<uint64_t>::max();
    while (position < line.size() && line[position] >= '0' && line[position] <= '9') {
        const uint64_t digit = static_cast<uint64_t>(line[position] - '0');
        // Tests before multiplying, so the magnitude cannot wrap: 1844674407370955161 can still
        // take a 5, but a 6 sets overflow. Later digits are still consumed so that `at` ends after
        // the whole number; the magnitude then means nothing, and callers check overflow first.
        if (number.magnitude > (kMax - digit) / 10)
            number.overflow = true;
        else
            number.magnitude = number.magnitude * 10 + digit;
        ++position;
    }
    if (position == digits)
        return false;
    at = position;
    return true;
}

int64_t ToSigned(const CNumberText& number, int64_t low, int64_t high) {
    if (number.negative) {
        // Adding 1 before negating keeps the lowest int64_t from overflowing. For the int range
        // the limit is 2147483648, and that magnitude or more gives `low`. `low` must be negative.
        const uint64_t limit = static_cast<uint64_t>(-(low + 1)) + 1;
        return number.overflow || number.magnitude >= limit
                   ? low
                   : -static_cast<int64_t>(number.magnitude);
    }
    return number.overflow || number.magnitude > static_cast<uint64_t>(high)
               ? high
               : static_cast<int64_t>(number.magnitude);
}

uint64_t ToUnsigned(const CNumberText& number) {
    if (number.overflow)
        return std::numeric_limits<uint64_t>::max();
    // Unsigned subtraction wraps, so "-1" gives 18446744073709551615.
    return number.negative ? 0 - number.magnitude : number.magnitude;
}

void SkipSpace(std::string_view line, size_t& at) {
    while (at < line.size() && IsAsciiSpace(line[at]))
        ++at;
}

using EStep = CScanFormat::EStep;

// One conversion read at `at`; false when the line does not hold it there.
bool ReadConversion(std::string_view line, EStep kind, size_t& at, CScanField& field) {
    SkipSpace(line, at);
    field.begin = at;
    if (kind == EStep::kWord || kind == EStep::kShortWord) {
        size_t end = at;
        while (end < line.size() && !IsAsciiSpace(line[end]))
            ++end;
        // A word of 100 characters passes; one of 101 fails the line instead of being cut.
        if (end == at || (kind == EStep::kShortWord && end - at > 100))
            return false;
        field.type = EScanFieldType::kText;
        field.text = line.substr(at, end - at);
        at = end;
    } else {
        CNumberText number;
        if (!ReadNumber(line, at, number))
            return false;
        if (kind == EStep::kInt) {
            field.type = EScanFieldType::kInt;
            field.number = ToSigned(number, std::numeric_limits<int32_t>::min(),
                                    std::numeric_limits<int32_t>::max());
        } else if (kind == EStep::kSigned) {
            field.type = EScanFieldType::kSigned;
            field.number = ToSigned(number, std::numeric_limits<int64_t>::min(),
                                    std::numeric_limits<int64_t>::max());
        } else {
            field.type = EScanFieldType::kUnsigned;
            field.unsignedNumber = ToUnsigned(number);
        }
    }
    field.end = at;
    return true;
}

} // namespace

uint32_t GetLineLiterals(std::string_view line) {
    uint32_t literals = 0;
    for (char c : {':', '/', ','}) {
        // "12:30, a" gives 1 | 4 = 5, so a format whose literals include '/' (2) can be ruled out.
        if (line.find(c) != std::string_view::npos)
            literals |= CScanFormat::LiteralBit(c);
    }
    return literals;
}

bool ScanListingLine(std::string_view line, const CScanFormat& format, CScanMatch& match) {
    match.count = 0;
    match.end = 0;
    size_t at = 0;
    for (const CScanFormat::CStep& step : format) {
        switch (step.kind) {
        case EStep::kSpace:
            SkipSpace(line, at);
            break;
        case EStep::kLiteral:
            if (at >= line.size() || line[at] != step.literal)
                return false;
            ++at;
            break;
        case EStep::kPosition:
            match.end = at;
            break;
        case EStep::kNever:
            return false;
        default: {
            CScanField skipped;
            // The index stays in range because CScanFormat makes any format with more than
            // kMaxScanFields assignments a lone kNever step. A reused match keeps old values in
            // members its field type does not use.
            CScanField& field = step.assign ? match.fields[match.count] : skipped;
            if (!ReadConversion(line, step.kind, at, field))
                return false;
            if (step.assign)
                ++match.count;
        }
        }
    }
    // Text left over in the line is no failure; a caller that cares can compare `match.end` from a
    // closing "%n" with the line's length.
    return true;
}

} // namespace tollaven
