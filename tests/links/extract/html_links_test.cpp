// The links a page's elements carry, the address of a refresh, and the references of a link
// decoded as a browser decodes them.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/tags/tag_parser.h"
#include "links/extract/html_links.h"
#include "links/extract/link_entities.h"
#include "tests/support/stop_after.h"

namespace tollaven {
namespace {

// Writes each link down as "<kind>:<value>@<context>"; the children of a link get context + 1.
class CRecordingSink : public ILinkSink {
public:
    intptr_t OnLink(int32_t kind, std::string_view value, const CTagNode&,
                    intptr_t context) override {
        links.push_back(std::to_string(kind) + ":" + std::string(value) + "@" +
                        std::to_string(context));
        // ExtractLinks hands this back as the context of links nested in the element, so "@1"
        // after an outer "@0" shows the nesting. Two links of one element share the context the
        // element itself was given.
        return context + 1;
    }
    std::vector<std::string> links;
};

// The walk starts with context 0, so "@0" marks a link with no reported link element around it.
std::vector<std::string> LinksOf(const std::string& html, uint32_t mask = kAllLinkKinds) {
    CTagNode root;
    CTagParser(ETagParseMode::kHtml).ParseText(root, html, nullptr);
    CRecordingSink sink;
    ExtractLinks(root, sink, 0, mask, nullptr);
    return sink.links;
}

TEST(HtmlLinks, EachElementReportsItsAttributes) {
    // The lists are compared in order, and the order is the extractor's: layer and ilayer both
    // give background before src, though the two rows write them in opposite orders. The param
    // name "Local" is matched with its case, and a src on the object itself takes its place.
    struct {
        const char* html;
        std::vector<std::string> links;
    } const cases[] = {
        {"<a href='x.html' name=n>t</a>", {"1:x.html@0"}},
        {"<A XHREF=\"y.html\">", {"1:y.html@0"}},
        {"<a name=top>", {"2:top@0"}},
        {"<img src=p.png><link rel=stylesheet href=s.css><area href=m.html>",
         {"3:p.png@0", "4:s.css@0", "5:m.html@0"}},
        {"<form action=/go method=post></form><input type=image src=b.gif>",
         {"6:/go@0", "7:b.gif@0"}},
        {"<frame src=f.html><iframe src=i.html></iframe>", {"8:f.html@0", "9:i.html@0"}},
        {"<layer src=l.html background=lb.png></layer>", {"11:lb.png@0", "10:l.html@0"}},
        {"<ilayer background=ib.png src=il.html>", {"13:ib.png@0", "12:il.html@0"}},
        // The script's content is not read for links.
        {"<script src=s.js>document.write('<a href=no.html>')</script>", {"14:s.js@0"}},
        // Open elements hold what follows them.
        {"<embed src=e.swf><bgsound src=b.mid>", {"15:e.swf@0", "23:b.mid@1"}},
        {"<object><param name=\"Local\" value=\"o.bin\"></object>", {"16:o.bin@0"}},
        {"<object><param name=\"local\" value=\"o.bin\"></object>", {}},
        {"<object src=os.bin><param name=Local value=no.bin></object>", {"16:os.bin@0"}},
        {"<applet archive=a.jar codebase=/classes/>", {"17:a.jar@0", "18:/classes/@0"}},
        {"<body background=b.jpg><table background=t.jpg><tr><td background=d.jpg>"
         "<th background=h.jpg>",
         {"19:b.jpg@0", "20:t.jpg@1", "21:d.jpg@2", "22:h.jpg@3"}},
        {"<meta http-equiv=\"Refresh\" content=\"0; URL='next.html'\">", {"24:next.html@0"}},
        {"<meta name=Email content=\"me@example.test\">", {"25:mailto:me@example.test@0"}},
        {"<meta name=email content=\"MAILTO:me@example.test\">", {"25:MAILTO:me@example.test@0"}},
        // Values stay as written: references are the resolver's to decode.
        {"<a href=\"q?a=1&amp;b=2\">", {"1:q?a=1&amp;b=2@0"}},
        {"<a href=''>empty</a><img>", {}},
        {"<a href=outer.html><img src=inner.png></a>", {"1:outer.html@0", "3:inner.png@1"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.html);
        EXPECT_EQ(LinksOf(c.html), c.links);
    }
}

TEST(HtmlLinks, KindMaskChoosesWhatIsReported) {
    const std::string page = "<a href=a.html><img src=i.png></a><frame src=f.html>";
    // Kind k sits at bit k - 1, so kind 3 is 1u << 2 = 4. The masked-out anchor adds no context
    // level either: the image inside it reports @0, not @1.
    EXPECT_EQ(LinksOf(page, 1u << (3 - 1)), std::vector<std::string>{"3:i.png@0"});
    EXPECT_EQ(LinksOf(page, 0), std::vector<std::string>{});
}

TEST(HtmlLinks, StopEndsTheWalkAndDeepPagesDoNotReachTheStack) {
    std::string deep;
    // The divs stay open, so the link lies 5000 levels down; a walk that recursed once a level
    // would take that much call stack. The divs carry no link, which keeps the context at 0.
    for (int i = 0; i < 5000; ++i)
        deep += "<div>";
    deep += "<a href=deep.html>";
    EXPECT_EQ(LinksOf(deep), std::vector<std::string>{"1:deep.html@0"});

    CTagNode root;
    CTagParser(ETagParseMode::kHtml).ParseText(root, "<a href=1><a href=2><a href=3>", nullptr);
    CRecordingSink sink;
    // Only the extraction gets the stop, so the tree holds all three anchors. The check below asks
    // for fewer than 3 links and leaves open how many come before the walk ends.
    testing::CStopAfter stop(2);
    ExtractLinks(root, sink, 0, kAllLinkKinds, &stop);
    EXPECT_LT(sink.links.size(), 3u);
}

TEST(HtmlLinks, RefreshUrlIsFoundAfterUrlEquals) {
    // An address that is there but empty differs from none: "0; URL=" gives an empty string, while
    // "0; URL" without the equals sign gives no value. Quotes come off only as a matching pair.
    struct {
        const char* content;
        const char* url; // null: none
    } const cases[] = {
        {"5; URL=page.html", "page.html"},
        {"URL=page.html", "page.html"},
        {"0;url= \"quoted.html\" ", "quoted.html"},
        {"0; URL='single.html'", "single.html"},
        {"0; URL='mismatched.html\"", "'mismatched.html\""},
        {"10", nullptr},
        {"0; URL", nullptr},
        {"0; URL=", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.content);
        const auto url = FindRefreshUrl(c.content);
        // Stops the test on a mismatch; past it, a set url means that c.url is not null and can be
        // compared.
        ASSERT_EQ(url.has_value(), c.url != nullptr);
        if (url) {
            EXPECT_EQ(*url, c.url);
        }
    }
}

// Numeric references become UTF-8: number 233 is U+00E9 and gives the two bytes C3 A9. Those for
// 0, for a surrogate (D800) and for a value past 10FFFF stay as written, and so does one of 20
// digits, too large for 64 bits.
TEST(LinkEntities, ReferencesAreDecodedAsABrowserDoes) {
    struct {
        const char* text;
        const char* decoded;
    } const cases[] = {
        {"a?x=1&amp;y=2", "a?x=1&y=2"},
        {"&lt;&gt;&quot;&apos;&nbsp;", "<>\"'\xC2\xA0"},
        {"p?a=1&#38;b=2", "p?a=1&b=2"},
        {"p?a=1&#x26;b=2&#X26;c", "p?a=1&b=2&c"},
        {"&#0000000000000000000000035;", "#"},
        {"&#x00000000000000000000000023;", "#"},
        {"&#233;&#x20AC;&#x1F600;", "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80"},
        // Not references: left as written.
        {"&amp", "&amp"},
        {"&copy;", "&copy;"},
        {"&#;&#x;&#12a;", "&#;&#x;&#12a;"},
        {"&#0;&#xD800;&#x110000;&#99999999999999999999;",
         "&#0;&#xD800;&#x110000;&#99999999999999999999;"},
        // Decoded output is not read again.
        {"&amp;amp;", "&amp;"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(DecodeLinkEntities(c.text), c.decoded);
    }
}

} // namespace
} // namespace tollaven
