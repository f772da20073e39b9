/*
 * Checks the comparison of link nodes by column and the sort built on it. One test takes random
 * nodes and proves for each column tried that the comparison is a strict total order, then that
 * the sort agrees with it in both directions. The second compares neighbours in sorted lists with
 * the columns' own values, and the third spells out exact results for folders, duplicates and
 * places in the walk. The random nodes come from a shared helper with fixed seeds, so a failure
 * can be repeated.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <random>
#include <string>
#include <vector>

#include "links/tree/link_item.h"
#include "links/tree/link_item_texts.h"
#include "links/tree/link_sort.h"
#include "tests/links/support/link_test_support.h"

namespace tollaven {
namespace {

using testing::CNodes;
using testing::CSiteHolder;
using testing::CTestProject;

constexpr int kColumnsToTry = kLinkColumnResult + 2; // and one the views do not have

// The comparison promises only a sign, so 5 and 1 both become 1 and results for swapped arguments
// can be tested as exact opposites.
int Sign(int value) {
    return (value > 0) - (value < 0);
}

class LinkSort : public ::testing::Test {
protected:
    // The site is built from this folder's path, so the folder has to be declared before it.
    testing::CTempFolder m_folder{"link-sort"};
    CSiteHolder m_site{kDownloadKindSite, m_folder.Path()};
    CTestProject m_project;
    CNodes m_nodes;
};

// Random nodes drawn from few values, so that every column has ties, folders, duplicates and
// dates that are not valid.
std::vector<CLinkItem*> MakeRandomNodes(CNodes& nodes, CSiteItem* site, CTestProject& project,
                                        std::mt19937& random, size_t count) {
    // Gives 0 to n - 1. The generator's output is fixed by the standard while that of the
    // library's distributions is not, so a seed gives the same nodes everywhere.
    auto pick = [&random](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
    const char* const names[] = {"a", "B", "a b", "", "b"};
    const int32_t types[] = {kLinkTypeHtml, kLinkTypeFile, kLinkTypeFtpList, kLinkTypeLocalFolder,
                             kLinkTypeImage};
    const int32_t statuses[] = {kLinkStatusWaiting, kLinkStatusDownloaded, kLinkStatusBroken,
                                kLinkStatusParsed};
    std::vector<CLinkItem*> out;
    // The parents only give nodes a place in the walk; they are not registered and not part of the
    // result.
    CLinkItem* parents[2] = {nodes.Remote(site, nullptr, "http://h/p1"),
                             nodes.Remote(site, nullptr, "http://h/p2")};
    // With 24 nodes there are only 13 possible addresses, so some nodes must share one and become
    // duplicates.
    for (size_t i = 0; i < count; ++i) {
        CLinkItem* item =
            nodes.Remote(site, &project, "http://h/" + std::to_string(pick(count / 2 + 1)));
        item->RegisterInIndex(project.m_index);
        item->SetName(names[pick(5)]);
        item->SetReferrer(names[pick(5)]);
        item->SetNote(names[pick(5)]);
        item->SetType(types[pick(5)]);
        item->SetStatus(statuses[pick(4)]);
        item->SetLinkKind(pick(4));
        item->SetSize(pick(4) - 1, 0);
        // Days before 1899-12-30 are negative; an invalid date has no value at all.
        const double days[] = {-700000.25, -1.5, 0.0, 40000.0, 40001.5};
        // About one node in six gets no date here, which supplies the dates that are not valid.
        if (pick(6) != 0)
            item->SetDate(CDateTime(days[pick(5)]));
        // About one node in four stays without a parent and so is not reached by the numbering
        // below, which leaves ties in the order column.
        if (pick(4) != 0) {
            CBaseDataItem* child = item;
            parents[pick(2)]->AddChildren(&child, 1);
        }
        out.push_back(item);
    }
    // Numbering waits until all nodes are attached, and the same counter is handed to both parents
    // instead of restarting at 0 for the second.
    int32_t counter = 0;
    parents[0]->NumberDescendants(counter);
    parents[1]->NumberDescendants(counter);
    return out;
}

// For every column: irreflexive, asymmetric and transitive, with no two nodes alike, so any sort
// gives one answer; and SortLinkItems orders by it both ways.
TEST_F(LinkSort, EveryColumnIsAStrictTotalOrderThatTheSortFollows) {
    std::mt19937 random(20261212);
    // The index is kept between rounds, so from the second round on a duplicate's primary may be a
    // node of an earlier round that is not among those compared.
    for (int round = 0; round < 4; ++round) {
        const std::vector<CLinkItem*> nodes =
            MakeRandomNodes(m_nodes, m_site.Get(), m_project, random, 24);
        const size_t n = nodes.size();
        // Starts at -1, so column numbers below the first and past the last must give a total
        // order too.
        for (int column = -1; column < kColumnsToTry; ++column) {
            // The signs are stored once, 576 for 24 nodes, so that the three nested loops below
            // need no further comparisons.
            std::vector<std::vector<int>> order(n, std::vector<int>(n));
            for (size_t i = 0; i < n; ++i)
                for (size_t j = 0; j < n; ++j)
                    order[i][j] = Sign(CompareLinkItems(*nodes[i], *nodes[j], column));
            for (size_t i = 0; i < n; ++i) {
                ASSERT_EQ(order[i][i], 0) << "column " << column;
                for (size_t j = 0; j < n; ++j) {
                    ASSERT_EQ(order[i][j], -order[j][i]) << "column " << column;
                    ASSERT_TRUE(i == j || order[i][j] != 0) << "column " << column;
                    for (size_t k = 0; k < n; ++k) {
                        // Only chains are tested: when i comes before j and j before k, i must
                        // come before k.
                        const bool chain = order[i][j] < 0 && order[j][k] < 0;
                        ASSERT_TRUE(!chain || order[i][k] < 0) << "column " << column;
                    }
                }
            }
            // Directions 0 and 1 both mean ascending, -1 descending.
            for (int direction : {0, 1, -1}) {
                std::vector<CLinkItem*> sorted = nodes;
                SortLinkItems(sorted, column, direction);
                // Well-ordered neighbours alone would not show that a node was lost and another
                // put in its place.
                ASSERT_TRUE(std::is_permutation(sorted.begin(), sorted.end(), nodes.begin()));
                // Neighbours are enough, since the order was just shown to be transitive.
                for (size_t i = 1; i < n; ++i) {
                    const int c = CompareLinkItems(*sorted[i - 1], *sorted[i], column);
                    ASSERT_EQ(Sign(c), direction >= 0 ? -1 : 1)
                        << "column " << column << ", direction " << direction;
                }
            }
        }
    }
}

bool IsFolder(const CLinkItem& item) {
    return item.GetType() == kLinkTypeFtpList || item.GetType() == kLinkTypeLocalFolder;
}

// The order is that of the column's values: numbers by value (dates that are not valid last),
// texts by their bytes, link kinds ignoring case.
TEST_F(LinkSort, AscendingOrderFollowsTheColumnsValues) {
    std::mt19937 random(7);
    const std::vector<CLinkItem*> nodes =
        MakeRandomNodes(m_nodes, m_site.Get(), m_project, random, 60);
    // The cast to unsigned char matters: std::tolower is undefined for negative values, which
    // bytes above 127 can be.
    auto lower = [](std::string text) {
        for (char& c : text)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return text;
    };
    // Each function accepts equal values, because this test is about the column's value and not
    // about how ties are broken.
    struct {
        int column;
        bool (*ordered)(const CLinkItem& a, const CLinkItem& b);
    } const cases[] = {
        {kLinkColumnName,
         [](const CLinkItem& a, const CLinkItem& b) {
             return a.GetDisplayText() <= b.GetDisplayText();
         }},
        {kLinkColumnSize,
         [](const CLinkItem& a, const CLinkItem& b) { return a.GetSize(0) <= b.GetSize(0); }},
        {kLinkColumnDate,
         [](const CLinkItem& a, const CLinkItem& b) {
             // Two dates that are not valid may stand in either order, a valid one may precede one
             // that is not, and two valid ones compare by days, so -1.5 comes before 0.
             const CDateTime x = a.GetDate(), y = b.GetDate();
             return !x.IsValid() ? !y.IsValid() : !y.IsValid() || x.GetDays() <= y.GetDays();
         }},
        {kLinkColumnType,
         [](const CLinkItem& a, const CLinkItem& b) { return a.GetType() <= b.GetType(); }},
        {kLinkColumnOrder,
         [](const CLinkItem& a, const CLinkItem& b) {
             return a.GetOrderNumber() <= b.GetOrderNumber();
         }},
    };
    for (const auto& c : cases) {
        std::vector<CLinkItem*> sorted = nodes;
        SortLinkItems(sorted, c.column, 0);
        for (size_t i = 1; i < sorted.size(); ++i) {
            const CLinkItem& a = *sorted[i - 1];
            const CLinkItem& b = *sorted[i];
            // Folders form a group of their own at the front, so where the groups meet only the
            // group is checked: a folder of size 2 may precede a file of size 0. The order column
            // has no such groups.
            if (c.column != kLinkColumnOrder && IsFolder(a) != IsFolder(b)) {
                EXPECT_TRUE(IsFolder(a)) << "column " << c.column;
                continue;
            }
            EXPECT_TRUE(c.ordered(a, b)) << "column " << c.column << ", place " << i;
        }
    }
    // Kinds are checked apart because the check uses the lambda lower, which the plain function
    // pointers of the table cannot capture.
    std::vector<CLinkItem*> sorted = nodes;
    SortLinkItems(sorted, kLinkColumnKind, 0);
    for (size_t i = 1; i < sorted.size(); ++i) {
        if (IsFolder(*sorted[i - 1]) != IsFolder(*sorted[i]))
            continue;
        EXPECT_LE(lower(GetLinkItemColumnText(*sorted[i - 1], kLinkColumnKind, false)),
                  lower(GetLinkItemColumnText(*sorted[i], kLinkColumnKind, false)));
    }
}

TEST_F(LinkSort, FoldersComeFirstAndAPrimaryBeforeItsDuplicates) {
    // The duplicate is made first, so that its id is the lower one.
    CLinkItem* duplicate = m_nodes.Remote(m_site.Get(), &m_project, "http://h/a");
    CLinkItem* primary = m_nodes.Remote(m_site.Get(), &m_project, "http://h/a");
    CLinkItem* big = m_nodes.Remote(m_site.Get(), &m_project, "http://h/big");
    CLinkItem* listing = m_nodes.Remote(m_site.Get(), &m_project, "ftp://h/pub/");
    CLinkItem* folder = m_nodes.Remote(m_site.Get(), &m_project, "http://h/folder/");
    // The order of registration decides which node is the primary, not the order of creation.
    primary->RegisterInIndex(m_project.m_index);
    duplicate->RegisterInIndex(m_project.m_index);
    ASSERT_EQ(duplicate->GetOccurrence(), 2);
    big->SetSize(900, 0);
    primary->SetSize(10, 0);
    primary->SyncDuplicates();
    listing->SetType(kLinkTypeFtpList);
    listing->SetSize(5000, 0);
    folder->SetType(kLinkTypeLocalFolder);
    folder->SetSize(4000, 0);

    std::vector<CLinkItem*> items = {big, duplicate, listing, primary, folder};
    // Folders lead despite their larger sizes, 4000 before 5000, and the other nodes follow with
    // 10 before 900.
    SortLinkItems(items, kLinkColumnSize, 0);
    EXPECT_EQ(items, (std::vector<CLinkItem*>{folder, listing, primary, duplicate, big}));
    // Descending is the exact reverse, so the folders end up last and the duplicate stands before
    // its primary.
    SortLinkItems(items, kLinkColumnSize, -1);
    EXPECT_EQ(items, (std::vector<CLinkItem*>{big, duplicate, primary, listing, folder}));

    // By place in the walk the folders have no precedence.
    CLinkItem* parent = m_nodes.Remote(m_site.Get(), nullptr, "http://h/");
    // The numbers follow this order of the children, so big comes first although it is no folder.
    CBaseDataItem* children[] = {big, folder, listing};
    parent->AddChildren(children, 3);
    int32_t counter = 0;
    parent->NumberDescendants(counter);
    items = {listing, folder, big};
    SortLinkItems(items, kLinkColumnOrder, 0);
    EXPECT_EQ(items, (std::vector<CLinkItem*>{big, folder, listing}));
    parent->RemoveAllChildren();
}

} // namespace
} // namespace tollaven
