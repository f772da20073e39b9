/*
 * Checks which link nodes a view filter lets through. Each test builds nodes with known type,
 * status, category and kind, changes one filter setting at a time and asks Accept again, so a
 * changed answer can be put down to that setting. The tests fix how the rules rank: hiding
 * duplicates beats a group's mode, a group's mode beats the bit masks, and shown broken parents
 * are excused from the status mask alone.
 */
#include <gtest/gtest.h>

#include "core/url/link_type.h"
#include "links/site/link_filter.h"
#include "links/tree/link_item.h"
#include "links/tree/link_view_filter.h"
#include "tests/links/support/link_test_support.h"

namespace tollaven {
namespace {

using testing::CNodes;
using testing::CSiteHolder;
using testing::CTestProject;

class LinkViewFilter : public ::testing::Test {
protected:
    // Makes a node whose protocol, category and kind are fixed, so a test knows which bit of each
    // mask applies to it. The caller chooses type and status.
    CLinkItem* Node(int32_t type, int32_t status = kLinkStatusDownloaded) {
        CLinkItem* item = m_nodes.Remote(m_site.Get(), nullptr, "http://h/x", status);
        item->SetType(type);
        item->SetLinkKind(kLinkKindAHref);
        item->SetCategory(kLinkCategorySameSite);
        return item;
    }

    CSiteHolder m_site;
    CNodes m_nodes;
    CLinkViewFilter m_filter;
};

// A group's mode shows or hides all its types whatever the masks say; mode 0 leaves the
// decision to them.
TEST_F(LinkViewFilter, GroupModesDecideBeforeTheMasks) {
    struct {
        int32_t type;
        ELinkViewGroup group;
    } const cases[] = {
        {kLinkTypeUnknown, kLinkViewGroupUnknown},
        {kLinkTypeFtpList, kLinkViewGroupFolder},
        {kLinkTypeLocalFolder, kLinkViewGroupFolder},
        {kLinkTypeHttpRedirect, kLinkViewGroupFolder},
        {kLinkTypeVirtualFolder, kLinkViewGroupFolder},
        {kLinkTypeHtml, kLinkViewGroupPage},
        {kLinkTypeUrlList, kLinkViewGroupPage},
        {kLinkTypeForm, kLinkViewGroupPage},
        {kLinkTypeGenericUrl, kLinkViewGroupPage},
        {kLinkTypeText, kLinkViewGroupOther},
        {kLinkTypeImage, kLinkViewGroupOther},
        {kLinkTypeFtpLink, kLinkViewGroupOther},
        {kLinkTypeVirtualObject, kLinkViewGroupOther},
    };
    for (const auto& c : cases) {
        CLinkItem* item = Node(c.type);
        // A new filter for each type keeps the modes and masks of the previous case from deciding
        // this one.
        CLinkViewFilter filter;
        EXPECT_TRUE(filter.Accept(*item)) << c.type;
        // With no status bit set, the masks refuse every status, so from here on only a group mode
        // can show the node.
        filter.SetMask(kLinkViewMaskStatus, 0);
        EXPECT_FALSE(filter.Accept(*item)) << c.type;
        // Every other group shown changes nothing for this type.
        for (int g = 0; g < kLinkViewGroupCount; ++g) {
            if (g != c.group)
                filter.SetGroupMode(static_cast<ELinkViewGroup>(g), kLinkViewShow);
        }
        EXPECT_FALSE(filter.Accept(*item)) << c.type;
        filter.SetGroupMode(c.group, kLinkViewShow);
        EXPECT_TRUE(filter.Accept(*item)) << c.type;
        // With all status bits back, the masks would accept the node again; the refusal below can
        // come only from the group's hide mode.
        filter.SetMask(kLinkViewMaskStatus, kLinkFilterAllBits);
        filter.SetGroupMode(c.group, kLinkViewHide);
        EXPECT_FALSE(filter.Accept(*item)) << c.type;
    }
}

TEST_F(LinkViewFilter, EachMaskHidesTheValuesWhoseBitIsClear) {
    CLinkItem* item = Node(kLinkTypeImage, kLinkStatusBroken);
    struct {
        ELinkViewMask mask;
        int32_t value;
    } const cases[] = {
        {kLinkViewMaskStatus, kLinkStatusBroken},   {kLinkViewMaskType, kLinkTypeImage},
        {kLinkViewMaskProtocol, kLinkProtocolHttp}, {kLinkViewMaskCategory, kLinkCategorySameSite},
        {kLinkViewMaskKind, kLinkKindAHref},
    };
    for (const auto& c : cases) {
        CLinkViewFilter filter;
        // Bit n of a mask stands for value n. First every bit but the node's own is set, then only
        // that one, so the test fails if the filter reads another bit or compares the wrong
        // property.
        filter.SetMask(c.mask, ~(1u << c.value));
        EXPECT_FALSE(filter.Accept(*item)) << c.mask;
        filter.SetMask(c.mask, 1u << c.value);
        EXPECT_TRUE(filter.Accept(*item)) << c.mask;
    }
}

// A Stopped node with Broken children passes a status mask without Stopped while broken
// parents are shown; the other masks still apply.
TEST_F(LinkViewFilter, BrokenParentsPassTheStatusTest) {
    CLinkItem* parent = Node(kLinkTypeHtml, kLinkStatusStopped);
    // Raises the node's count of Broken children directly; no child nodes are needed. The matching
    // -2 further down brings it back to 0.
    parent->AdjustBrokenChildren(2);
    m_filter.SetMask(kLinkViewMaskStatus, ~(1u << kLinkStatusStopped));
    EXPECT_TRUE(m_filter.Accept(*parent));
    // The status exception does not reach the type mask, so clearing the Html bit hides the node
    // although it is still a broken parent.
    m_filter.SetMask(kLinkViewMaskType, ~(1u << kLinkTypeHtml));
    EXPECT_FALSE(m_filter.Accept(*parent));
    m_filter.SetMask(kLinkViewMaskType, kLinkFilterAllBits);
    // The type mask is open again, so the switch alone makes the difference: without it the
    // cleared Stopped bit counts.
    m_filter.SetShowBrokenParents(false);
    EXPECT_FALSE(m_filter.Accept(*parent));
    parent->AdjustBrokenChildren(-2);
    // The switch is on again but no Broken children are left, so the node is judged by its own
    // status.
    m_filter.SetShowBrokenParents(true);
    EXPECT_FALSE(m_filter.Accept(*parent));
}

TEST_F(LinkViewFilter, HiddenDuplicatesStayHiddenWhateverTheirGroupMode) {
    // Declared first so that it is destroyed last: the project goes, then the site that uses the
    // folder's path, then the folder.
    testing::CTempFolder folder{"view-filter"};
    CSiteHolder site(kDownloadKindSite, folder.Path());
    CTestProject project;
    CLinkItem* first = m_nodes.Remote(site.Get(), &project, "http://h/a.html");
    CLinkItem* second = m_nodes.Remote(site.Get(), &project, "http://h/a.html");
    // The order of registration sets the occurrence: the first node of the address becomes 1, the
    // second 2, and only the latter counts as a duplicate.
    first->RegisterInIndex(project.m_index);
    second->RegisterInIndex(project.m_index);
    ASSERT_EQ(second->GetOccurrence(), 2);
    m_filter.SetGroupMode(kLinkViewGroupUnknown, kLinkViewShow);
    // Shows that the group mode accepts the duplicate while the switch is off, so the refusal
    // below is the switch overruling the mode.
    EXPECT_TRUE(m_filter.Accept(*second));
    m_filter.SetHideDuplicates(true);
    EXPECT_FALSE(m_filter.Accept(*second));
    EXPECT_TRUE(m_filter.Accept(*first));
}

} // namespace
} // namespace tollaven
