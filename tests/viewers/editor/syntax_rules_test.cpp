/*
 * Runs CSyntaxRules over small buffers and compares the colour spans it leaves on the lines. The
 * Colour helper does the whole round, from text to buffer to rules to a flat span list, for the
 * table tests on colouring and language detection. The remaining tests drive the rules directly,
 * to check the change stamp that skips repeated work, the structure characters and the splitting
 * of a span over lines.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "viewers/editor/edit_text_buffer.h"
#include "viewers/editor/syntax_rules.h"

namespace tollaven {
namespace {

// A span as text: its line, the coloured text and the colour.
struct SColored {
    int32_t line;
    std::string text;
    int32_t color;

    // Compares line, text and colour, which lets whole span vectors be checked with one EXPECT_EQ.
    bool operator==(const SColored&) const = default;
};

// GoogleTest finds this by argument lookup and prints spans readably when a comparison fails.
std::ostream& operator<<(std::ostream& out, const SColored& c) {
    return out << "{" << c.line << ", \"" << c.text << "\", " << c.color << "}";
}

// Spans come back line by line, in the order each line stores them. The language is read after
// ColorText because detection, asked for with -1, happens during colouring.
std::vector<SColored> Colour(const char* text, int32_t language, int32_t* detected = nullptr) {
    CEditTextBuffer buffer;
    buffer.SetText(text);
    CSyntaxRules rules(language);
    rules.ColorText(buffer);
    if (detected != nullptr)
        *detected = rules.GetLanguage();
    std::vector<SColored> spans;
    for (int32_t line = 0; line < buffer.GetLineCount(); ++line) {
        // The stored line includes its line end, which is why expected texts such as "// x\r\n"
        // contain it.
        const std::string& stored = buffer.GetLine(line).m_text;
        for (const SColorSpan& span : buffer.GetLine(line).m_spans)
            spans.push_back(
                {line, stored.substr(size_t(span.m_start), size_t(span.m_length)), span.m_color});
    }
    return spans;
}

struct SRulesCase {
    const char* name;
    const char* text;
    int32_t language;
    std::vector<SColored> spans;
};

TEST(SyntaxRules, ColourTheCasesOfEachLanguage) {
    // Spaces, and in C also operators, get no span, so they are missing from the expected lists.
    // Colour 5 marks a C keyword or a known HTML tag, and 7 any other tag name: "a" is 5 in HTML
    // but 7 in XML. The script case yields one span of colour 1 from "<ScRiPt>" through
    // "</sCRIPT>", so the "<" inside it starts no tag, and the "x" after it stays uncoloured.
    const SRulesCase cases[] = {
        {"unclosed comment runs to the end",
         "a /* b\r\nc\r\nd",
         3,
         {{0, "a", 0}, {0, "/* b\r\n", 1}, {1, "c\r\n", 1}, {2, "d", 1}}},
        {"line comment ended by CR LF",
         "// x\r\nint y",
         3,
         {{0, "// x\r\n", 1}, {1, "int", 5}, {1, "y", 0}}},
        {"line comment ended by LF alone",
         "// x\nint y",
         3,
         {{0, "// x\n", 1}, {1, "int", 5}, {1, "y", 0}}},
        {"comment closed on a later line",
         "/* a\n*/int",
         3,
         {{0, "/* a\n", 1}, {1, "*/", 1}, {1, "int", 5}}},
        {"number with a negative exponent",
         "1.5e-3 a.b .5",
         3,
         {{0, "1.5e-3", 2}, {0, "a", 0}, {0, "b", 0}, {0, ".5", 2}}},
        {"literals with escapes and continuation",
         "'\\'' \"a\\\r\nb\" \"open\r\nx",
         3,
         {{0, "'\\''", 9}, {0, "\"a\\\r\n", 9}, {1, "b\"", 9}, {1, "\"open\r\n", 9}, {2, "x", 0}}},
        {"preprocessor line with continuation",
         "#define A \\\n 1\nint",
         3,
         {{0, "#define A \\\n", 3}, {1, " 1\n", 3}, {2, "int", 5}}},
        {"mixed-case script block",
         "<p><ScRiPt>a<b</sCRIPT>x",
         1,
         {{0, "<", 6}, {0, "p", 5}, {0, ">", 6}, {0, "<ScRiPt>a<b</sCRIPT>", 1}}},
        {"anchor in HTML",
         "<a href=x.html>",
         1,
         {{0, "<", 6}, {0, "a", 5}, {0, "href", 8}, {0, "=", 6}, {0, "x.html", 9}, {0, ">", 6}}},
        {"anchor in XML",
         "<a href=x.html>",
         2,
         {{0, "<", 6}, {0, "a", 7}, {0, "href", 8}, {0, "=", 6}, {0, "x.html", 9}, {0, ">", 6}}},
        {"end tag, unknown tag and quoted values",
         "</Foo a='1' b = \"2\">",
         1,
         {{0, "</", 6},
          {0, "Foo", 7},
          {0, "a", 8},
          {0, "=", 6},
          {0, "'", 6},
          {0, "1", 9},
          {0, "'", 6},
          {0, "b", 8},
          {0, "=", 6},
          {0, "\"", 6},
          {0, "2", 9},
          {0, "\"", 6},
          {0, ">", 6}}},
        {"comment in HTML", "a<!-- <b> -->c", 1, {{0, "<!-- <b> -->", 1}}},
        {"language 0 colours nothing", "int /* x */", 0, {}},
    };
    for (const SRulesCase& c : cases)
        EXPECT_EQ(Colour(c.text, c.language), c.spans) << c.name;
}

TEST(SyntaxRules, DetectionTakesTheLastOfTheFirstTenLinesWithAHit) {
    struct SDetectCase {
        const char* text;
        int32_t language;
    };
    // A later hit overrides an earlier one: "<html>" followed by a line with "<?xml" gives 2. The
    // case with ten numbered lines puts "<html>" on the eleventh, which is no longer looked at, so
    // it stays 0.
    const SDetectCase cases[] = {
        {"<?xml version='1.0'?>\n<root/>", 2},
        {"<!DOCTYPE x>\n  <HTML lang=en>\n", 1},
        {"<?XML?>\n<html>\n", 1},
        {"<html><?xml?>\n", 1}, // the first hit ends its line
        {"<html>\n<?xml?>\n", 2},
        {"1\n2\n3\n4\n5\n6\n7\n8\n9\n10\n<html>", 0},
        {"plain text\n<htm>", 0},
    };
    for (const SDetectCase& c : cases) {
        // No case expects -2, so a result that was never written cannot pass as a detected
        // language.
        int32_t detected = -2;
        const std::vector<SColored> spans = Colour(c.text, -1, &detected);
        EXPECT_EQ(detected, c.language) << c.text;
        if (c.language == 0) {
            EXPECT_TRUE(spans.empty()) << c.text;
        }
    }
    // A detected page gets the page's blocks.
    EXPECT_EQ(Colour("<html>\n<!-- x -->", -1).back(), (SColored{1, "<!-- x -->", 1}));
}

TEST(SyntaxRules, ColouringIsSkippedUntilTheTextChanges) {
    CEditTextBuffer buffer;
    buffer.SetText("int");
    CSyntaxRules rules(3);
    rules.ColorText(buffer);
    EXPECT_EQ(rules.GetChangeStamp(), buffer.GetChangeStamp());
    // Emptying the spans by hand leaves the text unchanged. If the next ColorText did any work the
    // span would return, so an empty list proves that it was skipped.
    buffer.GetLine(0).m_spans.clear();
    rules.ColorText(buffer);
    EXPECT_TRUE(buffer.GetLine(0).m_spans.empty());
    // Invalidate makes the next call colour again although the buffer's text is the same.
    rules.Invalidate();
    rules.ColorText(buffer);
    EXPECT_EQ(buffer.GetLine(0).m_spans.size(), 1u);
}

TEST(SyntaxRules, StructureCharactersByLanguage) {
    // The second string holds characters that must be structure characters, the third ones that
    // must not. "<", ">", "-" and "!" count only in markup, "/", "*" and the backslash only in C.
    // Languages 0 and -1 have none, so their empty string skips the first loop.
    const std::tuple<int32_t, const char*, const char*> cases[] = {
        {1, "\r\n<>-!'\"", "/*\\a"}, {2, "\r\n<>-!'\"", "/*\\a"}, {3, "\r\n/*'\"\\", "<>-!a"},
        {0, "", "\r\n<>/*"},         {-1, "", "\r\n<>/*"},
    };
    for (const auto& [language, yes, no] : cases) {
        CSyntaxRules rules(language);
        for (const char* c = yes; *c != '\0'; ++c)
            EXPECT_TRUE(rules.IsStructureChar(*c)) << language << " " << int(*c);
        for (const char* c = no; *c != '\0'; ++c)
            EXPECT_FALSE(rules.IsStructureChar(*c)) << language << " " << int(*c);
    }
}

TEST(SyntaxRules, SpansAcrossLinesCoverWholeLinesBetween) {
    CEditTextBuffer buffer;
    buffer.SetText("ab\r\ncd\r\nef");
    CSyntaxRules rules(3);
    rules.AddColorSpan(buffer, 4, 0, 1, 2, 1);
    rules.AddColorSpan(buffer, 7, 2, 1, 2, 1);
    ASSERT_EQ(buffer.GetLine(0).m_spans.size(), 1u);
    EXPECT_EQ(buffer.GetLine(0).m_spans[0].m_start, 1);
    EXPECT_EQ(buffer.GetLine(0).m_spans[0].m_length, 3);
    EXPECT_EQ(buffer.GetLine(1).m_spans[0].m_length, 4);
    ASSERT_EQ(buffer.GetLine(2).m_spans.size(), 1u);
    EXPECT_EQ(buffer.GetLine(2).m_spans[0].m_length, 1);
}

} // namespace
} // namespace tollaven
