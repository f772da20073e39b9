/*
 * Turns the character references of a link into UTF-8 in one pass from left to right.
 * DecodeLinkEntities copies the text up to each '&', then hands what follows "&#" to
 * ReadNumericReference or compares the rest with a table of names. Decoded text is not scanned
 * again, so "&amp;lt;" gives "&lt;" and not "<".
 */
#include "links/extract/link_entities.h"

#include <cstdint>

#include "core/text/utf8_append.h"

namespace tollaven {
namespace {

struct SNamedEntity {
    std::string_view name;
    std::string_view text;
};

// Compared with their case, so "&AMP;" stays as written.
constexpr SNamedEntity kNamedEntities[] = {
    {"amp", "&"}, {"lt", "<"}, {"gt", ">"}, {"quot", "\""}, {"apos", "'"}, {"nbsp", "\xC2\xA0"},
};

int DigitValue(char c, bool hex) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (!hex)
        return -1;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// The numeric reference at `text` (just after "&#"): its length up to and including ';' and its
// code point; 0 when it is not one.
size_t ReadNumericReference(std::string_view text, uint32_t& code) {
    const bool hex = !text.empty() && (text[0] == 'x' || text[0] == 'X');
    const int base = hex ? 16 : 10;
    size_t at = hex ? 1 : 0;
    uint64_t value = 0;
    const size_t digitsStart = at;
    for (; at < text.size(); ++at) {
        const int digit = DigitValue(text[at], hex);
        if (digit < 0)
            break;
        // Leading zeros of any number keep the value small; anything beyond Unicode saturates.
        value = value * base + static_cast<uint64_t>(digit);
        // Once past the limit the value sticks: the next digit multiplies 0x110000 and lands here
        // again, so no run of digits can overflow it.
        if (value > 0x10FFFF)
            value = 0x110000;
    }
    if (at == digitsStart || at >= text.size() || text[at] != ';')
        return 0;
    if (value == 0 || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF))
        return 0;
    code = static_cast<uint32_t>(value);
    // `at` is the index of the ';', so "38;" gives 3 and "x26;" gives 4.
    return at + 1;
}

} // namespace

std::string DecodeLinkEntities(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    size_t at = 0;
    while (at < text.size()) {
        const size_t amp = text.find('&', at);
        if (amp == std::string_view::npos) {
            out.append(text.substr(at));
            break;
        }
        out.append(text.substr(at, amp - at));
        const std::string_view rest = text.substr(amp + 1);
        size_t used = 0;
        if (!rest.empty() && rest[0] == '#') {
            uint32_t code = 0;
            const size_t length = ReadNumericReference(rest.substr(1), code);
            if (length != 0) {
                AppendUtf8(out, static_cast<char32_t>(code));
                // The 1 is the '#': for "&#38;" 4 characters are used after the '&'.
                used = 1 + length;
            }
        } else {
            for (const SNamedEntity& entity : kNamedEntities) {
                if (rest.size() > entity.name.size() && rest[entity.name.size()] == ';' &&
                    rest.substr(0, entity.name.size()) == entity.name) {
                    out.append(entity.text);
                    used = entity.name.size() + 1;
                    break;
                }
            }
        }
        // Only the '&' is passed over, so a reference right behind it is still found: "&&lt;"
        // gives "&<".
        if (used == 0) {
            out += '&';
            at = amp + 1;
        } else {
            at = amp + 1 + used;
        }
    }
    return out;
}

} // namespace tollaven
