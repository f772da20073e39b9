#pragma once
// Entity encoding for the program's own XML-like files, the tag tree and request texts: the
// characters that XML and HTML reserve become entities and back, optionally with a
// percent-style escape prefix ("%20") for a chosen set of bytes.
//
// Everything works on bytes. UTF-8 text passes through untouched unless the high-byte mode asks
// for bytes of 0x80 and above to be written as "&#xHH;". Decoding only ever undoes what an
// encoder wrote: table entities, "&#x" with two hexadecimal digits and ";", and a prefix followed
// by two hexadecimal digits. Anything else (a bare "&", an unknown entity, a decimal "&#65;",
// a ";" after a bare "&", "%zz") is kept exactly as it stands.

#include <array>
#include <span>
#include <string>
#include <string_view>

namespace tollaven {

// One row of an entity table: the entity text and the byte it stands for.
struct EntityRow {
    std::string_view entity;
    char character;
};
// Rows are tried in order; the first that fits wins.
using EntityTable = std::span<const EntityRow>;

inline constexpr std::array<EntityRow, 5> kXmlEncodingTable{{
    {"&amp;", '&'},
    {"&lt;", '<'},
    {"&gt;", '>'},
    {"&apos;", '\''},
    {"&quot;", '"'},
}};

// "&nbsp;" reads as a plain blank: our files never write it, but pages and older files do.
inline constexpr std::array<EntityRow, 6> kXmlDecodingTable{{
    {"&nbsp;", ' '},
    {"&amp;", '&'},
    {"&lt;", '<'},
    {"&gt;", '>'},
    {"&apos;", '\''},
    {"&quot;", '"'},
}};

enum class EHighBytes {
    kCopy,   // bytes of 0x80 and above pass through
    kEscape, // ... are written as "&#xHH;"
};

enum class ENumericEntities {
    kKeep,   // "&#xHH;" stays as it is
    kDecode, // "&#xHH;" becomes the byte 0xHH
};

// Appends `text` to `out`, each byte written as: the entity of the first table row for it; else,
// when both a prefix and escape characters are given and the byte is one of them, the prefix and
// two upper-case hexadecimal digits; else, with EHighBytes::kEscape and a byte of 0x80 or more,
// "&#xHH;"; else the byte itself.
void EncodeEntities(std::string& out, std::string_view text, EntityTable table,
                    std::string_view prefix, std::string_view escapeCharacters,
                    EHighBytes highBytes);
std::string XmlEscapeToString(std::string_view text, EntityTable table, std::string_view prefix,
                              std::string_view escapeCharacters, EHighBytes highBytes);
// The XML encoding table, no prefix, high bytes escaped: safe in element text and in quoted
// attributes, ASCII only.
std::string XmlEscape(std::string_view text);

// Appends the decoded `text` to `out`. At each position, in this order: the prefix followed by
// two hexadecimal digits (either case) becomes that byte, and a prefix not followed by them is
// copied and decoding goes on after it; else the first table row whose entity stands here becomes
// its character; else, with ENumericEntities::kDecode, "&#xHH;" becomes the byte 0xHH; else the
// byte is copied. Decoded output is never re-read, so "&amp;lt;" gives "&lt;".
void DecodeEntities(std::string& out, std::string_view text, EntityTable table,
                    std::string_view prefix, ENumericEntities numeric);
std::string XmlUnescapeToString(std::string_view text, EntityTable table, std::string_view prefix,
                                ENumericEntities numeric);
// The XML decoding table, no prefix, "&#xHH;" decoded: the reverse of XmlEscape.
std::string XmlUnescape(std::string_view text);

} // namespace tollaven
