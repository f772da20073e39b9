// How the links of a page become nodes: resolution against the page, status, category, type,
// level and fetch bits under the job's options, and the links of shortcuts, help projects, link
// lists and PAD files.

#include <gtest/gtest.h>

#include <iterator>
#include <string>
#include <vector>

#include "core/shell/shell_folder_items.h"
#include "core/tags/tag_parser.h"
#include "links/base/link_status.h"
#include "links/extract/html_links.h"
#include "links/extract/link_collector.h"
#include "links/extract/link_files.h"
#include "tests/links/support/walk_test_support.h"
#include "tests/support/fake_shell_namespace.h"

namespace tollaven {
namespace {

// The collector tests share one path: MakePage builds a page node under a site item, the test sets
// options on that site, a CLinkCollector on the page is fed links, and Results drains it. Nodes
// that pass through MakePage and Results are entered in m_held. The options have to be in place
// before links are fed, since they decide the status and whether a node is made at all.
class LinkCollectorTest : public testing::CWalkFixture {
protected:
    // A fetched page of `url` at `level` for a job of `kind` with "Recursion" `recursion`.
    CLinkItem* MakePage(const std::string& url, int32_t kind, int32_t recursion, int32_t level = 0,
                        int32_t category = kLinkCategorySameSite) {
        CSiteItem* site = MakeSite(url, kind);
        // By default a link waits while its level is below this number: with recursion 3, a link
        // at level 2 waits and one at level 3 gets kLinkStatusMaxRecursion. Tests that are not
        // about depth pass 5, so their level-1 links stay clear of the limit.
        site->SetInt(kSiteRecursion, recursion);
        CRemoteLinkItem* page = CRemoteLinkItem::Create(site, false, m_project);
        page->SetUrl(url);
        page->SetLevel(level, level);
        // A page of category 2 stands on another site, and even a relative link on it comes out
        // external; the default lets links be judged by their own address.
        page->SetCategory(category);
        page->SetType(kLinkTypeHtml);
        m_held.push_back(page);
        return page;
    }
    // The nodes a collector made, each held by the fixture.
    std::vector<CLinkItem*> Results(CLinkCollector& collector) {
        std::vector<CLinkItem*> nodes;
        // The order of TakeResults is kept, because tests check nodes by index against the order
        // the links were found in. The downcast is unchecked and relies on the collector making
        // link nodes.
        for (CBaseDataItem* item : collector.TakeResults()) {
            m_held.push_back(item);
            nodes.push_back(static_cast<CLinkItem*>(item));
        }
        return nodes;
    }
};

TEST_F(LinkCollectorTest, LinksResolveAgainstThePage) {
    // Relative links start from the folder /dir/. For "./x/../../up.html" the steps are /dir/x/,
    // back to /dir/, then to the root, giving /up.html. Steps above the root are dropped, so
    // "../../../../x.html" ends at /x.html.
    constexpr const char* kPage = "http://h.test/dir/page.html";
    struct {
        const char* name;
        const char* page;
        const char* link;
        int32_t kind;
        // The job kind decides whether some links leave a node: mail, an unknown scheme, ftps or a
        // form gives none in a site download, but a node in a listing job, where it carries
        // kLinkStatusNotSupported, or kLinkStatusParsed for the form.
        int32_t downloadKind;
        const char* url; // null: no node
        int32_t status;
        // In this table 1 goes with the page's own host, 2 with another host, and 4 with addresses
        // that will not be fetched, among them a file address on a remote page.
        int32_t category;
        int32_t type;
        // Kept with its '#', apart from the URL: "a.html#sec" gives a URL that ends in a.html and
        // the fragment "#sec". Links to different parts of a page thus share one URL.
        const char* fragment;
    } const cases[] = {
        {"relative", kPage, "sub/a.html", kLinkKindAHref, kDownloadKindSite,
         "http://h.test/dir/sub/a.html", kLinkStatusWaiting, 1, kLinkTypeHtml, ""},
        {"root-relative", kPage, "/i.png", kLinkKindImgSrc, kDownloadKindSite,
         "http://h.test/i.png", kLinkStatusWaiting, 1, kLinkTypeImage, ""},
        {"dot segments", kPage, "./x/../../up.html", kLinkKindAHref, kDownloadKindSite,
         "http://h.test/up.html", kLinkStatusWaiting, 1, kLinkTypeHtml, ""},
        {"above the root", kPage, "../../../../x.html", kLinkKindAHref, kDownloadKindSite,
         "http://h.test/x.html", kLinkStatusWaiting, 1, kLinkTypeHtml, ""},
        {"named reference", kPage, "q.cgi?a=1&amp;b=2", kLinkKindAHref, kDownloadKindSite,
         "http://h.test/dir/q.cgi?a=1&b=2", kLinkStatusWaiting, 1, kLinkTypeUnknown, ""},
        // "&#38;" holds a '#' but is no fragment.
        {"decimal reference", kPage, "q.cgi?a=1&#38;b=2", kLinkKindAHref, kDownloadKindSite,
         "http://h.test/dir/q.cgi?a=1&b=2", kLinkStatusWaiting, 1, kLinkTypeUnknown, ""},
        {"hex reference", kPage, "q.cgi?a=1&#x26;b=2#part", kLinkKindAHref, kDownloadKindSite,
         "http://h.test/dir/q.cgi?a=1&b=2", kLinkStatusWaiting, 1, kLinkTypeUnknown, "#part"},
        {"fragment", kPage, "a.html#sec", kLinkKindAHref, kDownloadKindSite,
         "http://h.test/dir/a.html", kLinkStatusWaiting, 1, kLinkTypeHtml, "#sec"},
        {"own fragment in a site download", kPage, "#top", kLinkKindAHref, kDownloadKindSite,
         nullptr, 0, 0, 0, ""},
        {"own fragment in a listing job", kPage, "#top", kLinkKindAHref, kDownloadKindNone, kPage,
         kLinkStatusWaiting, 1, kLinkTypeHtml, "#top"},
        // "//host" takes the page's scheme.
        {"protocol-relative", "ftp://h.test/list/", "//h.test/x.gif", kLinkKindImgSrc,
         kDownloadKindSite, "ftp://h.test/x.gif", kLinkStatusWaiting, 1, kLinkTypeImage, ""},
        {"other host", kPage, "http://other.test/", kLinkKindAHref, kDownloadKindSite,
         "http://other.test/", kLinkStatusExternal, 2, kLinkTypeUnknown, ""},
        // Download jobs filter mail and script links out; a listing job that allows their
        // schemes shows them.
        {"mail", kPage, "MAILTO:me@h.test", kLinkKindAHref, kDownloadKindNone, "MAILTO:me@h.test",
         kLinkStatusNotSupported, 4, kLinkTypeMailto, ""},
        {"script", kPage, "JavaScript:go()", kLinkKindAHref, kDownloadKindNone, "",
         kLinkStatusNotSupported, 4, kLinkTypeScript, ""},
        {"mail in a site download", kPage, "mailto:me@h.test", kLinkKindAHref, kDownloadKindSite,
         nullptr, 0, 0, 0, ""},
        // Any scheme of RFC 3986 form makes an address of its own; one the program does not
        // speak is never fetched, from the page's server least of all.
        {"unknown scheme", kPage, "gopher://g.test/1", kLinkKindAHref, kDownloadKindNone,
         "gopher://g.test/1", kLinkStatusNotSupported, 4, kLinkTypeUnknown, ""},
        {"data address", kPage, "data:text/html,<b>x</b>", kLinkKindAHref, kDownloadKindNone,
         "data:text/html,<b>x</b>", kLinkStatusNotSupported, 4, kLinkTypeUnknown, ""},
        {"script of another language", kPage, " VBScript:go()", kLinkKindAHref, kDownloadKindNone,
         " VBScript:go()", kLinkStatusNotSupported, 4, kLinkTypeUnknown, ""},
        {"unknown scheme in a site download", kPage, "gopher://g.test/1", kLinkKindAHref,
         kDownloadKindSite, nullptr, 0, 0, 0, ""},
        {"a colon after a slash", kPage, "sub/a:b.html", kLinkKindAHref, kDownloadKindSite,
         "http://h.test/dir/sub/a:b.html", kLinkStatusWaiting, 1, kLinkTypeHtml, ""},
        // Only addresses a walk can fetch wait, on the page's own host as well.
        {"ftps", kPage, "ftps://h.test/x", kLinkKindAHref, kDownloadKindNone, "ftps://h.test/x",
         kLinkStatusNotSupported, 4, kLinkTypeUnknown, ""},
        {"sftp", kPage, "sftp://h.test/x.html", kLinkKindAHref, kDownloadKindNone,
         "sftp://h.test/x.html", kLinkStatusNotSupported, 4, kLinkTypeUnknown, ""},
        {"ftps in a site download", kPage, "ftps://h.test/x", kLinkKindAHref, kDownloadKindSite,
         nullptr, 0, 0, 0, ""},
        {"own fragment of a page a blank leads", " http://h.test/p.html", "#top", kLinkKindAHref,
         kDownloadKindNone, " http://h.test/p.html", kLinkStatusNotSupported, 4, kLinkTypeUnknown,
         "#top"},
        {"local file on a remote page", kPage, "file:///etc/passwd", kLinkKindAHref,
         kDownloadKindSite, "", kLinkStatusNotSupported, 4, kLinkTypeUnknown, ""},
        {"local path on a remote page", kPage, "/etc/passwd", kLinkKindImgSrc, kDownloadKindSite,
         "http://h.test/etc/passwd", kLinkStatusWaiting, 1, kLinkTypeUnknown, ""},
        {"empty", kPage, "", kLinkKindAHref, kDownloadKindSite, nullptr, 0, 0, 0, ""},
        {"anchor name", kPage, "top", kLinkKindAName, kDownloadKindSite, nullptr, 0, 0, 0, ""},
        {"form in a site download", kPage, "/go", kLinkKindFormAction, kDownloadKindSite, nullptr,
         0, 0, 0, ""},
        {"form in a listing job", kPage, "/go", kLinkKindFormAction, kDownloadKindNone,
         "http://h.test/go", kLinkStatusParsed, 1, kLinkTypeForm, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CLinkItem* page = MakePage(c.page, c.downloadKind, 5);
        // Opens the site's filter to all protocols, so that mail, script and other foreign schemes
        // reach a node. Site downloads keep the filter they were made with, as the mail and
        // unknown-scheme rows with a null url expect.
        if (c.downloadKind == kDownloadKindNone)
            page->GetSiteItem()->GetFilter().SetProtocolMask(kLinkFilterAllBits);
        CLinkCollector collector(nullptr, page, m_project);
        // The tag text stays the same for image and form rows; the node's kind is taken from the
        // last argument, as the GetLinkKind check confirms.
        collector.ResolveLink(c.link, "<a>", 3, 7, c.kind);
        const std::vector<CLinkItem*> nodes = Results(collector);
        // The link must leave no node at all, and the other expected fields of such a row have no
        // meaning.
        if (c.url == nullptr) {
            EXPECT_TRUE(nodes.empty());
            continue;
        }
        ASSERT_EQ(nodes.size(), 1u);
        const CLinkItem* node = nodes[0];
        EXPECT_EQ(node->GetUrl(), c.url);
        // Names rather than numbers, so that a failure shows which status came out.
        EXPECT_EQ(GetLinkStatusName(node->GetStatus()), GetLinkStatusName(c.status));
        EXPECT_EQ(node->GetCategory(), c.category);
        EXPECT_EQ(node->GetType(), c.type);
        EXPECT_EQ(node->GetFragment(), c.fragment);
        EXPECT_EQ(node->GetLevel(), 1);
        EXPECT_EQ(node->GetReferrer(), c.page);
        EXPECT_EQ(node->GetLinkKind(), c.kind);
    }
}

// A page on the local disk, as a POSIX path: its file links are followed, "//host" links go to
// the web, and form actions resolve against the placeholder base.
TEST_F(LinkCollectorTest, LinksOnALocalPage) {
    const std::string folder = (m_folder / "saved").string();
    const std::string page = folder + "/page.html";
    // "//other.test" gets http here, as a local page has no scheme to lend; on the ftp page of the
    // test above the same form took ftp. The form has category 0, where one on a remote page has
    // 1.
    struct {
        const char* name;
        std::string link;
        int32_t kind;
        std::string address; // GetAddress: the URL, or the local path of a local node
        int32_t status;
        int32_t category;
    } const cases[] = {
        {"relative", "sub/a.html", kLinkKindAHref, folder + "/sub/a.html", kLinkStatusWaiting,
         kLinkCategorySameSite},
        {"file address", "file://" + folder + "/b.html", kLinkKindAHref, folder + "/b.html",
         kLinkStatusWaiting, kLinkCategorySameSite},
        {"another host", "//other.test/x.gif", kLinkKindImgSrc, "http://other.test/x.gif",
         kLinkStatusExternal, kLinkCategoryOtherSite},
        {"form", "go.cgi?q=1", kLinkKindFormAction, std::string(kLocalFormBase) + "go.cgi?q=1",
         kLinkStatusParsed, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CLinkItem* node = MakePage(page, kDownloadKindNone, 5);
        node->GetSiteItem()->GetFilter().SetProtocolMask(kLinkFilterAllBits);
        CLinkCollector collector(nullptr, node, m_project);
        collector.ResolveLink(c.link, "<a>", 0, 0, c.kind);
        const std::vector<CLinkItem*> nodes = Results(collector);
        ASSERT_EQ(nodes.size(), 1u);
        EXPECT_EQ(nodes[0]->GetAddress(), c.address);
        EXPECT_EQ(GetLinkStatusName(nodes[0]->GetStatus()), GetLinkStatusName(c.status));
        EXPECT_EQ(nodes[0]->GetCategory(), c.category);
    }
}

// A shortcut on the local disk whose base is a local folder keeps its links local and its own.
TEST_F(LinkCollectorTest, ALocalShortcutWithALocalBaseIsNoExternalPage) {
    const std::string folder = (m_folder / "saved").string();
    CLinkItem* page = MakePage(folder + "/s.url", kDownloadKindNone, 5);
    CLinkCollector collector(nullptr, page, m_project);
    // BASEURL takes the place of the page's own address before URL is resolved, so x.html lands in
    // the d folder and not beside s.url. Setting a base must not by itself mark the page external,
    // or the link would not wait.
    ReadInternetShortcut("[DEFAULT]\nBASEURL=" + folder + "/d/\n[InternetShortcut]\nURL=x.html\n",
                         collector, true);
    const std::vector<CLinkItem*> nodes = Results(collector);
    ASSERT_EQ(nodes.size(), 1u);
    EXPECT_EQ(nodes[0]->GetAddress(), folder + "/d/x.html");
    EXPECT_EQ(nodes[0]->GetCategory(), kLinkCategorySameSite);
    EXPECT_EQ(GetLinkStatusName(nodes[0]->GetStatus()), GetLinkStatusName(kLinkStatusWaiting));
}

TEST_F(LinkCollectorTest, DepthExternalPagesAndEmbeddedContent) {
    // Recursion is 3 and a link lies one level below its page: from level 1 it reaches 2 and
    // waits, from level 2 it reaches 3 and stops at the limit. Embedded content passes the limit
    // when getEmbedded is set; finishOnMaxRec lets the link wait too, but with kLinkItemInfoOnly
    // in place of kLinkItemFullDownload.
    struct {
        const char* name;
        int32_t pageLevel;
        int32_t pageCategory;
        int32_t kind;
        bool getEmbedded;
        bool finishOnMaxRec;
        int32_t status;
        int32_t category;
        // Zero in the last row: a link found on another site's page gets neither fetch bit, even
        // though its level 1 is within the depth.
        uint32_t flags;
    } const cases[] = {
        {"within depth", 1, 1, kLinkKindAHref, false, false, kLinkStatusWaiting, 1,
         kLinkItemFullDownload},
        {"at depth", 2, 1, kLinkKindAHref, false, false, kLinkStatusMaxRecursion, 1,
         kLinkItemFullDownload},
        {"image at depth", 2, 1, kLinkKindImgSrc, true, false, kLinkStatusWaiting, 1,
         kLinkItemFullDownload},
        {"image at depth, not embedded", 2, 1, kLinkKindImgSrc, false, false,
         kLinkStatusMaxRecursion, 1, kLinkItemFullDownload},
        {"finish at depth", 2, 1, kLinkKindAHref, false, true, kLinkStatusWaiting, 1,
         kLinkItemInfoOnly},
        {"on another site's page", 0, 2, kLinkKindAHref, false, false, kLinkStatusExternal, 3, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CLinkItem* page =
            MakePage("http://h.test/p.html", kDownloadKindSite, 3, c.pageLevel, c.pageCategory);
        page->GetSiteItem()->SetInt(kSiteGetEmbedded, c.getEmbedded ? 1 : 0);
        page->GetSiteItem()->SetInt(kSiteFinishOnMaxRec, c.finishOnMaxRec ? 1 : 0);
        CLinkCollector collector(nullptr, page, m_project);
        // The same address serves every row, so differences come from the page's level and
        // category, the kind and the two options.
        collector.ResolveLink("x.png", "", 0, 0, c.kind);
        const std::vector<CLinkItem*> nodes = Results(collector);
        ASSERT_EQ(nodes.size(), 1u);
        EXPECT_EQ(GetLinkStatusName(nodes[0]->GetStatus()), GetLinkStatusName(c.status));
        EXPECT_EQ(nodes[0]->GetCategory(), c.category);
        EXPECT_EQ(nodes[0]->GetLevel(), c.pageLevel + 1);
        // Other flag bits may be set on the node, so only the two fetch bits are compared.
        EXPECT_EQ(nodes[0]->GetFlags() & (kLinkItemFullDownload | kLinkItemInfoOnly), c.flags);
    }
}

// The links of an extracted page become nodes together, after the extraction: each keeps the
// base and the external state it was found under, and the order of the page.
TEST_F(LinkCollectorTest, ExtractedLinksKeepTheirOrderBaseAndState) {
    CLinkItem* page = MakePage("http://h.test/dir/p.html", kDownloadKindSite, 5);
    CTagNode document;
    CTagParser(ETagParseMode::kHtml)
        .ParseText(document, "<a href=\"a.html\">a</a><img src=\"b.png\">", nullptr);
    CLinkCollector collector(nullptr, page, m_project);
    // The same document is extracted twice. Here a.html resolves to /dir/a.html and waits; after
    // the base changes it resolves to /other/a.html and is external. The different base also keeps
    // the second pass from repeating the first one's addresses, which a collector merges.
    ExtractLinks(document, collector, 0, kAllLinkKinds, nullptr);
    collector.SetPageAddress("http://h.test/other/");
    // A link resolved directly takes its place behind those already extracted: c.html comes third,
    // on the new base, while a.html and b.png before it keep the old one.
    collector.ResolveLink("c.html", "", 0, 0, kLinkKindAHref);
    // Holds for links found from here on; the three before it stay on the same site and wait.
    collector.SetExternalPage(true);
    ExtractLinks(document, collector, 0, kAllLinkKinds, nullptr);
    const std::vector<CLinkItem*> nodes = Results(collector);
    struct {
        const char* url;
        int32_t status;
        int32_t category;
    } const expected[] = {
        {"http://h.test/dir/a.html", kLinkStatusWaiting, kLinkCategorySameSite},
        {"http://h.test/dir/b.png", kLinkStatusWaiting, kLinkCategorySameSite},
        {"http://h.test/other/c.html", kLinkStatusWaiting, kLinkCategorySameSite},
        {"http://h.test/other/a.html", kLinkStatusExternal, kLinkCategoryExternal},
        {"http://h.test/other/b.png", kLinkStatusExternal, kLinkCategoryExternal},
    };
    // Stops before the loop, which would read past the end of expected if more nodes came out.
    ASSERT_EQ(nodes.size(), std::size(expected));
    for (size_t i = 0; i < nodes.size(); ++i) {
        SCOPED_TRACE(expected[i].url);
        EXPECT_EQ(nodes[i]->GetUrl(), expected[i].url);
        EXPECT_EQ(GetLinkStatusName(nodes[i]->GetStatus()), GetLinkStatusName(expected[i].status));
        EXPECT_EQ(nodes[i]->GetCategory(), expected[i].category);
    }

    // More links than are made under one hold of the lock come out in the page's order.
    std::string many;
    // Each address is different, so none is merged and all 100 count. The anchors are never
    // closed, so they nest, yet the nodes still come in the order n0 to n99.
    for (int i = 0; i < 100; ++i)
        many += "<a href=\"n" + std::to_string(i) + ".html\">";
    CTagNode longPage;
    CTagParser(ETagParseMode::kHtml).ParseText(longPage, many, nullptr);
    // A fresh collector starts from the page's own address; the first one was moved to /other/ and
    // marked external.
    CLinkCollector longCollector(nullptr, page, m_project);
    ExtractLinks(longPage, longCollector, 0, kAllLinkKinds, nullptr);
    const std::vector<CLinkItem*> longNodes = Results(longCollector);
    ASSERT_EQ(longNodes.size(), 100u);
    for (size_t i = 0; i < longNodes.size(); ++i)
        EXPECT_EQ(longNodes[i]->GetUrl(), "http://h.test/dir/n" + std::to_string(i) + ".html");
}

// A page's repeats of one address become one node, as they are found: the same text, or other
// text that leads to the same address. A fragment of its own or another kind of link stays a
// link of its own.
TEST_F(LinkCollectorTest, RepeatsOfAnAddressOnAPageAreMerged) {
    CLinkItem* page = MakePage("http://h.test/dir/p.html", kDownloadKindSite, 5);
    std::string html;
    // With the tail below, the page has 1006 links. The 1000 here, "./same.html", "/dir/same.html"
    // and the last "same.html" all lead to /dir/same.html and make one node; the fragment, the
    // image and other.html make the remaining three.
    for (int i = 0; i < 1000; ++i)
        html += "<a href=\"same.html\">";
    html += "<a href=\"./same.html\"><a href=\"/dir/same.html\"><a href=\"same.html#part\">"
            "<img src=\"same.html\"><a href=\"other.html\"><a href=\"same.html\">";
    CTagNode document;
    CTagParser(ETagParseMode::kHtml).ParseText(document, html, nullptr);
    CLinkCollector collector(nullptr, page, m_project);
    ExtractLinks(document, collector, 0, kAllLinkKinds, nullptr);
    // URL, kind and fragment together tell links apart: the first three rows share a URL and
    // differ in one of the other two.
    struct {
        const char* url;
        int32_t kind;
        const char* fragment;
    } const expected[] = {
        {"http://h.test/dir/same.html", kLinkKindAHref, ""},
        {"http://h.test/dir/same.html", kLinkKindAHref, "#part"},
        {"http://h.test/dir/same.html", kLinkKindImgSrc, ""},
        {"http://h.test/dir/other.html", kLinkKindAHref, ""},
    };
    const std::vector<CLinkItem*> nodes = Results(collector);
    ASSERT_EQ(nodes.size(), std::size(expected));
    for (size_t i = 0; i < nodes.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(nodes[i]->GetUrl(), expected[i].url);
        EXPECT_EQ(nodes[i]->GetLinkKind(), expected[i].kind);
        EXPECT_EQ(nodes[i]->GetFragment(), expected[i].fragment);
    }
    // The first of the repeats is the one kept.
    EXPECT_EQ(nodes[0]->GetSourceColumn(), document.GetChild(0)->GetColumn());
}

// However many links a page, link file or listing of links holds, it adds at most
// kMaxPageLinks nodes.
TEST_F(LinkCollectorTest, APageAddsABoundedNumberOfLinks) {
    CLinkItem* page = MakePage("http://h.test/dir/p.html", kDownloadKindSite, 5);
    CLinkCollector collector(nullptr, page, m_project);
    // The names all differ, so merging cannot lower the count, and ten links more than the limit
    // are offered. Links past the limit are dropped and those found first stay, so the last node
    // is number kMaxPageLinks - 1.
    for (size_t i = 0; i < kMaxPageLinks + 10; ++i)
        collector.ResolveLink("n" + std::to_string(i) + ".html", "", 0, 0, kLinkKindNotTagged);
    const std::vector<CLinkItem*> nodes = Results(collector);
    ASSERT_EQ(nodes.size(), kMaxPageLinks);
    EXPECT_EQ(nodes.back()->GetUrl(),
              "http://h.test/dir/n" + std::to_string(kMaxPageLinks - 1) + ".html");
}

TEST_F(LinkCollectorTest, RefusedLinksAreDropped) {
    CLinkItem* page = MakePage("http://h.test/p.html", kDownloadKindSite, 5);
    // The filter has the bit of a kind at 1u << kind, where the mask of ExtractLinks has it one
    // place lower. Only the image kind is cleared here, so b.png is dropped while a.html passes.
    page->GetSiteItem()->GetFilter().SetKindMask(kLinkFilterAllBits & ~(1u << kLinkKindImgSrc));
    CLinkCollector collector(nullptr, page, m_project);
    collector.ResolveLink("a.html", "", 0, 0, kLinkKindAHref);
    collector.ResolveLink("b.png", "", 0, 0, kLinkKindImgSrc);
    const std::vector<CLinkItem*> nodes = Results(collector);
    ASSERT_EQ(nodes.size(), 1u);
    EXPECT_EQ(nodes[0]->GetUrl(), "http://h.test/a.html");
}

TEST_F(LinkCollectorTest, LinkFilesGiveTheirLinks) {
    struct {
        const char* name;
        // A plain function pointer: the readers with two parameters fit as they are, and
        // ReadInternetShortcut needs a lambda without captures to fill in its third argument.
        void (*read)(std::string_view, CLinkCollector&);
        // In a shortcut, URL counts only as the first key of its section, so the row with
        // IconIndex ahead of it gives nothing. In a help project a second '=' before start.htm is
        // skipped, an alias gives what follows its '=', and alias lines without a name or without
        // '=' give nothing, as does the section [OTHER]. Blanks around an address are cut.
        const char* text;
        std::vector<std::string> urls;
    } const cases[] = {
        {"shortcut",
         [](std::string_view text, CLinkCollector& c) { ReadInternetShortcut(text, c, false); },
         "[DEFAULT]\r\nBASEURL=http://base.test/d/\r\n[InternetShortcut]\r\nURL= x.html\r\n",
         {"http://base.test/d/x.html"}},
        {"shortcut with another key first",
         [](std::string_view text, CLinkCollector& c) { ReadInternetShortcut(text, c, false); },
         "[InternetShortcut]\nIconIndex=0\nURL=y.html\n",
         {}},
        {"help project",
         &ReadHelpProject,
         "[OPTIONS]\nDefault topic = = start.htm\nTitle=t\n[FILES]\n  a.htm\nb.htm\n"
         "[ALIAS]\nID=c.htm\n=nothing.htm\nnoequals\n[MAP]\n#include map.h\n[OTHER]\nz.htm\n",
         {"http://h.test/d/start.htm", "http://h.test/d/a.htm", "http://h.test/d/b.htm",
          "http://h.test/d/c.htm", "http://h.test/d/map.h"}},
        {"link list",
         &ReadLinkList,
         "# comment\none.html\n\n  http://h.test/two.html  \n",
         {"http://h.test/d/one.html", "http://h.test/two.html"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CLinkItem* page = MakePage("http://h.test/d/list.txt", kDownloadKindNone, 5);
        CLinkCollector collector(nullptr, page, m_project);
        c.read(c.text, collector);
        std::vector<std::string> urls;
        for (const CLinkItem* node : Results(collector))
            urls.push_back(node->GetUrl());
        EXPECT_EQ(urls, c.urls);
    }
}

TEST_F(LinkCollectorTest, PadFilesGiveTheirAddressesAsExternalLinks) {
    struct {
        const char* name;
        const char* xml;
        // What ReadPadLinks returns, and also whether the collector counts the page as external
        // afterwards. An empty version element is enough, as the second row shows; the feed has
        // none, and its link is not read.
        bool pad;
        std::vector<std::string> urls;
    } const cases[] = {
        {"pad",
         "<?xml version=\"1.0\"?>\n<XML_DIZ_INFO><MASTER_PAD_VERSION_INFO>"
         "</MASTER_PAD_VERSION_INFO><Company_Info><Company_WebSite_URL> http://c.test/ "
         "</Company_WebSite_URL></Company_Info><Web_Info><Download_URLs>"
         "<Primary_Download_URL>http://d.test/p.zip</Primary_Download_URL></Download_URLs>"
         "</Web_Info></XML_DIZ_INFO>",
         true,
         {"http://c.test/", "http://d.test/p.zip"}},
        {"empty version element",
         "<?xml version=\"1.0\"?><XML_DIZ_INFO><MASTER_PAD_VERSION_INFO/><Web_Info>"
         "<Download_URLs><Primary_Download_URL>x.zip</Primary_Download_URL></Download_URLs>"
         "</Web_Info></XML_DIZ_INFO>",
         true,
         {"http://h.test/d/x.zip"}},
        {"other xml", "<?xml version=\"1.0\"?><feed><link>http://x.test/</link></feed>", false, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CLinkItem* page = MakePage("http://h.test/d/pad.xml", kDownloadKindNone, 5);
        CLinkCollector collector(nullptr, page, m_project);
        CTagNode document;
        CTagParser(ETagParseMode::kXml).ParseText(document, c.xml, nullptr);
        EXPECT_EQ(ReadPadLinks(document, collector), c.pad);
        EXPECT_EQ(collector.IsExternalPage(), c.pad);
        std::vector<std::string> urls;
        for (const CLinkItem* node : Results(collector)) {
            urls.push_back(node->GetUrl());
            // x.zip is on the page's own host and is external all the same, because ReadPadLinks
            // marks the page as external and links take the state they are found under.
            EXPECT_EQ(node->GetCategory(), kLinkCategoryExternal);
        }
        EXPECT_EQ(urls, c.urls);
    }
}

// Names that a listing may give but that would name something outside the listed folder once
// resolved ('\' reads as '/'), or break a request line.
const std::string kEscapingNames[] = {
    ".", "..", "", "a/b", "\\..", "x\\..\\..\\..\\etc", "..\\", std::string("a\0b", 3),
};

TEST_F(LinkCollectorTest, ListingEntriesStayInTheirFolder) {
    CLinkItem* page = MakePage("ftp://h.test/pub/", kDownloadKindNone, 5);
    page->SetType(kLinkTypeFtpList);
    CLinkCollector collector(nullptr, page, m_project);
    const CDateTime time = CDateTime::NowLocal();
    // Each bad name is offered as a file and as a folder, and all must vanish without a node. The
    // last one needs its length of 3 given, since a string literal would otherwise end at the NUL.
    for (const std::string& bad : kEscapingNames) {
        collector.AddEntry(bad, "", 1, 1, time, kFtpEntryFile, "");
        collector.AddEntry(bad, "", 0, 1, time, kFtpEntryFolder, "");
    }
    collector.AddEntry("c\rd", "", 1, 1, time, kFtpEntryFile, "");
    collector.AddEntry("docs", "", 0, 1, time, kFtpEntryFolder, "");
    // The target /pub/docs does not become the address: the URL is built from the entry's own
    // name, and the type kLinkTypeFtpLink sets the node apart from a folder.
    collector.AddEntry("latest", "", 0, 1, time, kFtpEntryLink, "/pub/docs");
    collector.AddEntry("f.txt", "", 12, 1, time, kFtpEntryFile, "");
    // A name that reads as an address of a scheme is still a name in the folder.
    collector.AddEntry("mailto:a@h.test", "", 1, 1, time, kFtpEntryFile, "");
    collector.AddEntry("gopher:x", "", 1, 1, time, kFtpEntryFile, "");
    const std::vector<CLinkItem*> nodes = Results(collector);
    ASSERT_EQ(nodes.size(), 5u);
    EXPECT_EQ(nodes[3]->GetUrl(), "ftp://h.test/pub/mailto:a@h.test");
    EXPECT_EQ(nodes[4]->GetUrl(), "ftp://h.test/pub/gopher:x");
    EXPECT_EQ(nodes[0]->GetUrl(), "ftp://h.test/pub/docs");
    EXPECT_EQ(nodes[0]->GetType(), kLinkTypeFtpList);
    EXPECT_EQ(nodes[1]->GetUrl(), "ftp://h.test/pub/latest");
    EXPECT_EQ(nodes[1]->GetType(), kLinkTypeFtpLink);
    EXPECT_EQ(nodes[2]->GetStatus(), kLinkStatusInfoOnly);
    EXPECT_EQ(nodes[2]->GetSize(0), 12);
}

TEST_F(LinkCollectorTest, LocalFolderEntriesStayInTheirFolder) {
    const std::string folder = (m_folder / "listed").string();
    CLinkItem* page = MakePage(folder + "/", kDownloadKindNone, 5);
    page->SetType(kLinkTypeLocalFolder);
    CLinkCollector collector(nullptr, page, m_project);
    const CDateTime time = CDateTime::NowLocal();
    for (const std::string& bad : kEscapingNames)
        collector.AddFolderEntry(bad, 0, 0, time, kFolderEntryFolder, "");
    collector.AddFolderEntry("a.txt", 3, 0, time, kFolderEntryFile, "");
    collector.AddFolderEntry("mailto:a", 3, 0, time, kFolderEntryFile, "");
    const std::vector<CLinkItem*> nodes = Results(collector);
    ASSERT_EQ(nodes.size(), 2u);
    EXPECT_EQ(nodes[0]->GetLocalPath(), folder + "/a.txt");
    EXPECT_EQ(nodes[1]->GetLocalPath(), folder + "/mailto:a");
}

// What a shell node shows: name, address, path, type, status, category.
struct SShellNode {
    std::string name, uri, path;
    int32_t type, status, category;
    // Lets whole lists of nodes be compared at once, so that order and count are checked with the
    // contents.
    bool operator==(const SShellNode&) const = default;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// SShellNode; without it a failure would print raw bytes.
void PrintTo(const SShellNode& node, std::ostream* out) {
    *out << node.name << " | " << node.uri << " | " << node.path << " | " << node.type << " "
         << node.status << " " << node.category;
}

SShellNode Describe(const CLinkItem* node) {
    return {node->GetName(), node->GetUri(),    node->GetLocalPath(),
            node->GetType(), node->GetStatus(), node->GetCategory()};
}

TEST_F(LinkCollectorTest, ShellRootsAreTheDesktopAndTheFoldersOfMyComputer) {
    testing::CFakeShellNamespace fake;
    const std::string& home = fake.Home();
    CSiteItem* site = MakeSite(home, kDownloadKindNone);
    // The flag chooses only the status, kLinkStatusWaiting or kLinkStatusExternal; names, order
    // and category are the same in both rounds.
    for (const bool waiting : {false, true}) {
        SCOPED_TRACE(waiting);
        const int32_t status = waiting ? kLinkStatusWaiting : kLinkStatusExternal;
        const auto root = [status](const std::string& name, const std::string& uri) {
            return SShellNode{
                name, uri, name, kLinkTypeVirtualFolder, status, kLinkCategoryOtherSite};
        };
        const std::vector<SShellNode> expected = {
            root("Desktop", "Desktop"),
            root("/", "/"),
            root(home, home),
            root("/mnt/data", "/mnt/data"),
            root("/mnt/with blank", "/mnt/with blank"),
        };
        // The folders that the shell ids lead to, in the order of expected. Only the desktop
        // differs from its displayed path: the node says "Desktop", while its id gives the real
        // folder.
        const std::vector<std::string> lists = {fake.Desktop(), "/", home, "/mnt/data",
                                                "/mnt/with blank"};
        CDataItemArray roots;
        CLinkCollector::AddShellRoots(site, m_project, waiting, roots);
        std::vector<SShellNode> got;
        for (size_t i = 0; i < roots.size(); ++i) {
            auto* node = static_cast<CLinkItem*>(roots[i]);
            m_held.push_back(node);
            got.push_back(Describe(node));
            ASSERT_NE(node->GetShellItemId(), nullptr);
            std::string path;
            EXPECT_TRUE(CItemIdList(*node->GetShellItemId()).GetItemPath(path));
            // An extra root is compared with an empty string, so that lists is not read past its
            // end; the comparison of got with expected then reports the extra one.
            EXPECT_EQ(path, i < lists.size() ? lists[i] : "") << i;
        }
        EXPECT_EQ(got, expected);
    }
}

// A start named "Desktop" is a virtual folder: the walk lists the desktop through the shell,
// the special folders first, each item one level down.
TEST_F(LinkCollectorTest, AVirtualFolderIsWalkedThroughTheShell) {
    testing::CFakeShellNamespace fake;
    CSiteItem* site = MakeSite("Desktop", kDownloadKindNone);
    // The desktop at level 0 is still listed, but its items at level 1 have reached the limit. The
    // folders among them therefore end as kLinkStatusMaxRecursion and are not walked.
    site->SetInt(kSiteRecursion, 1);
    ASSERT_EQ(Walk(site), kWalkDone);
    CLinkItem* desktop = StartItem();
    ASSERT_NE(desktop, nullptr);
    EXPECT_EQ(desktop->GetType(), kLinkTypeVirtualFolder);
    EXPECT_EQ(desktop->GetStatus(), kLinkStatusParsed);
    constexpr int32_t kSame = kLinkCategorySameSite;
    // My Computer and Network Places have no folder path to show, so theirs is the shell name in
    // angle brackets under Desktop; My Documents has one and is typed as a local folder.
    const std::vector<SShellNode> expected = {
        {"My Computer", "My Computer", "Desktop/<My Computer>", kLinkTypeVirtualFolder,
         kLinkStatusMaxRecursion, kSame},
        {"My Documents", "My Documents", fake.Documents(), kLinkTypeLocalFolder,
         kLinkStatusMaxRecursion, kSame},
        {"Network Places", "Network Places", "Desktop/<Network Places>", kLinkTypeVirtualFolder,
         kLinkStatusMaxRecursion, kSame},
        // A local file is there already: the index finds it Downloaded.
        {"file.txt", fake.Desktop() + "/file.txt", fake.Desktop() + "/file.txt", kLinkTypeText,
         kLinkStatusDownloaded, kSame},
        {"folder", fake.Desktop() + "/folder", fake.Desktop() + "/folder", kLinkTypeLocalFolder,
         kLinkStatusMaxRecursion, kSame},
    };
    std::vector<SShellNode> got;
    for (int32_t i = 0; i < desktop->GetChildCount(); ++i)
        got.push_back(Describe(static_cast<CLinkItem*>(desktop->GetChild(i, false))));
    EXPECT_EQ(got, expected);
}

} // namespace
} // namespace tollaven
