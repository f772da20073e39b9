/*
 * Checks the link filter against small tables of nodes and settings. Each table row writes the
 * settings it depends on into the fixture's filter, builds one node with the wanted address and
 * fields, and compares the verdict with the expected one. The first three tests ask both a single
 * check and the combined Accept, so a row also shows that the remaining checks let the node
 * through. The restart test leaves the fixture's filter alone and sets the masks as texts of the
 * site item, which the nodes' own restart methods go by.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/url/link_type.h"
#include "core/url/url_scheme.h"
#include "links/site/link_filter.h"
#include "links/site/site_item.h"
#include "links/tree/link_item.h"
#include "tests/links/support/link_test_support.h"

namespace tollaven {
namespace {

using testing::CNodes;
using testing::CSiteHolder;
using testing::DescribeFilter;

// Nodes of one site item, made field by field.
class LinkFilter : public ::testing::Test {
protected:
    // The node is created with new and handed straight to m_nodes, so callers use the returned
    // pointer and never delete it. The default category is Other Site because a Same Site node
    // skips the protocol test.
    CLinkItem* Node(std::string_view address, int32_t category = kLinkCategoryOtherSite,
                    int32_t kind = kLinkKindAHref, int32_t type = kLinkTypeHtml) {
        CLinkItem* item = m_nodes.Keep(new CLinkItem(m_site.Get(), false));
        // For an empty text SetUrl is not called at all, which gives the rows with "" a node that
        // never had an address.
        if (!address.empty())
            item->SetUrl(address);
        // Category, kind and type are written after the address, so the values of the row are the
        // last ones set.
        item->SetCategory(category);
        item->SetLinkKind(kind);
        item->SetType(type);
        return item;
    }

    // Members are destroyed in reverse order, so m_nodes goes before the site item its nodes were
    // constructed with. Keep m_site declared first.
    CSiteHolder m_site;
    CNodes m_nodes;
    // GoogleTest builds a new fixture for each test, so every test starts from a default filter;
    // within a test, settings carry over from row to row.
    CLinkFilter m_filter;
};

// The mask has one bit per scheme id, and the default has only bit 1, which lets http through. An
// https node of another site is therefore refused, while the same address as Same Site passes. The
// None and Unsupported categories earn no such exemption.
TEST_F(LinkFilter, ProtocolTestPassesSameSiteAndAddresslessNodes) {
    const uint32_t ftpToo = kLinkFilterDefaultSchemes | (1u << kSchemeFtp);
    struct {
        uint32_t mask;
        const char* address;
        int32_t category;
        bool accepted;
    } const cases[] = {
        {kLinkFilterDefaultSchemes, "http://h/", kLinkCategoryOtherSite, true},
        {kLinkFilterDefaultSchemes, "https://h/", kLinkCategoryOtherSite, false},
        {kLinkFilterDefaultSchemes, "https://h/", kLinkCategorySameSite, true},
        {kLinkFilterDefaultSchemes, "ftp://h/", kLinkCategoryNone, false},
        {ftpToo, "ftp://h/", kLinkCategoryOtherSite, true},
        {ftpToo, "mailto:a@h", kLinkCategoryUnsupported, false},
        {1u << kSchemeMailto, "mailto:a@h", kLinkCategoryUnsupported, true},
        // A scheme outside the table is id 0.
        {kLinkFilterDefaultSchemes, "gopher://h/", kLinkCategoryOtherSite, false},
        {1u, "gopher://h/", kLinkCategoryOtherSite, true},
        // A local node has no URL, and a node without URL has no scheme to refuse.
        {0, "/tmp/page.html", kLinkCategoryOtherSite, true},
        {0, "", kLinkCategoryExternal, true},
    };
    for (const auto& c : cases) {
        m_filter.SetProtocolMask(c.mask);
        CLinkItem* item = Node(c.address, c.category);
        EXPECT_EQ(m_filter.AcceptProtocol(*item), c.accepted) << c.address << " " << c.category;
        // Kind and type masks still have all bits set and both mask lists are off, so the scheme
        // alone decides Accept.
        EXPECT_EQ(m_filter.Accept(*item), c.accepted) << c.address << " " << c.category;
    }
}

// A value n passes when bit n of its mask is set: ~1u clears bit 0 and so refuses only the kind
// numbered 0. The image rows pair a one-bit kind mask with an empty type mask to show that each
// check reads its own mask.
TEST_F(LinkFilter, KindAndTypeTestsUseOneBitPerValue) {
    struct {
        uint32_t kindMask, typeMask;
        int32_t kind, type;
        bool kindAccepted, typeAccepted;
    } const cases[] = {
        // Bit 0 of the kinds is the link without markup.
        {~1u, kLinkFilterAllBits, kLinkKindNotTagged, kLinkTypeHtml, false, true},
        {~1u, kLinkFilterAllBits, kLinkKindAHref, kLinkTypeHtml, true, true},
        {~1u, kLinkFilterAllBits, kLinkKindMetaEmail, kLinkTypeHtml, true, true},
        {1u << kLinkKindImgSrc, 0, kLinkKindImgSrc, kLinkTypeImage, true, false},
        {1u << kLinkKindImgSrc, 0, kLinkKindAHref, kLinkTypeImage, false, false},
        {kLinkFilterAllBits, kLinkFilterJobTypes, kLinkKindAHref, kLinkTypeForm, true, false},
        {kLinkFilterAllBits, kLinkFilterJobTypes, kLinkKindAHref, kLinkTypeMailto, true, false},
        {kLinkFilterAllBits, kLinkFilterJobTypes, kLinkKindAHref, kLinkTypeScript, true, false},
        {kLinkFilterAllBits, kLinkFilterJobTypes, kLinkKindAHref, kLinkTypeUnknown, true, true},
        {kLinkFilterAllBits, kLinkFilterJobTypes, kLinkKindAHref, kLinkTypeAnchor, true, true},
    };
    for (const auto& c : cases) {
        m_filter.SetKindMask(c.kindMask);
        m_filter.SetTypeMask(c.typeMask);
        CLinkItem* item = Node("http://h/x", kLinkCategoryOtherSite, c.kind, c.type);
        EXPECT_EQ(m_filter.AcceptLinkKind(*item), c.kindAccepted) << c.kind;
        EXPECT_EQ(m_filter.AcceptType(*item), c.typeAccepted) << c.type;
        // The http address passes the default scheme mask, so Accept comes down to both checks
        // agreeing: kind true and type false gives false.
        EXPECT_EQ(m_filter.Accept(*item), c.kindAccepted && c.typeAccepted);
    }
}

TEST_F(LinkFilter, AddressTestAppliesTheEnabledMaskLists) {
    struct {
        const char *include, *exclude;
        bool includeOn, excludeOn, caseSensitive;
        const char* address;
        bool accepted;
    } const cases[] = {
        {"", "", false, false, false, "http://h/logo.gif", true},
        {"*.htm;*.html", "", true, false, false, "http://h/index.html", true},
        {"*.htm;*.html", "", true, false, false, "http://h/logo.gif", false},
        {"*.htm;*.html", "", false, false, false, "http://h/logo.gif", true},
        {"*.HTML", "", true, false, false, "http://h/index.html", true},
        {"*.HTML", "", true, false, true, "http://h/index.html", false},
        {"", "*.gif", false, true, false, "http://h/logo.gif", false},
        {"", "*.gif", false, false, false, "http://h/logo.gif", true},
        {"*", "*/private/*", true, true, false, "http://h/private/a.html", false},
        // A local node is tested by its path.
        {"/tmp/*", "", true, false, false, "/tmp/page.html", true},
        {"/srv/*", "", true, false, false, "/tmp/page.html", false},
        // An empty address passes whatever the masks say.
        {"*.html", "*", true, true, true, "", true},
    };
    for (const auto& c : cases) {
        // All five settings are written for every row. Without this the fourth row would inherit
        // the enabled include list of the third and refuse logo.gif.
        m_filter.SetIncludeMaskText(c.include);
        m_filter.SetExcludeMaskText(c.exclude);
        m_filter.SetIncludeEnabled(c.includeOn);
        m_filter.SetExcludeEnabled(c.excludeOn);
        m_filter.SetCaseSensitive(c.caseSensitive);
        // Same Site keeps the protocol test out of the result, so Accept depends on the masks.
        CLinkItem* item = Node(c.address, kLinkCategorySameSite);
        EXPECT_EQ(m_filter.AcceptAddress(*item), c.accepted) << c.include << " " << c.address;
        EXPECT_EQ(m_filter.Accept(*item), c.accepted) << c.include << " " << c.address;
    }
}

TEST_F(LinkFilter, MaskTextsAreJoinedWithoutATrailingSeparator) {
    // The text splits at semicolons into four pieces. Outer blanks are trimmed, the empty piece is
    // dropped, "*.*" becomes "*", and the blank inside "a b" stays, which leaves three masks.
    m_filter.SetIncludeMaskText(" *.html ; *.*;;a b ");
    EXPECT_EQ(m_filter.GetIncludeMasks(), (std::vector<std::string>{"*.html", "*", "a b"}));
    EXPECT_EQ(m_filter.GetIncludeMaskText(), "*.html;*;a b");
    m_filter.SetExcludeMaskText("x;y;");
    EXPECT_EQ(m_filter.GetExcludeMaskText(), "x;y");
    // Feeding the joined text back must give the same list, so reading and setting it again
    // changes nothing.
    m_filter.SetExcludeMaskText(m_filter.GetExcludeMaskText());
    EXPECT_EQ(m_filter.GetExcludeMasks(), (std::vector<std::string>{"x", "y"}));
}

TEST_F(LinkFilter, ResetKeepsTheMaskListsAndClearEmptiesThem) {
    // Taken before any setter runs, so that Clear is later compared with a newly built filter.
    const std::string defaults = DescribeFilter(m_filter);
    EXPECT_EQ(defaults, "kinds FFFFFFFF types FFFFFFFF schemes 2 case 0 external 0 empty 0 "
                        "include 0 \"\" exclude 0 \"\"");
    m_filter.SetIncludeMaskText("*.html");
    m_filter.SetIncludeEnabled(true);
    // These values all differ from the defaults, so a setting that Reset failed to restore would
    // show in the description. The include list keeps both its text and its enabled flag.
    m_filter.SetKindMask(0);
    m_filter.SetTypeMask(0);
    m_filter.SetProtocolMask(0);
    m_filter.SetCaseSensitive(true);
    m_filter.SetFollowExternal(true);
    m_filter.SetIgnoreEmpty(true);
    m_filter.Reset();
    EXPECT_EQ(DescribeFilter(m_filter), "kinds FFFFFFFF types FFFFFFFF schemes 2 case 0 external "
                                        "0 empty 0 include 1 \"*.html\" exclude 0 \"\"");
    m_filter.Clear();
    EXPECT_EQ(DescribeFilter(m_filter), defaults);
}

// A restarted walk takes up Stopped nodes, and Max recursion or Is External nodes by which
// restart it is, but never a node of an external page or one its walk filter refuses.
TEST_F(LinkFilter, RestartTakesEndedNodesTheWalkFilterAccepts) {
    // The two flags are the expected answers of the two restarts. Stopped suits both, Max
    // Recursion only the first and External only the second; Broken, Waiting and Filtered suit
    // neither.
    struct {
        const char* address;
        int32_t category, status;
        bool stopped, external;
    } const cases[] = {
        {"http://h/a", kLinkCategorySameSite, kLinkStatusStopped, true, true},
        {"http://h/a", kLinkCategorySameSite, kLinkStatusMaxRecursion, true, false},
        {"http://o/a", kLinkCategoryOtherSite, kLinkStatusExternal, false, true},
        {"https://o/a", kLinkCategoryOtherSite, kLinkStatusExternal, false, false},
        {"https://o/a", kLinkCategoryOtherSite, kLinkStatusStopped, false, false},
        {"http://h/a", kLinkCategoryExternal, kLinkStatusStopped, false, false},
        {"http://h/a", kLinkCategorySameSite, kLinkStatusBroken, false, false},
        {"http://h/a", kLinkCategorySameSite, kLinkStatusWaiting, false, false},
        {"http://h/a", kLinkCategorySameSite, kLinkStatusFiltered, false, false},
        {"http://h/a.gif", kLinkCategorySameSite, kLinkStatusStopped, false, false},
    };
    // With this exclusion the last row is refused although its status is Stopped. The https rows
    // of the other site are refused by their scheme instead.
    m_site->SetText(kSiteFilterExclude, "*.gif");
    m_site->SetText(kSiteFilterExcludeEnable, "1");
    for (const auto& c : cases) {
        CLinkItem* item = Node(c.address, c.category);
        item->SetStatus(c.status);
        EXPECT_EQ(item->AcceptOnRestartStopped(), c.stopped) << c.address << " " << c.status;
        EXPECT_EQ(item->AcceptOnRestartExternal(), c.external) << c.address << " " << c.status;
    }
    CLinkItem* orphan = m_nodes.Keep(new CLinkItem(nullptr, false));
    // Stopped is a status this restart takes, so the refusal below cannot be put down to the
    // status.
    orphan->SetStatus(kLinkStatusStopped);
    EXPECT_FALSE(orphan->AcceptOnRestartStopped()) << "no site item, no filter to accept it";
}

} // namespace
} // namespace tollaven
