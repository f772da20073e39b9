/*
 * Checks how a tag tree becomes text: trees are built in memory, written through a stream that
 * collects the bytes, and compared with the exact expected output. WriteToString and WriteDataFile
 * do the writing, the second with one fixed layout. Two of the tests then parse the written text
 * again and compare values or whole trees with what went in. The last test uses streams that
 * refuse or take only a little, to check the result that Write reports and how it goes on after a
 * short write.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/tags/tag_parser.h"
#include "core/tags/tag_writer.h"
#include "tests/core/tags/tag_test_support.h"

namespace tollaven {
namespace {

using tag_test::CListSink;
using tag_test::CStringWriteStream;

// What a kTagProcessing node added with nothing but empty strings is written as.
constexpr std::string_view kDeclaration = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";

// A failed Write is recorded as a test failure, but whatever the stream took is still returned, so
// the caller's comparison shows how far the output got.
std::string WriteToString(const CTagNode& node, std::string_view unit, std::string_view indent,
                          std::string_view lineBreak, int32_t mask, bool collapse) {
    CStringWriteStream out;
    EXPECT_TRUE(node.Write(out, unit, indent, lineBreak, mask, collapse));
    return out.text;
}

std::string WriteDataFile(const CTagNode& node) {
    return WriteToString(node, "  ", "", "\r\n", kTagMaskAll, false);
}

// The data files' shape: a container holding the declaration and the root element.
CTagNode& BuildSettingsDocument(CTagNode& document) {
    document.AddChild({}, {}, {}, kTagProcessing);
    CTagNode* settings = document.AddChild("Settings", {}, {}, kTagClosedElement);
    // A slash separates levels, and the two Misc paths share one Misc element. A blank in a name
    // is written as an underscore, so Download Folder becomes the tag Download_Folder, yet a read
    // with the blank in the path still finds it.
    settings->WriteString("Misc/Download Folder", "C:\\x & y");
    settings->WriteString("Misc/Max Connections", "4");
    settings->WriteString("Top", "t");
    return document;
}

TEST(TagWriter, WritesEachLayoutRule) {
    CTagNode oneText;
    // The third argument is the element's text when no attribute name is given, and the
    // attribute's value when there is one, as with k and v below.
    oneText.SetNode("a", {}, "x", kTagClosedElement);

    CTagNode twoChildren;
    twoChildren.SetNode("a", {}, {}, kTagClosedElement);
    twoChildren.AddChild("b", {}, {}, kTagEmptyElement);
    twoChildren.AddChild({}, {}, "t", kTagText);

    CTagNode neverClosed;
    // An element of this type gets no end tag, and its single text goes on a line of its own
    // instead of staying beside the start tag.
    neverClosed.SetNode("a", "k", "v", kTagOpenElement);
    neverClosed.AddChild({}, {}, "t", kTagText);

    CTagNode nested;
    nested.SetNode("r", {}, {}, kTagClosedElement);
    nested.AddChild({}, {}, "a & b", kTagText);
    nested.AddChild("e", {}, "c", kTagClosedElement);
    nested.AddChild({}, {}, {}, kTagText);
    nested.AddChild({}, {}, "note", kTagDeclaration);

    struct Case {
        const CTagNode* node;
        // Added once per level of depth, after the indent that starts each line. With "> " as
        // indent and two blanks as unit, a child of the top node starts with > and three blanks.
        const char* unit;
        const char* indent;
        const char* lineBreak;
        // One bit per node type, 1 << type. A node whose bit is clear is not printed itself, but
        // its children are still visited: the text-only case prints the c inside <e>.
        int32_t mask;
        const char* output;
    } cases[] = {
        {&oneText, "  ", "  ", "\r\n", kTagMaskAll, "  <a>x</a>\r\n"},
        {&twoChildren, "  ", "", "\r\n", kTagMaskAll, "<a>\r\n  <b/>\r\n  t\r\n</a>\r\n"},
        {&twoChildren, "  ", "> ", "\n", kTagMaskAll, "> <a>\n>   <b/>\n>   t\n> </a>\n"},
        {&neverClosed, "  ", "", "\r\n", kTagMaskAll, "<a k=\"v\">\r\n  t\r\n"},
        // Text only: decoded, each text at its element's depth; an empty one writes the indent.
        {&nested, "  ", "", "\r\n", kTagMaskText, "  a & b\r\n    c\r\n  "},
        // Text and declarations: texts as stored. <e> is still written on one line, though
        // its own tags are not selected.
        {&nested, " ", "", "\n", (1 << kTagText) | (1 << kTagDeclaration),
         " a &amp; b\nc \n <!-- note -->\n"},
        {&nested, "", "", "", kTagMaskAll, "<r>a &amp; b<e>c</e><!-- note --></r>"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(WriteToString(*c.node, c.unit, c.indent, c.lineBreak, c.mask, false), c.output)
            << c.output;
}

TEST(TagWriter, WritesDataFilesWithTheDeclarationAtTheTop) {
    CTagNode document;
    // The unnamed container writes no line and adds no depth, so the declaration and <Settings>
    // both start at the left edge.
    EXPECT_EQ(WriteDataFile(BuildSettingsDocument(document)),
              std::string(kDeclaration) + "\r\n"
                                          "<Settings>\r\n"
                                          "  <Misc>\r\n"
                                          "    <Download_Folder>C:\\x &amp; y</Download_Folder>\r\n"
                                          "    <Max_Connections>4</Max_Connections>\r\n"
                                          "  </Misc>\r\n"
                                          "  <Top>t</Top>\r\n"
                                          "</Settings>\r\n");
}

TEST(TagWriter, CollapsesWhiteSpaceInTheTopNodeOnly) {
    struct Case {
        const char* text;
        // Every run of white space becomes one blank, except that a leading run is dropped; a
        // trailing run still leaves its blank.
        const char* blanks;
        // Only runs of line breaks become a blank, and a leading run of them is dropped. Blanks
        // and tabs stay, so in the first case the break before " c" yields two blanks in a row.
        const char* lineBreaks;
    } cases[] = {
        {"  a \t b\r\n c  ", "a b c ", "  a \t b  c  "},
        {"\r\na \r\n\r\nb\n", "a b ", "a  b "},
        {"   ", "", "   "},
        {"", "", ""},
        {"x", "x", "x"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CollapseBlanks(c.text), c.blanks) << c.text;
        EXPECT_EQ(CollapseLineBreaks(c.text), c.lineBreaks) << c.text;
    }

    CTagNode text;
    // SetMarkup takes the stored, escaped form. Under the two smaller masks the text is collapsed
    // as by CollapseBlanks; under kTagMaskAll only the line break is replaced, which leaves three
    // blanks between a and b.
    text.SetMarkup(" a \r\n b &amp;  c ");
    text.SetType(kTagText);
    EXPECT_EQ(WriteToString(text, "", "", "|", kTagMaskText, true), "a b & c |");
    EXPECT_EQ(WriteToString(text, "", "", "|", (1 << kTagText) | (1 << kTagDeclaration), true),
              "a b &amp; c |");
    EXPECT_EQ(WriteToString(text, "", "", "|", kTagMaskAll, true), " a   b &amp;  c |");

    CTagNode element;
    element.SetMarkup("<a\r\nhref=x>");
    element.SetName("a");
    element.SetType(kTagClosedElement);
    // The line breaks in this child must survive, while the one inside the top element's own tag
    // becomes a blank.
    element.AddChild({}, {}, {}, kTagText)->SetMarkup("\r\nkept\r\n");
    EXPECT_EQ(WriteToString(element, "", "", "|", kTagMaskAll, true),
              "<a href=x>\r\nkept\r\n</a>|");
}

TEST(TagWriter, BuildsItemListsThatReadBack) {
    CTagNode empty;
    CListSink none;
    // With no items the root is still written, holding the given text.
    empty.BuildItemList(none, "History", "X-History", "Item %d", "Item", "url");
    EXPECT_EQ(WriteDataFile(empty),
              std::string(kDeclaration) + "\r\n<History>X-History</History>\r\n");

    // Chosen to cover the characters that must be escaped in an attribute, and bytes outside
    // ASCII, which are written unchanged.
    std::vector<std::string> entries = {"http://a/?x=1&y=2", "b\"q'<>", "caf\xC3\xA9"};
    CListSink list(entries);
    CTagNode document;
    // Only the running number, counted from 1, is filled in: %% becomes a single percent sign and
    // %s stays as it is.
    document.BuildItemList(list, "Favorite", {}, "No. %d (100%%) %s", "Item", "url");
    std::string file = WriteDataFile(document);
    EXPECT_EQ(file, std::string(kDeclaration) +
                        "\r\n"
                        "<Favorite>\r\n"
                        "  <Item url=\"http://a/?x=1&amp;y=2\">No. 1 (100%) %s</Item>\r\n"
                        "  <Item url=\"b&quot;q&apos;&lt;&gt;\">No. 2 (100%) %s</Item>\r\n"
                        "  <Item url=\"caf\xC3\xA9\">No. 3 (100%) %s</Item>\r\n"
                        "</Favorite>\r\n");

    CTagNode parsed;
    CTagParser(ETagParseMode::kXml).ParseText(parsed, file, nullptr);
    std::vector<CTagNode*> items;
    parsed.FindAll("Item", false, true, items);
    // The loop below pairs items and entries by index, so the counts must agree and FindAll must
    // deliver document order.
    ASSERT_EQ(items.size(), entries.size());
    for (size_t i = 0; i < items.size(); ++i) {
        std::string url;
        EXPECT_TRUE(items[i]->GetAttribute(url, "url", true));
        EXPECT_EQ(url, entries[i]);
    }

    // Without a root name the items hang from the declaration.
    CTagNode bare;
    CListSink one({"u"});
    bare.BuildItemList(one, {}, {}, "%d", "i", "a");
    EXPECT_EQ(WriteDataFile(bare), std::string(kDeclaration) + "\r\n<i a=\"u\">1</i>\r\n");
}

// Type, name and markup of every node in document order, white-space texts left out: what a
// written file keeps of a tree.
std::vector<std::string> Outline(const CTagNode& root) {
    std::vector<std::string> outline;
    // Starts behind the root, so the root itself is not listed.
    for (const CTagNode* node = root.GetNextNode(); node != nullptr; node = node->GetNextNode()) {
        // Indents and line breaks written between elements come back from the parser as text
        // nodes; without this test they would count as differences. An empty text is skipped too.
        if (node->GetType() == kTagText &&
            node->GetMarkup().find_first_not_of(" \r\n") == std::string::npos)
            continue;
        outline.push_back(std::to_string(node->GetType()) + "|" + node->GetName() + "|" +
                          node->GetMarkup());
    }
    return outline;
}

TEST(TagWriter, WrittenFilesParseBackToTheSameTree) {
    CTagNode document;
    BuildSettingsDocument(document);
    // Gives the element that follows the declaration, here <Settings>.
    CTagNode* settings = document.FindNodeAfterType(kTagProcessing);
    settings->AddChild("Empty", "flag", "1 < 2", kTagEmptyElement);
    settings->AddChild({}, {}, "comment", kTagDeclaration);
    settings->WriteString("Deep/er/still", "a\"b'c<d>e&f caf\xC3\xA9");
    std::string file = WriteDataFile(document);

    CTagNode parsed;
    CTagParser(ETagParseMode::kXml).ParseText(parsed, file, nullptr);
    EXPECT_EQ(Outline(parsed), Outline(document));
    CTagNode* readBack = parsed.FindNodeAfterType(kTagProcessing);
    ASSERT_NE(readBack, nullptr);
    std::string value;
    EXPECT_TRUE(readBack->ReadString("Deep/er/still", value));
    EXPECT_EQ(value, "a\"b'c<d>e&f caf\xC3\xA9");
    EXPECT_TRUE(readBack->ReadString("Misc/Download Folder", value));
    EXPECT_EQ(value, "C:\\x & y");

    // The white space read inside elements is kept, so a second write differs from the first.
    std::string again = WriteDataFile(parsed);
    EXPECT_NE(again, file);
    CTagNode reparsed;
    CTagParser(ETagParseMode::kXml).ParseText(reparsed, again, nullptr);
    // The extra texts hold white space only, so Outline leaves them out and the trees still match.
    EXPECT_EQ(Outline(reparsed), Outline(document));
}

TEST(TagWriter, ReportsAFailedWriteAndStopsThere) {
    CTagNode document;
    std::vector<std::string> entries(20000, "http://example.invalid/some/page.html");
    CListSink list(entries);
    document.BuildItemList(list, "History", "X-History", "Item %d", "Item", "url");
    std::string whole = WriteDataFile(document);
    // The 20000 addresses alone make 740000 bytes. The output has to be far larger than the limit
    // set below, or no write would be refused.
    ASSERT_GT(whole.size(), 500000u);

    CStringWriteStream full(100000);
    EXPECT_FALSE(document.Write(full, "  ", "", "\r\n", kTagMaskAll, false));
    EXPECT_EQ(full.text, whole.substr(0, 100000));
    // Output goes out in blocks, and nothing more is tried after the first refusal.
    EXPECT_LT(full.writes, 10);

    CStringWriteStream refusing(0);
    EXPECT_FALSE(document.Write(refusing, "  ", "", "\r\n", kTagMaskAll, false));
    EXPECT_EQ(refusing.writes, 1);

    // A stream that takes a little at a time still gets everything.
    CStringWriteStream trickle(SIZE_MAX, 1000);
    // Each call takes 1000 bytes at most, so after a short count the writer must go on with the
    // rest of its block, neither repeating nor skipping bytes.
    EXPECT_TRUE(document.Write(trickle, "  ", "", "\r\n", kTagMaskAll, false));
    EXPECT_EQ(trickle.text, whole);
}

} // namespace
} // namespace tollaven
