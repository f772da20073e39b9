#pragma once
// Reads listing lines the way the C library's formatted scan reads them, for the few directives
// that listing layouts are written in, but without buffers to overflow: every text field is a
// view into the line, and no read goes past the line's end.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace tollaven {

enum class EScanFieldType { kText, kInt, kUnsigned, kSigned };

struct CScanField {
    EScanFieldType type = EScanFieldType::kText;
    size_t begin = 0; // where the field's characters start in the line, white space skipped
    size_t end = 0;
    std::string_view text;
    int64_t number = 0;          // "%d" (held to the int range) and "%I64d"
    uint64_t unsignedNumber = 0; // "%I64u"
};

constexpr size_t kMaxScanFields = 8;

struct CScanMatch {
    std::array<CScanField, kMaxScanFields> fields;
    size_t count = 0; // assigned fields
    size_t end = 0;   // where the last "%n" stood
};

// The white space of the C locale: blank, tab, line feed, vertical tab, form feed, return.
constexpr bool IsScanSpace(char c) {
    return c == ' ' || (c >= '\t' && c <= '\r');
}

// True when the whole format matched the start of the line. Directives: white space matches any
// run of white space, none included; "%s" a run of other characters after white space, and
// "%.100s" one of at most 100 (a longer word does not match); "%d", "%I64u", "%I64d" a number
// with an optional sign after white space ("%d" held to the int range, "%I64d" to the 64-bit
// range; "%I64u" reads a negative number as its two's complement and a too large one as the
// largest value, as strtoull does); '*' after '%' reads without assigning; "%n" records where the
// match stands; any other character matches itself. A format with more than kMaxScanFields
// assignments does not match.
bool ScanListingLine(std::string_view line, std::string_view format, CScanMatch& match);

} // namespace tollaven
