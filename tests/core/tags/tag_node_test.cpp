/*
 * Builds trees of tags, either by parsing a short text or by adding nodes by hand, and checks them
 * through searches, walks and a one-line dump. Parsed text goes through ParseInto into a root node
 * that the test owns, and the same node type then serves as a settings store that finds its
 * elements by path. The link tag tests need no tree: they look names up in a table and check how
 * names are folded into numbers. The last test passes trees between threads to see that memory
 * freed on one thread does no harm to trees built later.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "core/tags/tag_attributes.h"
#include "core/tags/tag_node.h"
#include "core/tags/tag_parser.h"
#include "core/url/link_tag_table.h"
#include "core/url/short_name_table.h"
#include "tests/core/tags/tag_test_support.h"

namespace tollaven {
namespace {

using tag_test::CListSink;
using tag_test::Dump;

// Returns the root it was given, so that a parse can stand inside a call to Dump.
CTagNode& ParseInto(CTagNode& root, std::string_view text, ETagParseMode mode) {
    CTagParser(mode).ParseText(root, text, nullptr);
    return root;
}

// The first element of a one-tag parse.
struct CParsedTag {
    CParsedTag(std::string_view text, ETagParseMode mode = ETagParseMode::kHtml) {
        ParseInto(root, text, mode);
    }
    // Takes the first child without a check, so the text has to produce at least one node.
    const CTagNode& Tag() const { return *root.GetChild(0); }
    CTagNode root;
};

TEST(TagNodeSetNode, BuildsMarkupForEachType) {
    // A dump shows a node's type number, its name in brackets, its markup in quotes and its
    // children in braces. With an attribute name the value goes into the attribute; without one, a
    // closed element gets it as a text child. Reserved characters are escaped in both places,
    // while bytes above 0x7F stay as they are. Text and declarations ignore the name.
    struct Case {
        const char* name;
        const char* attribute;
        const char* value;
        ETagType type;
        const char* tree;
    } cases[] = {
        {"e", "", "", kTagEmptyElement, R"(4[e]"<e/>")"},
        {"e", "k", "a\"<b>'&", kTagEmptyElement, R"(4[e]"<e k="a&quot;&lt;b&gt;&apos;&amp;"/>")"},
        {"o", "", "", kTagOpenElement, R"(2[o]"<o>")"},
        {"c", "", "text & more", kTagClosedElement, R"(3[c]"<c>"{1"text &amp; more"})"},
        {"c", "k", "caf\xC3\xA9", kTagClosedElement, "3[c]\"<c k=\"caf\xC3\xA9\">\""},
        {"ignored", "", "1 < 2", kTagText, R"(1"1 &lt; 2")"},
        {"ignored", "", "note", kTagDeclaration, R"(6"<!-- note -->")"},
        {"ignored", "", "", kTagProcessing, R"(7[?xml]"<?xml version="1.0" encoding="UTF-8"?>")"},
    };
    for (const Case& c : cases) {
        CTagNode root;
        root.AddChild(c.name, c.attribute, c.value, c.type);
        EXPECT_EQ(Dump(root), c.tree) << c.name << " " << c.type;
    }
}

TEST(TagNodeFindChild, MatchesKindNameAndAttributeThenRewritesOrAdds) {
    CTagNode root;
    // Two elements whose names differ in case and whose types differ too, so that each argument of
    // the search can decide the result by itself.
    ParseInto(root, "<Item k=\"1\">a</Item><item x=\"2\"/><other>", ETagParseMode::kXml);

    EXPECT_EQ(root.FindChild("", false, {}, {}, kTagClosedElement, true), nullptr);
    // With case respected, "Item" does not match, and "item" is an empty element, not a closed
    // one.
    EXPECT_EQ(root.FindChild("item", true, {}, {}, kTagClosedElement, true), nullptr);
    EXPECT_EQ(root.FindChild("ITEM", false, {}, {}, kTagClosedElement, true), root.GetChild(0));
    EXPECT_EQ(root.FindChild("item", false, {}, {}, kTagEmptyElement, true), root.GetChild(1));
    // The attribute's name is compared ignoring case as well, although only the tag name has a
    // flag for it.
    EXPECT_EQ(root.FindChild("item", false, "K", {}, kTagClosedElement, true), root.GetChild(0));
    EXPECT_EQ(root.FindChild("item", false, "j", {}, kTagClosedElement, true), nullptr);
    // The searches so far were find-only, and the failed ones among them must not have added
    // anything.
    EXPECT_EQ(root.GetChildCount(), 3u);

    // Found and not find-only: rewritten with the new spelling, children kept.
    CTagNode* found = root.FindChild("ITEM", false, "k", "9", kTagClosedElement, false);
    ASSERT_EQ(found, root.GetChild(0));
    // The first 35 characters reach just past "4[item]", which is enough to see the rewritten
    // node, its kept child and an untouched neighbour.
    EXPECT_EQ(Dump(root).substr(0, 35), R"(3[ITEM]"<ITEM k="9">"{1"a"},4[item])");

    // Missing and not find-only: added at the end.
    CTagNode* added = root.FindChild("new", false, {}, {}, kTagClosedElement, false);
    ASSERT_EQ(root.GetChildCount(), 4u);
    EXPECT_EQ(added, root.GetChild(3));
    EXPECT_EQ(added->GetParent(), &root);
    EXPECT_EQ(added->GetMarkup(), "<new>");
}

TEST(TagNodeWalk, VisitsDocumentOrderAndFindsByType) {
    CTagNode root;
    ParseInto(root, "<?xml version=\"1.0\"?><r><a><b>x</b><!--c--></a><d><?pi?></d></r><!--tail-->",
              ETagParseMode::kXml);
    std::vector<std::string> order;
    // The walk starts below the root, goes down into children before moving on to siblings, and
    // ends with null after the last node. End tags are no nodes, so they do not show up.
    for (const CTagNode* node = root.GetNextNode(); node != nullptr; node = node->GetNextNode())
        order.push_back(node->GetMarkup());
    EXPECT_EQ(order, (std::vector<std::string>{"<?xml version=\"1.0\"?>", "<r>", "<a>", "<b>", "x",
                                               "<!--c-->", "<d>", "<?pi?>", "<!--tail-->"}));

    const CTagNode& r = *root.GetChild(1);
    EXPECT_EQ(r.GetNextSibling(), root.GetChild(2));
    // The last child has no next sibling, and neither does the root, which has no parent.
    EXPECT_EQ(root.GetChild(2)->GetNextSibling(), nullptr);
    EXPECT_EQ(root.GetNextSibling(), nullptr);

    // The root's own children come before anything deeper: the tail comment, not the one in <a>.
    EXPECT_EQ(root.FindByType(kTagDeclaration)->GetMarkup(), "<!--tail-->");
    // Within <r>, the children of <a> are searched before those of <d>.
    EXPECT_EQ(r.FindByType(kTagDeclaration)->GetMarkup(), "<!--c-->");
    EXPECT_EQ(r.FindByType(kTagProcessing)->GetMarkup(), "<?pi?>");
    // The search begins with the node itself, so <r> is returned and not the <a> inside it.
    EXPECT_EQ(r.FindByType(kTagClosedElement), &r);
    EXPECT_EQ(r.FindByType(kTagMalformed), nullptr);

    // The root element follows the declaration whether it is its sibling or its child.
    EXPECT_EQ(root.FindNodeAfterType(kTagProcessing), &r);
    // The parsed tree above has the declaration and <r> side by side; the tree built here is for
    // the other case.
    CTagNode built;
    CListSink empty;
    built.BuildItemList(empty, "History", "X-History", "Item %d", "Item", "url");
    EXPECT_EQ(built.FindNodeAfterType(kTagProcessing)->GetName(), "History");
    // An empty tree has no declaration to start from, so there is nothing to return.
    EXPECT_EQ(CTagNode().FindNodeAfterType(kTagProcessing), nullptr);
}

TEST(TagNodeFindAll, FindsElementsInDocumentOrder) {
    CTagNode root;
    ParseInto(root, "<ul><LI>a</LI><ul><li>b</li></ul></ul><x><li a=\"1\"/></x><!--<li>-->text",
              ETagParseMode::kXml);
    std::vector<CTagNode*> direct;
    // The first flag asks for the exact case, the second for a search below the direct children.
    // Without the second, the inner <ul> is left out.
    root.FindAll("ul", false, false, direct);
    EXPECT_EQ(direct.size(), 1u);

    std::vector<CTagNode*> all;
    root.FindAll("li", false, true, all);
    // The <li> inside the comment is part of the comment's text and is not counted.
    ASSERT_EQ(all.size(), 3u);
    EXPECT_EQ(all[0]->GetName(), "LI");
    EXPECT_EQ(all[1]->GetMarkup(), "<li>");
    EXPECT_EQ(all[2]->GetType(), kTagEmptyElement);

    std::vector<CTagNode*> exact;
    root.FindAll("li", true, true, exact);
    // With exact case "LI" drops out, which leaves the nested element and the empty one.
    EXPECT_EQ(exact.size(), 2u);
}

TEST(TagNodeAttributes, TakesTheAttributePartOfElementsOnly) {
    // Blanks before the first attribute are dropped and those after the last are kept, as the
    // second row shows. The slash of an empty element is not part of the text, and a declaration
    // gives nothing although words follow its name.
    struct Case {
        const char* text;
        ETagParseMode mode;
        const char* attributes;
    } cases[] = {
        {"<a href=x>", ETagParseMode::kHtml, "href=x"},
        {"<a \t href=\"x y\"  title='t' >", ETagParseMode::kHtml, "href=\"x y\"  title='t' "},
        {"<a>", ETagParseMode::kHtml, ""},
        {"<a >", ETagParseMode::kHtml, ""},
        {"<e k=\"v\"/>", ETagParseMode::kXml, "k=\"v\""},
        {"<br/>", ETagParseMode::kHtml, ""},
        {"<!DOCTYPE html>", ETagParseMode::kHtml, ""},
        {"text", ETagParseMode::kHtml, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CParsedTag(c.text, c.mode).Tag().GetAttributeText(), c.attributes) << c.text;
}

TEST(TagNodeAttributes, ReadsValuesInEveryQuotingStyle) {
    // Two layers of quotes both come off, and a quote that is not closed ends at the tag's end. A
    // name has to match whole: neither "hreflang" nor "xhref" is "href". An attribute without a
    // value counts as found, with an empty text.
    struct Case {
        const char* text;
        const char* name;
        bool found;
        const char* raw;
        const char* decoded;
    } cases[] = {
        {"<a href=\"x.html\">", "href", true, "x.html", "x.html"},
        {"<a href='x y.html'>", "HREF", true, "x y.html", "x y.html"},
        {"<a href=x.html?a=1&amp;b=2>", "href", true, "x.html?a=1&amp;b=2", "x.html?a=1&b=2"},
        {"<a href=\"'q'\">", "href", true, "q", "q"},
        {"<a href=\"open>", "href", true, "open", "open"},
        {"<a hreflang=en href=y>", "href", true, "y", "y"},
        {"<a xhref=z>", "href", false, "", ""},
        {"<input checked name=c>", "checked", true, "", ""},
        {"<a href=\"\">", "href", true, "", ""},
        {"<a>", "href", false, "", ""},
    };
    for (const Case& c : cases) {
        // Kept for the whole row, because the raw value is a view and owns no text.
        CParsedTag parsed(c.text);
        std::string_view raw;
        EXPECT_EQ(parsed.Tag().FindAttributeValue(c.name, raw), c.found) << c.text;
        EXPECT_EQ(raw, c.raw) << c.text;
        // A search that fails must clear the old text, not leave it standing.
        std::string value = "stale";
        EXPECT_EQ(parsed.Tag().GetAttribute(value, c.name, true), c.found) << c.text;
        EXPECT_EQ(value, c.decoded) << c.text;
        parsed.Tag().GetAttribute(value, c.name, false);
        EXPECT_EQ(value, c.raw) << c.text;
    }
}

TEST(TagNodeAttributes, ParsesListsAndMapsWithDecodedValues) {
    CParsedTag parsed("<form Action=\"a?x=1&amp;y=2\" method=post method=get lone>");
    CListSink names, values;
    // Four attributes are written, but "lone" has no value and gets into neither list, so the
    // count is 3.
    EXPECT_EQ(parsed.Tag().ParseAttributes(&names, &values), 3);
    // The lists keep both "method" attributes and their spelling; it is the map below that merges
    // them.
    EXPECT_EQ(names.items, (std::vector<std::string>{"Action", "method", "method"}));
    EXPECT_EQ(values.items, (std::vector<std::string>{"a?x=1&y=2", "post", "get"}));

    std::string value;
    EXPECT_TRUE(parsed.Tag().GetAttributeMap("action", value, false));
    EXPECT_EQ(value, "a?x=1&y=2");
    EXPECT_FALSE(parsed.Tag().GetAttributeMap("action", value, true));
    EXPECT_TRUE(parsed.Tag().GetAttributeMap("Action", value, true));
    // The map keeps the last of two attributes of one name.
    EXPECT_TRUE(parsed.Tag().GetAttributeMap("METHOD", value, false));
    EXPECT_EQ(value, "get");
    EXPECT_FALSE(parsed.Tag().GetAttributeMap("lone", value, false));
    EXPECT_EQ(value, "");

    CAttributeMap map;
    // The sink takes names and values in turn: "src" with "a&lt;b", then "Src" with "c". With
    // false the names are folded to upper case, so the second pair replaces the first and one
    // entry remains.
    CNameValueSink sink(map, false);
    EXPECT_TRUE(sink.Add("src"));
    EXPECT_TRUE(sink.Add("a&lt;b"));
    EXPECT_TRUE(sink.Add("Src"));
    EXPECT_TRUE(sink.Add("c"));
    EXPECT_EQ(map, (CAttributeMap{{"SRC", "c"}}));
    EXPECT_EQ(sink.GetCount(), 1);
    sink.Clear();
    EXPECT_TRUE(map.empty());
}

TEST(TagNodeValueStore, StoresTextsUnderSanitisedPaths) {
    CTagNode settings;
    settings.SetNode("Settings", {}, {}, kTagClosedElement);
    ASSERT_TRUE(settings.WriteString("Misc/Download Folder", "C:\\x"));
    // Each step of the path becomes an element and the value a text inside the last one. The blank
    // in the name turns into '_', as a tag name cannot hold it. The dump starts with the children,
    // so "Settings" itself is not in it.
    EXPECT_EQ(Dump(settings), R"(3[Misc]"<Misc>"{3[Download_Folder]"<Download_Folder>"{1"C:\x"}})");

    // Names compare ignoring case, and reading rewrites the element's spelling.
    std::string value;
    EXPECT_TRUE(settings.ReadString("misc/download folder", value));
    EXPECT_EQ(value, "C:\\x");
    // A read looks its elements up in the mode that rewrites them, so the spelling of the latest
    // path stays in the tree.
    EXPECT_EQ(settings.GetChild(0)->GetChild(0)->GetMarkup(), "<download_folder>");

    // Leading '/' is ignored; an empty path or step fails.
    EXPECT_TRUE(settings.ReadString("//Misc/Download_Folder", value));
    EXPECT_FALSE(settings.ReadString("", value));
    // The empty step between the two slashes makes the whole path fail. The path below has no step
    // left once its leading slashes are gone.
    EXPECT_FALSE(settings.WriteString("a//b", "v"));
    EXPECT_FALSE(settings.WriteString("///", "v"));

    // Reserved characters survive in values; quotes and '<' in names become '_'.
    ASSERT_TRUE(settings.WriteString("Odd/it's <here>", "a<b & \"c\" caf\xC3\xA9"));
    // The quote, the blank and both angle brackets each become one '_', so "it's <here>" is stored
    // as "it_s__here_".
    EXPECT_NE(settings.FindChild("Odd", false, {}, {}, kTagClosedElement, true)
                  ->FindChild("it_s__here_", true, {}, {}, kTagClosedElement, true),
              nullptr);
    // A different spelling that turns into the same element name, and so finds the same value.
    EXPECT_TRUE(settings.ReadString("Odd/it's _here_", value));
    EXPECT_EQ(value, "a<b & \"c\" caf\xC3\xA9");

    // Writing replaces the element's children with one text.
    settings.GetChild(0)->GetChild(0)->AddChild("extra", {}, {}, kTagClosedElement);
    ASSERT_TRUE(settings.WriteString("Misc/Download Folder", ""));
    EXPECT_TRUE(settings.ReadString("Misc/Download Folder", value));
    EXPECT_EQ(value, "");
    // An empty value is still stored as one text child, and the extra element is gone.
    EXPECT_EQ(settings.GetChild(0)->GetChild(0)->GetChildCount(), 1u);
}

TEST(TagNodeValueStore, ReadsNumbersAndLeavesEmptyElementsForMissingPaths) {
    CTagNode root;
    uint32_t dword = 7;
    // A failed read sets the number to 0, whatever it held before, and leaves the elements of its
    // path behind without a text.
    EXPECT_FALSE(root.ReadDword("Connections/Max", dword));
    EXPECT_EQ(dword, 0u);
    EXPECT_EQ(Dump(root), R"(3[Connections]"<Connections>"{3[Max]"<Max>"})");

    EXPECT_TRUE(root.WriteDword("Connections/Max", 0xFFFFFFFFu));
    // The number is stored as signed decimal text, so the largest 32-bit value becomes "-1" and
    // has to be turned back into 0xFFFFFFFF on reading.
    EXPECT_EQ(root.GetChild(0)->GetChild(0)->GetChild(0)->GetMarkup(), "-1");
    EXPECT_TRUE(root.ReadDword("Connections/Max", dword));
    EXPECT_EQ(dword, 0xFFFFFFFFu);

    int64_t wide = 1;
    EXPECT_FALSE(root.ReadInt64("Sizes/Limit", wide));
    EXPECT_EQ(wide, 0);
    // Too large for 32 bits, so a value cut short on the way would not come back the same.
    EXPECT_TRUE(root.WriteInt64("Sizes/Limit", -5000000000));
    EXPECT_TRUE(root.ReadInt64("Sizes/Limit", wide));
    EXPECT_EQ(wide, -5000000000);

    // Hexadecimal text is read as well: 0x1F is 31.
    EXPECT_TRUE(root.WriteString("Sizes/Hex", "0x1F"));
    EXPECT_TRUE(root.ReadDword("Sizes/Hex", dword));
    EXPECT_EQ(dword, 31u);

    uint32_t size = 9;
    char buffer[4];
    // Binary values are not kept in this store: writing one fails, and both ways of asking for it
    // fail with the size set to 0.
    EXPECT_FALSE(root.WriteBinary("Blob", buffer, sizeof buffer));
    EXPECT_FALSE(root.ReadBinary("Blob", buffer, size));
    EXPECT_EQ(size, 0u);
    size = 9;
    EXPECT_FALSE(root.GetBinarySize("Blob", size));
    EXPECT_EQ(size, 0u);
    // Fails although "Sizes" exists at this point.
    EXPECT_FALSE(root.DeleteKeyTree("Sizes"));
}

TEST(TagNodeTree, ClearsCopiesAndDestroysDeepTreesWithoutRecursion) {
    CTagNode source;
    source.SetNode("a", "k", "v", kTagClosedElement);
    source.SetPosition(1, 2, 3);
    source.AddChild("child", {}, {}, kTagOpenElement);
    CTagNode copy;
    // The copy takes over the markup, name, type and position but no children, although the source
    // has one.
    copy.CopyFrom(source);
    EXPECT_EQ(copy.GetMarkup(), "<a k=\"v\">");
    EXPECT_EQ(copy.GetName(), "a");
    EXPECT_EQ(copy.GetType(), kTagClosedElement);
    EXPECT_EQ(copy.GetOffset(), 3);
    EXPECT_EQ(copy.GetChildCount(), 0u);

    source.Clear();
    EXPECT_EQ(source.GetChildCount(), 0u);
    EXPECT_EQ(source.GetMarkup(), "");
    EXPECT_EQ(source.GetName(), "");
    // A cleared node is a plain container again, as if nothing had been set on it.
    EXPECT_EQ(source.GetType(), kTagContainer);

    // A chain far deeper than any stack would allow a recursive walk.
    constexpr int kDepth = 300000;
    auto deep = std::make_unique<CTagNode>();
    CTagNode* tip = deep.get();
    // Each round adds a child to the last one added, so the tree is a single chain with the text
    // at its very end.
    for (int i = 0; i < kDepth; ++i)
        tip = tip->AddChild("d", {}, {}, kTagOpenElement);
    tip->AddChild({}, {}, "bottom", kTagText);
    EXPECT_EQ(deep->FindByType(kTagText)->GetMarkup(), "bottom");
    std::vector<CTagNode*> all;
    deep->FindAll("d", true, true, all);
    EXPECT_EQ(all.size(), static_cast<size_t>(kDepth));
    tag_test::CStringWriteStream out;
    // The mask lets only text through, so the 300000 elements write nothing.
    EXPECT_TRUE(deep->Write(out, "", "", "", kTagMaskText, false));
    EXPECT_EQ(out.text, "bottom");
    // Frees the chain here, within the test, since destroying it has to manage without recursion
    // just as the walks do.
    deep.reset();
}

TEST(LinkTagTable, FindsRowsAndLabels) {
    // The rows count from 1. A label for any number outside the table is "Not tagged", so the -1
    // of a failed lookup can be passed on as it is.
    EXPECT_EQ(GetLinkTagIndex("a"), 1);
    EXPECT_EQ(GetLinkTagIndex("Img"), 2);
    EXPECT_EQ(GetLinkTagIndex("BGSOUND"), 19);
    EXPECT_EQ(GetLinkTagIndex("meta"), 20);
    EXPECT_EQ(GetLinkTagIndex(""), -1);
    EXPECT_EQ(GetLinkTagIndex("span"), -1);
    EXPECT_EQ(GetLinkTagLabel(1), "A HREF");
    EXPECT_EQ(GetLinkTagLabel(4), "LINK HREF ");
    EXPECT_EQ(GetLinkTagLabel(25), "META EMAIL");
    EXPECT_EQ(GetLinkTagLabel(0), "Not tagged");
    EXPECT_EQ(GetLinkTagLabel(26), "Not tagged");
    EXPECT_EQ(GetLinkTagLabel(-1), "Not tagged");
}

// Names that only fold equal byte by byte may match: bytes beside the letters, bytes above
// 0x7F, a zero byte and names longer than any row.
TEST(LinkTagTable, MatchesNamesIgnoringAsciiCaseOnly) {
    // Each of "@", "`", "[" and "{" sits right beside the letters, and '@' and '`' differ by the
    // same bit that tells 'A' from 'a'. The two-byte "a\0" must not pass for "a", so the length
    // has to count and not just the bytes. "BGSOUNDS" is one byte longer than a real row.
    const struct {
        std::string_view name;
        int row;
    } cases[] = {
        {"iLaYeR", 10},  {"ScRiPt", 11},   {"td", 17},          {"tH", 18},
        {"@", -1},       {"`", -1},        {"[", -1},           {"{", -1},
        {"\xC1", -1},    {"\xE1", -1},     {"a\x80", -1},       {std::string_view("a\0", 2), -1},
        {"td ", -1},     {"BGSOUNDS", -1}, {"bgsound\x01", -1}, {"frameset", -1},
        {"IMG\xA0", -1}, {"\x01", -1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(GetLinkTagIndex(c.name), c.row) << c.name;
}

// The folded number of a name, eight bytes at once, is the name upper-cased byte by byte.
TEST(LinkTagTable, FoldsEveryByteAtEveryPlaceAsAsciiUpperCase) {
    // The byte under test is the last of the name and the ones before it are 'q', so every length
    // and every place in the number has its turn.
    for (size_t place = 0; place < kShortTagNameBytes; ++place) {
        for (int value = 0; value < 256; ++value) {
            std::string name(place + 1, 'q');
            name[place] = static_cast<char>(value);
            uint64_t expected = 0;
            // The first character goes into the lowest byte: "qa" gives 0x4151, with 'Q' as 0x51
            // and 'A' as 0x41. The byte is widened before the shift because the shift can go
            // beyond 32 bits.
            for (size_t i = 0; i < name.size(); ++i)
                expected |= uint64_t{static_cast<unsigned char>(ToAsciiUpper(name[i]))} << (8 * i);
            ASSERT_EQ(FoldShortTagName(name), expected) << place << " " << value;
        }
    }
}

// Each thread keeps the memory of the nodes it frees for its next tree: trees built on one
// thread and freed on another, over and over, still come out whole.
TEST(TagNode, TreesFreedOnOtherThreadsLeaveLaterTreesWhole) {
    // Several elements are left open, so the parser has to close them itself, and the tree has
    // text, attributes and some depth.
    constexpr std::string_view kPage =
        "<html><body><p>one<b>two</b><a href=\"x.html\">three</a><ul><li>four</ul></body>";
    CTagNode reference;
    const std::string expected = Dump(ParseInto(reference, kPage, ETagParseMode::kHtml));
    std::mutex mutex;
    std::unique_ptr<CTagNode> handedOver; // guarded by mutex
    // Counted by four threads without the mutex, hence atomic.
    std::atomic<int> wrong{0};
    auto work = [&] {
        for (int i = 0; i < 300; ++i) {
            auto tree = std::make_unique<CTagNode>();
            if (Dump(ParseInto(*tree, kPage, ETagParseMode::kHtml)) != expected)
                ++wrong;
            // The tree another thread built is freed here, after the lock is let go.
            std::lock_guard lock(mutex);
            // The lock is declared after the tree and so released before the tree is destroyed.
            // The very first swap brings back null; after that, each round frees the tree handed
            // over before it.
            handedOver.swap(tree);
        }
    };
    std::vector<std::thread> threads;
    for (int i = 0; i < 4; ++i)
        threads.emplace_back(work);
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(wrong.load(), 0);
    // One tree stays behind after the last swap. The threads have ended by now, so its nodes have
    // to outlive the thread that built them.
    ASSERT_NE(handedOver, nullptr);
    EXPECT_EQ(Dump(*handedOver), expected);
}

} // namespace
} // namespace tollaven
