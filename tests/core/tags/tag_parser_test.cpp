#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "core/tags/tag_parser.h"
#include "core/tags/tag_tokenizer.h"
#include "core/text/string_read_stream.h"
#include "core/text/string_write_stream.h"
#include "tests/core/tags/tag_test_support.h"

namespace tollaven {
namespace {

using tag_test::CPieceReadStream;
using tag_test::CStopAfter;
using tag_test::Dump;

std::string ParseToDump(std::string_view text, ETagParseMode mode) {
    CTagNode root;
    CTagParser(mode).ParseText(root, text, nullptr);
    return Dump(root);
}

std::vector<std::string> Tokens(std::string_view text) {
    CTagTokenizer tokenizer(text);
    std::vector<std::string> tokens;
    std::string token;
    while (tokenizer.Next(token))
        tokens.push_back(token);
    return tokens;
}

size_t CountNodes(const CTagNode& root) {
    size_t count = 0;
    for (const CTagNode* node = root.GetNextNode(); node != nullptr; node = node->GetNextNode())
        ++count;
    return count;
}

size_t Depth(const CTagNode& root) {
    size_t deepest = 0;
    std::vector<std::pair<const CTagNode*, size_t>> pending{{&root, 0}};
    while (!pending.empty()) {
        auto [node, depth] = pending.back();
        pending.pop_back();
        deepest = std::max(deepest, depth);
        for (size_t i = 0; i < node->GetChildCount(); ++i)
            pending.emplace_back(node->GetChild(i), depth + 1);
    }
    return deepest;
}

TEST(TagParserClassify, TellsTokensApart) {
    struct Case {
        const char* token;
        ETagParseMode mode;
        ETagType type;
    } cases[] = {
        {"", ETagParseMode::kHtml, kTagText},
        {"text", ETagParseMode::kHtml, kTagText},
        {"<>", ETagParseMode::kHtml, kTagMalformed},
        {"<a", ETagParseMode::kXml, kTagMalformed},
        {"<a>x", ETagParseMode::kXml, kTagMalformed},
        {"</a>", ETagParseMode::kXml, kTagClosedElement},
        {"</>", ETagParseMode::kHtml, kTagClosedElement},
        {"<!DOCTYPE html>", ETagParseMode::kHtml, kTagDeclaration},
        {"<!-- c -->", ETagParseMode::kXml, kTagDeclaration},
        {"<?xml version=\"1.0\"?>", ETagParseMode::kXml, kTagProcessing},
        {"<br/>", ETagParseMode::kXml, kTagEmptyElement},
        {"<br/>", ETagParseMode::kHtml, kTagOpenElement},
        {"<a href=x>", ETagParseMode::kHtml, kTagOpenElement},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CTagParser::Classify(c.token, c.mode), c.type) << c.token;
}

TEST(TagParserName, StripsMarkersAndStopsAtWhiteSpace) {
    struct Case {
        const char* token;
        const char* name;
    } cases[] = {
        {"</a>", "a"},
        {"<A HREF=x>", "A"},
        {"<!DOCTYPE html>", "!DOCTYPE"},
        {"<?xml version=\"1.0\"?>", "?xml"},
        {"<br/>", "br/"},
        {"<br />", "br"},
        {"<td\tclass=x>", "td"},
        {"<td\r\n>", "td"},
        {"<<//a>>", "a"},
        {"< a>", " a"},
        {"</>", ""},
        {"<<>", ""},
        {"<!-- x -->", ""},
        {"<a", ""},
        {"text", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CTagParser::GetTagName(c.token), c.name) << c.token;
}

TEST(TagTokenizer, CutsTextTagsAndComments) {
    using Tokens_ = std::vector<std::string>;
    struct Case {
        std::string text;
        Tokens_ tokens;
    } cases[] = {
        {"a<b>c</b>", {"a", "<b>", "c", "</b>"}},
        {"<!-- a > b -->x", {"<!-- a > b -->", "x"}},
        {"<!---->x", {"<!---->", "x"}},
        {"<!-->x-->y", {"<!-->x-->", "y"}},
        {"<!--->x--->y", {"<!--->x--->", "y"}},
        {"<!-- -- >-->z", {"<!-- -- >-->", "z"}},
        {"<>x>y", {"<>x>", "y"}},
        {"<!>x>y", {"<!>x>", "y"}},
        {"<!->x>y", {"<!->x>", "y"}},
        {"<!DOCTYPE html><p>", {"<!DOCTYPE html>", "<p>"}},
        {"<script>if (a<b) x();</script>", {"<script>", "if (a", "<b) x();</script>"}},
        {std::string("<a\0b>c\0d", 8), {std::string("<a\0b>", 5), std::string("c\0d", 3)}},
        // The input ends inside a tag or comment: the unfinished token is dropped.
        {"x<a href", {"x"}},
        {"x<!-- never closed >", {"x"}},
        {"x<", {"x"}},
        {"x<!", {"x"}},
        {"x<!-", {"x"}},
        {"", {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Tokens(c.text), c.tokens) << c.text;
        // Reading the same text through a stream, one byte per read, cuts it the same way.
        CPieceReadStream stream(c.text, 1);
        CTagTokenizer tokenizer(stream);
        Tokens_ streamed;
        std::string token;
        while (tokenizer.Next(token))
            streamed.push_back(token);
        EXPECT_EQ(streamed, c.tokens) << c.text;
    }
}

TEST(TagTokenizer, CountsColumnLineAndOffsetAfterEachToken) {
    CTagTokenizer tokenizer("ab\ncd<x\ny>z<");
    std::string token;
    struct Position {
        int32_t column, line, offset;
    } expected[] = {{2, 1, 5}, {2, 2, 10}, {3, 2, 11}};
    for (const Position& want : expected) {
        ASSERT_TRUE(tokenizer.Next(token));
        EXPECT_EQ(tokenizer.GetColumn(), want.column) << token;
        EXPECT_EQ(tokenizer.GetLine(), want.line) << token;
        EXPECT_EQ(tokenizer.GetOffset(), want.offset) << token;
    }
    EXPECT_FALSE(tokenizer.Next(token));
}

// Read through a stream in pieces, tokens and the line feeds in them cross block ends; each
// token ends at the same position as in memory, and a token's view outlives the blocks it
// was read from until the next token is asked for.
TEST(TagTokenizer, CountsTheSamePositionsAcrossBlocks) {
    constexpr std::string_view kText = "a\nb<x\ny\n>\n\n<!-- c\n-\n-->tail\n<p\n>\n<unfinished\n";
    struct Seen {
        std::string token;
        int32_t column, line, offset;
        bool operator==(const Seen&) const = default;
    };
    auto read = [](CTagTokenizer& tokenizer) {
        std::vector<Seen> seen;
        std::string_view token;
        while (tokenizer.Next(token))
            seen.push_back({std::string(token), tokenizer.GetColumn(), tokenizer.GetLine(),
                            tokenizer.GetOffset()});
        return seen;
    };
    CTagTokenizer inMemory(kText);
    const std::vector<Seen> expected = read(inMemory);
    ASSERT_EQ(expected.size(), 7u);
    EXPECT_EQ(expected.back().token, "\n");
    EXPECT_EQ(expected.back().line, 10);
    EXPECT_EQ(expected.back().column, 0);
    for (size_t piece : {1u, 2u, 3u, 5u}) {
        CPieceReadStream stream(kText, piece);
        CTagTokenizer streamed(stream);
        const std::vector<Seen> got = read(streamed);
        ASSERT_EQ(got.size(), expected.size()) << piece;
        for (size_t i = 0; i < got.size(); ++i) {
            EXPECT_TRUE(got[i] == expected[i])
                << piece << " " << i << " " << got[i].token << " " << got[i].line << ":"
                << got[i].column << " " << got[i].offset;
        }
    }
}

TEST(TagParser, BuildsXmlTrees) {
    struct Case {
        const char* text;
        const char* tree;
    } cases[] = {
        {"<a>x</a>", R"(3[a]"<a>"{1"x"})"},
        // The end tag differs in case: the parse ends there, the element stays open.
        {"<A>x</a><b/>", R"(2[A]"<A>"{1"x"})"},
        {"<br/>", R"(4[br/]"<br/>")"},
        {"<?xml version=\"1.0\"?>\r\n<r>\r\n  <i k=\"v\"/>\r\n</r>\r\n",
         "7[?xml]\"<?xml version=\"1.0\"?>\",3[r]\"<r>\"{1\"\r\n  \",4[i]\"<i k=\"v\"/>\","
         "1\"\r\n\"}"},
        {"  top text  <a> in </a>", R"(1"top text",3[a]"<a>"{1" in "})"},
        {"<!-- c --><a><!DOCTYPE x></a>", R"(6"<!-- c -->",3[a]"<a>"{6[!DOCTYPE]"<!DOCTYPE x>"})"},
        // An end tag with nothing open ends the parse; so does a mismatch.
        {"<a></a></b><c/>", R"(3[a]"<a>")"},
        {"</><c/>", ""},
        {"<a><b></a>", R"(2[a]"<a>"{2[b]"<b>"})"},
        // A start tag without a name is kept but never opened.
        {"<<><a>x</a>", R"(5"<<>",3[a]"<a>"{1"x"})"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ParseToDump(c.text, ETagParseMode::kXml), c.tree) << c.text;
}

TEST(TagParser, BuildsHtmlTreesTolerantly) {
    struct Case {
        const char* text;
        const char* tree;
    } cases[] = {
        {"<p>one<p>two", R"(2[p]"<p>",1"one",2[p]"<p>",1"two")"},
        {"<body><div>x</div>", R"(2[body]"<body>"{2[div]"<div>",1"x",5[div]"</div>"})"},
        {"<b><i>x</b>", R"(3[b]"<b>"{2[i]"<i>"{1"x"}})"},
        {"</td>x", R"(5[td]"</td>",1"x")"},
        {"<br/>x", R"(2[br/]"<br/>"{1"x"})"},
        {"<IMG src=a.png><Li>x</LI>", R"(2[IMG]"<IMG src=a.png>",2[Li]"<Li>",1"x",5[LI]"</LI>")"},
        {"<A HREF=x>t</a>", R"(3[A]"<A HREF=x>"{1"t"})"},
        {"<table><tr><td>1<td>2</table>after",
         R"(3[table]"<table>"{2[tr]"<tr>"{2[td]"<td>"{1"1",2[td]"<td>"{1"2"}}}},1"after")"},
        {"<ul>\n<li>a\n</ul>", "3[ul]\"<ul>\"{1\"\n\",2[li]\"<li>\",1\"a\n\"}"},
        // An end tag never closes the root, whatever its name.
        {"</>x", R"(5"</>",1"x")"},
        {"<a></>x</a>", R"(3[a]"<a>"{5"</>",1"x"})"},
        {"<//>", R"(5"<//>")"},
        // Script content is not special: a "<" in it starts a tag.
        {"<script>if (a<b) x();</script>",
         R"(2[script]"<script>"{1"if (a",2[b)]"<b) x();</script>"})"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ParseToDump(c.text, ETagParseMode::kHtml), c.tree) << c.text;
}

// A page read for its links keeps its elements and the text of its forms, wherever the
// builder's rules close them.
TEST(TagParser, CanKeepTextOnlyInsideForms) {
    struct Case {
        const char* text;
        const char* tree;
    } cases[] = {
        {"<p>one<a href=x>two</a>", R"(2[p]"<p>",3[a]"<a href=x>")"},
        {"a<form action=f>b<b>c</b><option>d</form>e",
         R"(3[form]"<form action=f>"{1"b",3[b]"<b>"{1"c"},2[option]"<option>",1"d"})"},
        // An end tag further out closes the form, and the text after it is left out.
        {"<td><form>x</td>y", R"(3[td]"<td>"{2[form]"<form>"{1"x"}})"},
        {"<form><form>x</form>y</form>z", R"(3[form]"<form>"{3[form]"<form>"{1"x"},1"y"})"},
        {"<FORM>x</Form>y", R"(3[FORM]"<FORM>"{1"x"})"},
    };
    for (const Case& c : cases) {
        CTagNode root;
        CTagParser parser(ETagParseMode::kHtml);
        parser.SetTextInFormsOnly(true);
        parser.ParseText(root, c.text, nullptr);
        EXPECT_EQ(Dump(root), c.tree) << c.text;
    }

    // A form written out (the text its fields are read from) is the same either way.
    constexpr std::string_view kPage =
        "<p>Find:<form action=/s><select name=k><option>one<option selected>two</select>\n"
        "<textarea name=t>some\ntext</textarea><input name=q value=x></form><p>after";
    std::string written[2];
    for (int only = 0; only < 2; ++only) {
        CTagNode root;
        CTagParser parser(ETagParseMode::kHtml);
        parser.SetTextInFormsOnly(only != 0);
        parser.ParseText(root, kPage, nullptr);
        std::vector<CTagNode*> forms;
        root.FindAll("form", false, true, forms);
        ASSERT_EQ(forms.size(), 1u);
        CStringWriteStream stream;
        forms[0]->Write(stream, " ", "", "\r\n", kTagMaskAll, false);
        written[only] = stream.GetText();
    }
    EXPECT_NE(written[0].find("some\ntext"), std::string::npos);
    EXPECT_EQ(written[1], written[0]);
}

// A page read for its links keeps, outside forms and objects, only the elements that carry
// links; those it leaves out still open and close, and what they hold hangs from the nearest
// element kept.
TEST(TagParser, CanKeepOnlyLinkElementsOutsideFormsAndObjects) {
    struct Case {
        const char* text;
        const char* tree;
    } cases[] = {
        {"<html><b>x<a href=1>y</a></b><img src=2></html>",
         R"(3[a]"<a href=1>",2[img]"<img src=2>")"},
        // Elements left out nest as before: the end tag of one closes the link element in it.
        {"<ul><li><a href=1><i>x</ul><a href=2>", R"(2[a]"<a href=1>",2[a]"<a href=2>")"},
        {"<td><span><a href=1></span></td><a href=2>",
         R"(3[td]"<td>"{2[a]"<a href=1>"},2[a]"<a href=2>")"},
        // Stray end tags, declarations and "<<>" are left out.
        {"<!doctype html></b><<><a href=1>", R"(2[a]"<a href=1>")"},
        // A script's content stays under it, however deep it was written.
        {"<script><b><a href=1></b></script><a href=2>",
         R"(3[script]"<script>"{2[a]"<a href=1>"},2[a]"<a href=2>")"},
        // Everything inside a form or an object is kept.
        {"<b><form action=f><b>t</b><p>u</form></b>",
         R"(3[form]"<form action=f>"{3[b]"<b>"{1"t"},2[p]"<p>",1"u"})"},
        {"<object><div><param name=Local value=x></div></object><span>",
         R"(3[object]"<object>"{2[div]"<div>",2[param]"<param name=Local value=x>",5[div]"</div>"})"},
    };
    for (const Case& c : cases) {
        CTagNode root;
        CTagParser parser(ETagParseMode::kHtml);
        parser.SetTextInFormsOnly(true);
        parser.SetLinkElementsOnly(true);
        parser.ParseText(root, c.text, nullptr);
        EXPECT_EQ(Dump(root), c.tree) << c.text;
    }

    // A node kept has the position it has in the whole tree.
    constexpr std::string_view kPage = "<p>\n<b>x</b>\n  <a href=1>";
    CTagNode whole;
    CTagParser(ETagParseMode::kHtml).ParseText(whole, kPage, nullptr);
    CTagNode root;
    CTagParser parser(ETagParseMode::kHtml);
    parser.SetLinkElementsOnly(true);
    parser.ParseText(root, kPage, nullptr);
    ASSERT_EQ(root.GetChildCount(), 1u) << "text is left out too";
    std::vector<CTagNode*> links;
    whole.FindAll("a", false, true, links);
    ASSERT_EQ(links.size(), 1u);
    EXPECT_EQ(root.GetChild(0)->GetMarkup(), links[0]->GetMarkup());
    EXPECT_EQ(root.GetChild(0)->GetLine(), links[0]->GetLine());
    EXPECT_EQ(root.GetChild(0)->GetColumn(), links[0]->GetColumn());
}

// With a limit, a link element written as one kept before is left out, except a form, object or
// script, and so is every link element after the limit.
TEST(TagParser, CanLeaveOutRepeatedLinkElementsAndThoseBeyondALimit) {
    struct Case {
        const char* text;
        size_t limit;
        const char* tree;
    } cases[] = {
        {"<a href=1>x</a><a href=1>y</a><a href=2><A href=1>", 10,
         R"(3[a]"<a href=1>",2[a]"<a href=2>"{2[A]"<A href=1>"})"},
        // What a repeat held hangs from the element kept around it.
        {"<a href=1><b><a href=1><img src=2></a>", 10, R"(2[a]"<a href=1>"{2[img]"<img src=2>"})"},
        {"<script src=s></script><script src=s><a href=1></script><a href=1>", 10,
         R"(3[script]"<script src=s>",3[script]"<script src=s>"{2[a]"<a href=1>"},2[a]"<a href=1>")"},
        {"<form action=f></form><form action=f></form>", 10,
         R"(3[form]"<form action=f>",3[form]"<form action=f>")"},
        {"<a href=1><a href=2><img src=3><a href=4>", 2, R"(2[a]"<a href=1>"{2[a]"<a href=2>"})"},
        // Inside a form or an object everything is kept, and not counted.
        {"<form><a href=1><a href=1></form><a href=2>", 2,
         R"(3[form]"<form>"{2[a]"<a href=1>"{2[a]"<a href=1>"}},2[a]"<a href=2>")"},
    };
    for (const Case& c : cases) {
        CTagNode root;
        CTagParser parser(ETagParseMode::kHtml);
        parser.SetTextInFormsOnly(true);
        parser.SetLinkElementsOnly(true);
        parser.SetLinkElementLimit(c.limit);
        parser.ParseText(root, c.text, nullptr);
        EXPECT_EQ(Dump(root), c.tree) << c.text;
    }
}

TEST(TagParser, KeepsZeroBytesAndGoesOnAfterThem) {
    const std::string page =
        std::string("<a") + '\0' + " href=\"one\">x</a>" + '\0' + "<img src=\"two\">";
    for (ETagParseMode mode : {ETagParseMode::kHtml, ETagParseMode::kXml}) {
        CTagNode root;
        CTagParser(mode).ParseText(root, page, nullptr);
        ASSERT_EQ(root.GetChildCount(), 3u);
        const CTagNode& link = *root.GetChild(0);
        EXPECT_EQ(link.GetMarkup(), std::string("<a") + '\0' + " href=\"one\">");
        EXPECT_EQ(link.GetName(), "a");
        EXPECT_EQ(link.GetType(), kTagClosedElement);
        std::string value;
        EXPECT_TRUE(link.GetAttribute(value, "href", true));
        EXPECT_EQ(value, "one");
        EXPECT_EQ(root.GetChild(1)->GetMarkup(), std::string(1, '\0'));
        EXPECT_TRUE(root.GetChild(2)->GetAttribute(value, "src", true));
        EXPECT_EQ(value, "two");
    }
}

// The name of an element and the start of its attributes follow one rule, so whatever ends the
// name (a zero byte included) never also swallows the first attribute.
TEST(TagParser, WhatEndsATagNameStartsItsAttributes) {
    for (const std::string_view separator :
         {std::string_view("\0", 1), std::string_view("\0\0", 2), std::string_view("\t"),
          std::string_view("\v"), std::string_view("\f"), std::string_view("\r\n"),
          std::string_view(" \0 ", 3)}) {
        const std::string page = "<a" + std::string(separator) + "href=\"x.html\">link</a>";
        CTagNode root;
        CTagParser(ETagParseMode::kHtml).ParseText(root, page, nullptr);
        ASSERT_EQ(root.GetChildCount(), 1u) << ::testing::PrintToString(page);
        const CTagNode& link = *root.GetChild(0);
        EXPECT_EQ(link.GetName(), "a") << ::testing::PrintToString(page);
        EXPECT_EQ(link.GetType(), kTagClosedElement) << ::testing::PrintToString(page);
        std::string value;
        EXPECT_TRUE(link.GetAttribute(value, "href", true)) << ::testing::PrintToString(page);
        EXPECT_EQ(value, "x.html") << ::testing::PrintToString(page);
    }
}

TEST(TagParser, CapsNestingDepthAndKeepsEveryNode) {
    constexpr int kOpenTags = 200000;
    std::string page;
    for (int i = 0; i < kOpenTags; ++i)
        page += "<b>";
    page += "<a href=deep>end</a>";
    CTagNode root;
    CTagParser(ETagParseMode::kHtml).ParseText(root, page, nullptr);
    EXPECT_LE(Depth(root), kMaxTagDepth + 1);
    // Every start tag, the link's text, and its end tag, which found no open link to close.
    EXPECT_EQ(CountNodes(root), static_cast<size_t>(kOpenTags) + 3);
    // Beyond the cap the link stays a leaf; its text goes to the deepest open element.
    std::vector<CTagNode*> links;
    root.FindAll("a", false, true, links);
    ASSERT_EQ(links.size(), 1u);
    std::string target;
    EXPECT_TRUE(links[0]->GetAttribute(target, "href", true));
    EXPECT_EQ(target, "deep");
}

TEST(TagParser, DeepXmlStillMatchesEveryEndTag) {
    constexpr int kDepth = 10000;
    std::string text;
    for (int i = 0; i < kDepth; ++i)
        text += "<e>";
    for (int i = 0; i < kDepth; ++i)
        text += "</e>";
    text += "<after/>";
    CTagNode root;
    CTagParser(ETagParseMode::kXml).ParseText(root, text, nullptr);
    std::vector<CTagNode*> elements;
    root.FindAll("e", true, true, elements);
    ASSERT_EQ(elements.size(), static_cast<size_t>(kDepth));
    for (const CTagNode* element : elements)
        ASSERT_EQ(element->GetType(), kTagClosedElement);
    ASSERT_EQ(root.GetChildCount(), 2u);
    EXPECT_EQ(root.GetChild(1)->GetMarkup(), "<after/>");
    EXPECT_LE(Depth(root), kMaxTagDepth + 1);
}

TEST(TagParser, StrayEndTagsUnderDeepNestingBecomeMalformedNodes) {
    std::string page;
    for (size_t i = 0; i < kMaxTagDepth + 10; ++i)
        page += "<s>";
    for (int i = 0; i < 50000; ++i)
        page += "</x>";
    page += "</s>";
    CTagNode root;
    CTagParser(ETagParseMode::kHtml).ParseText(root, page, nullptr);
    std::vector<CTagNode*> opened;
    root.FindAll("s", false, true, opened);
    ASSERT_EQ(opened.size(), kMaxTagDepth + 10);
    // The deepest open element holds the capped leaves and the stray end tags; the last end tag
    // closes it.
    const CTagNode* deepest = opened[kMaxTagDepth - 1];
    EXPECT_EQ(deepest->GetType(), kTagClosedElement);
    EXPECT_EQ(deepest->GetChildCount(), 10u + 50000u);
    EXPECT_EQ(deepest->GetChild(10)->GetType(), kTagMalformed);
}

TEST(TagParser, StoresThePositionAfterEachToken) {
    CTagNode root;
    CTagParser(ETagParseMode::kHtml).ParseText(root, "<p>\n<a href=x>\nlink</a>", nullptr);
    const CTagNode* link = root.GetChild(1);
    ASSERT_NE(link, nullptr);
    EXPECT_EQ(link->GetName(), "a");
    EXPECT_EQ(link->GetColumn(), 10);
    EXPECT_EQ(link->GetLine(), 1);
    EXPECT_EQ(link->GetOffset(), 14);
    EXPECT_EQ(link->GetChild(0)->GetLine(), 2);
}

TEST(TagParser, StreamsInAnyPieceSizeGiveTheSameTree) {
    std::string page = "<!DOCTYPE html>\n<html><head><title>T &amp; x</title>\n"
                       "<!-- note > here --></head><body bgcolor=white>\n"
                       "<table><tr><td><a href='a.html'>a</a><td>b</table>\n"
                       "<p>one<br/><p>two<script>if (a<b) go();</script></body></html>\n";
    for (int i = 0; i < 2000; ++i)
        page += "<li><a href=\"p" + std::to_string(i) + ".html\">item</a>\n";
    for (ETagParseMode mode : {ETagParseMode::kHtml, ETagParseMode::kXml}) {
        CTagParser parser(mode);
        CTagNode whole;
        parser.ParseText(whole, page, nullptr);
        std::string expected = Dump(whole);
        for (size_t piece : {size_t{1}, size_t{7}, size_t{4096}, size_t{1} << 20}) {
            CPieceReadStream stream(page, piece);
            CTagNode streamed;
            parser.Parse(streamed, stream, nullptr);
            EXPECT_EQ(Dump(streamed), expected) << piece;
            EXPECT_EQ(CountNodes(streamed), CountNodes(whole));
        }
        CStringReadStream stringStream(page);
        CTagNode viaString;
        parser.Parse(viaString, stringStream, nullptr);
        EXPECT_EQ(Dump(viaString), expected);
    }
}

TEST(TagParser, StopsWhenAskedAndKeepsWhatWasBuilt) {
    CTagParser parser(ETagParseMode::kHtml);
    CTagNode root;
    root.AddChild("old", {}, {}, kTagClosedElement);

    CStopAfter stopAtOnce(0);
    CPieceReadStream unread("<a>x</a>", 100);
    parser.Parse(root, unread, &stopAtOnce);
    EXPECT_EQ(root.GetChildCount(), 0u);
    EXPECT_EQ(unread.reads, 0);

    // Asked twice before the parse (by ParseText, then by the parse), then once per token.
    CStopAfter stopLater(4);
    parser.ParseText(root, "<a>x<b>y</b></a>", &stopLater);
    EXPECT_EQ(Dump(root), R"(2[a]"<a>"{1"x"})");
}

// Parses on one thread share what the parser keeps between pages: a page that leaves elements
// open, or names more elements than are kept, changes nothing for the next page, and a parse
// started from inside another (here by its stop signal) builds both trees whole.
TEST(TagParser, EachParseOnAThreadStartsAfresh) {
    const std::string_view pages[] = {
        "<span><em>open at the end",
        "<b></span>x</b><span></em></span>",
        "<form><input name=a></form></form>",
    };
    std::vector<std::string> fresh;
    for (std::string_view page : pages) {
        // A thread of its own has never parsed before.
        std::thread([&] { fresh.push_back(ParseToDump(page, ETagParseMode::kHtml)); }).join();
    }
    std::string manyNames;
    for (int i = 0; i < 600; ++i)
        manyNames += "<n" + std::to_string(i) + ">";
    for (int round = 0; round < 2; ++round) {
        for (size_t i = 0; i < std::size(pages); ++i)
            EXPECT_EQ(ParseToDump(pages[i], ETagParseMode::kHtml), fresh[i]) << pages[i];
        ParseToDump(manyNames, ETagParseMode::kHtml);
    }

    class CParseInside : public IStopSignal {
    public:
        bool IsStopRequested() override {
            if (++asks == 3) {
                CTagNode inner;
                CTagParser(ETagParseMode::kHtml).ParseText(inner, "<i><u>in</i>", nullptr);
                innerDump = Dump(inner);
            }
            return false;
        }
        int asks = 0;
        std::string innerDump;
    } parseInside;
    CTagNode outer;
    CTagParser(ETagParseMode::kHtml).ParseText(outer, pages[1], &parseInside);
    EXPECT_EQ(Dump(outer), fresh[1]);
    EXPECT_EQ(parseInside.innerDump, ParseToDump("<i><u>in</i>", ETagParseMode::kHtml));
}

TEST(TagParser, MakesNodesThroughTheRootsFactory) {
    class CCountedNode : public CTagNode {
    public:
        std::unique_ptr<CTagNode> Create() const override {
            return std::make_unique<CCountedNode>();
        }
    };
    CCountedNode root;
    CTagParser(ETagParseMode::kHtml).ParseText(root, "<p>a<b>c</b><!-- x -->", nullptr);
    ASSERT_GT(root.GetChildCount(), 0u);
    for (const CTagNode* node = root.GetNextNode(); node != nullptr; node = node->GetNextNode())
        EXPECT_NE(dynamic_cast<const CCountedNode*>(node), nullptr) << node->GetMarkup();
}

TEST(StringReadStream, ReadsInPiecesAndRefusesWritesAndSeeks) {
    CStringReadStream stream("abcdef");
    char buffer[4];
    EXPECT_EQ(stream.Read(buffer, 4), 4);
    EXPECT_EQ(std::string(buffer, 4), "abcd");
    EXPECT_EQ(stream.Read(buffer, 4), 2);
    EXPECT_EQ(std::string(buffer, 2), "ef");
    EXPECT_EQ(stream.Read(buffer, 4), 0);
    EXPECT_EQ(stream.Read(buffer, -1), -1);
    EXPECT_EQ(stream.Write("x", 1), -1);
    EXPECT_EQ(stream.Seek(0, kSeekFromStart), -1);
}

} // namespace
} // namespace tollaven
