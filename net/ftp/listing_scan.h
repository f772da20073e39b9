#pragma once
// Reads listing lines the way the C library's formatted scan reads them, for the few directives
// that listing layouts are written in, but without buffers to overflow: every text field is a
// view into the line, and no read goes past the line's end.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/kernel/ascii.h"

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

// A format compiled once into its steps. Directives: white space matches any run of white space,
// none included; "%s" a run of other characters after white space, and "%.100s" one of at most
// 100 (a longer word does not match); "%d", "%I64u", "%I64d" a number with an optional sign
// after white space ("%d" held to the int range, "%I64d" to the 64-bit range; "%I64u" reads a
// negative number as its two's complement and a too large one as the largest value, as strtoull
// does); '*' after '%' reads without assigning; "%n" records where the match stands; any other
// character matches itself. An unknown directive, or more than kMaxScanFields assignments, make
// a format that never matches.
class CScanFormat {
public:
    enum class EStep : uint8_t {
        kSpace,
        kLiteral,
        kWord,
        kShortWord,
        kInt,
        kUnsigned,
        kSigned,
        kPosition,
        kNever
    };
    struct CStep {
        EStep kind = EStep::kNever;
        bool assign = false;
        char literal = 0;
    };
    static constexpr size_t kMaxSteps = 32;

    constexpr explicit CScanFormat(std::string_view format) {
        size_t fields = 0;
        for (size_t at = 0; at < format.size();) {
            CStep step;
            const char c = format[at];
            if (IsAsciiSpace(c)) {
                step.kind = EStep::kSpace;
                ++at;
            } else if (c != '%') {
                step.kind = EStep::kLiteral;
                step.literal = c;
                m_literals |= LiteralBit(c);
                ++at;
            } else {
                ++at;
                step.assign = at >= format.size() || format[at] != '*';
                if (!step.assign)
                    ++at;
                step.kind = TakeConversion(format, at);
                if (step.kind == EStep::kPosition)
                    step.assign = false;
                if (step.assign && ++fields > kMaxScanFields)
                    step.kind = EStep::kNever;
            }
            if (m_count == kMaxSteps)
                step.kind = EStep::kNever;
            else
                m_steps[m_count++] = step;
            if (step.kind == EStep::kNever) {
                m_steps[0] = step;
                m_count = 1;
                return;
            }
        }
    }

    constexpr const CStep* begin() const { return m_steps.data(); }
    constexpr const CStep* end() const { return m_steps.data() + m_count; }
    // The bits (LiteralBit) of the punctuation that the format matches literally: a line without
    // one of them cannot match, which is cheaper to learn from the line than from a scan.
    constexpr uint32_t GetLiterals() const { return m_literals; }
    // ':', '/' and ',' each have a bit; other characters none.
    static constexpr uint32_t LiteralBit(char c) {
        return c == ':' ? 1u : c == '/' ? 2u : c == ',' ? 4u : 0u;
    }
    // False for a format with an unknown directive or too many steps or fields.
    constexpr bool IsValid() const { return m_steps[0].kind != EStep::kNever; }

private:
    static constexpr EStep TakeConversion(std::string_view format, size_t& at) {
        constexpr struct {
            std::string_view text;
            EStep kind;
        } kConversions[] = {{"s", EStep::kWord},      {".100s", EStep::kShortWord},
                            {"d", EStep::kInt},       {"I64u", EStep::kUnsigned},
                            {"I64d", EStep::kSigned}, {"n", EStep::kPosition}};
        for (const auto& conversion : kConversions) {
            if (format.substr(at, conversion.text.size()) == conversion.text) {
                at += conversion.text.size();
                return conversion.kind;
            }
        }
        return EStep::kNever;
    }

    std::array<CStep, kMaxSteps> m_steps{};
    size_t m_count = 0;
    uint32_t m_literals = 0;
};

// The LiteralBit bits of the punctuation that occurs in the line.
uint32_t GetLineLiterals(std::string_view line);

// True when the whole format matched the start of the line; `match` then holds the assigned
// fields in order.
bool ScanListingLine(std::string_view line, const CScanFormat& format, CScanMatch& match);

} // namespace tollaven
