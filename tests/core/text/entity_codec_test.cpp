/*
 * Pins down how bytes become entities or prefixed hex and how they come back. Tables of cases fix
 * the exact output of the plain XML pair and of the general functions, which take a table, a
 * prefix and switches for high bytes or numeric forms. The last two tests share one list of
 * awkward samples, escape each and require the original bytes from the matching decoder, so the
 * settings of both sides have to change together.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "core/text/entity_codec.h"

namespace tollaven {
namespace {

using namespace std::string_literals;
using namespace std::string_view_literals;

// Both fields are std::string because some cases hold zero bytes; such a literal needs the s
// suffix, since a plain one would be cut at its first zero.
struct CodecCase {
    std::string input;
    std::string expected;
};

std::string AllByteValues() {
    std::string bytes;
    // The counter is an int because an unsigned char would wrap from 255 to 0 and the loop would
    // not end.
    for (int byte = 0; byte < 256; ++byte)
        bytes.push_back(static_cast<char>(byte));
    return bytes;
}

// Byte strings that once broke round trips somewhere, and every byte value.
std::vector<std::string> RoundTripSamples() {
    std::vector<std::string> samples = {
        "",
        AllByteValues(),
        "&amp;&lt;&nbsp;&#x41;&#65;%41%zz%",
        "R&D, see a;b &",
        "a.cgi?x=1&y=2;z=3",
        "\0\0&\0;"s,
        "caf\xC3\xA9 \xF0\x9F\x98\x80 \xFF\x80",
        "&#x;&#x4g;&&;;",
    };
    // The fixed seed gives the same 4096 bytes on each run, so a failing sample can be reproduced.
    std::mt19937 random(20240601);
    std::string noise;
    for (int i = 0; i < 4096; ++i)
        noise.push_back(static_cast<char>(random() & 0xFF));
    samples.push_back(noise);
    return samples;
}

TEST(XmlEscape, WritesEntitiesAndHexForHighBytes) {
    // High bytes are escaped one at a time, without decoding UTF-8: C3 A9 becomes &#xC3;&#xA9;,
    // not &#xE9;. An ampersand that already starts an entity is escaped again, so escaping twice
    // differs from escaping once.
    const CodecCase cases[] = {
        {"a<b & c", "a&lt;b &amp; c"},
        {"\"", "&quot;"},
        {"\xE9", "&#xE9;"},
        {"it's > x", "it&apos;s &gt; x"},
        {"caf\xC3\xA9", "caf&#xC3;&#xA9;"},
        {"plain text", "plain text"},
        {"", ""},
        // Control bytes and DEL are not reserved and pass through.
        {"a\0b\x7F\n"s, "a\0b\x7F\n"s},
        {"&amp;", "&amp;amp;"},
    };
    for (const CodecCase& c : cases)
        EXPECT_EQ(XmlEscape(c.input), c.expected) << c.input;
}

TEST(XmlEscape, OutputOfEveryByteIsAsciiWithNoReservedCharacter) {
    std::string escaped = XmlEscape(AllByteValues());
    for (char c : escaped) {
        // The cast matters where char is signed: 0xC3 would be negative there and pass the
        // comparison.
        EXPECT_LT(static_cast<unsigned char>(c), 0x80);
        // '&' is left out of this set because the entities in the output begin with it.
        EXPECT_EQ(std::string_view("<>\"'").find(c), std::string_view::npos) << c;
    }
}

// One byte can qualify for two rules. '&' is in the table and in the set, and the table wins with
// &amp; over %26. \xE9 is in the set and high, and the prefix wins with %E9, while \xEA is only
// high and becomes &#xEA;. Prefix and set work as a pair: with either one empty the blank in "a b"
// stays.
TEST(EncodeEntities, AppliesTablePrefixAndHighByteInThatOrder) {
    struct Case {
        const char* name;
        std::vector<EntityRow> table;
        std::string_view prefix;
        std::string_view characters;
        EHighBytes highBytes;
        std::string input;
        std::string expected;
    } cases[] = {
        {"prefix", {}, "%", " =&", EHighBytes::kCopy, "a b=c&d", "a%20b%3Dc%26d"},
        {"prefix without characters", {}, "%", "", EHighBytes::kCopy, "a b", "a b"},
        {"characters without prefix", {}, "", " ", EHighBytes::kCopy, "a b", "a b"},
        {"table before prefix",
         {kXmlEncodingTable.begin(), kXmlEncodingTable.end()},
         "%",
         "&",
         EHighBytes::kCopy,
         "a&b",
         "a&amp;b"},
        {"prefix before high byte", {}, "%", "\xE9", EHighBytes::kEscape, "\xE9\xEA", "%E9&#xEA;"},
        {"high bytes copied",
         {kXmlEncodingTable.begin(), kXmlEncodingTable.end()},
         "",
         "",
         EHighBytes::kCopy,
         "\xC3\xA9<",
         "\xC3\xA9&lt;"},
        {"high bytes without a table", {}, "", "", EHighBytes::kEscape, "\xFF", "&#xFF;"},
        {"nothing to do", {}, "", "", EHighBytes::kCopy, "\xFF<&", "\xFF<&"},
        {"first row wins",
         {{"&a;", 'x'}, {"&b;", 'x'}},
         "",
         "",
         EHighBytes::kCopy,
         "xyx",
         "&a;y&a;"},
        {"zero byte in the set", {}, "%", "\0"sv, EHighBytes::kCopy, "a\0b"s, "a%00b"},
    };
    for (const Case& c : cases) {
        // The text already in the string must survive, which shows that EncodeEntities appends.
        std::string out = "kept:";
        EncodeEntities(out, c.input, c.table, c.prefix, c.characters, c.highBytes);
        EXPECT_EQ(out, "kept:" + c.expected) << c.name;
        EXPECT_EQ(XmlEscapeToString(c.input, c.table, c.prefix, c.characters, c.highBytes),
                  c.expected)
            << c.name;
    }
}

TEST(XmlUnescape, DecodesOnlyWhatAnEncoderWrites) {
    // The numeric form accepted is &#x, two hex digits of either case, and ';'. The text is read
    // in one pass: in &&amp;; the first '&' stays, &amp; gives '&' and the last ';' stays, which
    // makes &&;.
    const CodecCase cases[] = {
        {"x&nbsp;y", "x y"},
        {"&#x41;", "A"},
        {"&#xe9;&#xE9;", "\xE9\xE9"},
        {"&lt;&gt;&amp;&apos;&quot;", "<>&'\""},
        {"&amp;lt;", "&lt;"},
        {"&lt;b&gt;R&D&lt;/b&gt;", "<b>R&D</b>"},
        {"&#x00;", "\0"s},
        // Unrecognised or malformed: kept as it stands, ';' included.
        {"R&D", "R&D"},
        {"R&D, see a;b", "R&D, see a;b"},
        {"a.cgi?x=1&y=2;z=3", "a.cgi?x=1&y=2;z=3"},
        {"&#x4g;", "&#x4g;"},
        {"&#65;", "&#65;"},
        {"&#X41;", "&#X41;"},
        {"&#x041;", "&#x041;"},
        {"&#x4;", "&#x4;"},
        {"&copy;", "&copy;"},
        {"&unknown;&amp;", "&unknown;&"},
        {"&", "&"},
        {"&amp", "&amp"},
        {"&#x4", "&#x4"},
        {"&&amp;;", "&&;"},
        {"", ""},
        {"\xC3\xA9 stays", "\xC3\xA9 stays"},
    };
    for (const CodecCase& c : cases)
        EXPECT_EQ(XmlUnescape(c.input), c.expected) << c.input;
}

TEST(DecodeEntities, PrefixNeedsTwoHexDigitsOrStaysLiteral) {
    // In %%41 the first '%' is followed by %4, which is not two hex digits, so it stays and
    // reading goes on at the next character, where %41 gives 'A'.
    const CodecCase cases[] = {
        {"a%20b", "a b"}, {"%2f%2F", "//"},
        {"%zz", "%zz"},   {"%4g", "%4g"},
        {"%", "%"},       {"ab%", "ab%"},
        {"%4", "%4"},     {"%%41", "%A"},
        {"%00", "\0"s},   {"&#x41;&amp;", "&#x41;&amp;"},
    };
    for (const CodecCase& c : cases) {
        std::string out = "kept:";
        DecodeEntities(out, c.input, {}, "%", ENumericEntities::kKeep);
        EXPECT_EQ(out, "kept:" + c.expected) << c.input;
    }
}

TEST(DecodeEntities, CombinesPrefixTableAndNumericForms) {
    // In ==41===41 the first four characters give 'A'. The next == is followed by =4, so it is
    // kept and reading resumes at =41, which holds no full prefix. Moving on by one character
    // would find ==41 and give A=A instead.
    struct Case {
        std::string_view prefix;
        ENumericEntities numeric;
        std::string input;
        std::string expected;
    } cases[] = {
        {"%", ENumericEntities::kDecode, "&amp;%41&#x42;", "&AB"},
        // The prefix is read first, and decoded bytes are never read again.
        {"%", ENumericEntities::kDecode, "%26amp;", "&amp;"},
        {"%", ENumericEntities::kKeep, "&#x41;&lt;", "&#x41;<"},
        {"", ENumericEntities::kKeep, "%41&gt;", "%41>"},
        // A bare '&' earlier in the text does not stop later decoding.
        {"%", ENumericEntities::kDecode, "a&b%41", "a&bA"},
        // A prefix of two characters that is not followed by hex digits is skipped whole.
        {"==", ENumericEntities::kDecode, "==41===41", "A===41"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(XmlUnescapeToString(c.input, kXmlDecodingTable, c.prefix, c.numeric), c.expected)
            << c.input;
    }
    // Without a table numeric entities still decode when asked.
    EXPECT_EQ(XmlUnescapeToString("&#x41;&amp;", {}, "", ENumericEntities::kDecode), "A&amp;");
}

TEST(EntityCodec, XmlEscapeThenUnescapeGivesTheBytesBack) {
    for (const std::string& sample : RoundTripSamples()) {
        // Since '&' itself is escaped, input that looks like an entity comes back unchanged:
        // &#x41; is written as &amp;#x41; and decodes once to &#x41;.
        std::string escaped = XmlEscape(sample);
        EXPECT_EQ(XmlUnescape(escaped), sample) << escaped;
    }
}

TEST(EntityCodec, PrefixEscapeThenDecodeGivesTheBytesBack) {
    for (const std::string& sample : RoundTripSamples()) {
        // '%' has to be in the set. A raw %41 is then written as %2541 and decodes to %41; left
        // alone it would decode to 'A'.
        std::string escaped =
            XmlEscapeToString(sample, {}, "%", "% &=;\r\n"s + '\0', EHighBytes::kCopy);
        EXPECT_EQ(XmlUnescapeToString(escaped, {}, "%", ENumericEntities::kKeep), sample)
            << escaped;
    }
}

} // namespace
} // namespace tollaven
