/*
 * Checks how link nodes enter and leave the index of a project. Nodes with the same address form a
 * chain headed by its primary, and each indexed address is tied to a local file name that other
 * addresses must avoid. A test builds nodes, sets what registration depends on (type, status, post
 * text, children or a stored path), calls RegisterInIndex and then looks at the chain, the names
 * and the project's statistics. Tests about numbering switch off the site options that keep the
 * path, and mostly the host as well, so that different addresses want the same file name.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/base/result_code.h"
#include "links/tree/link_index.h"
#include "links/tree/link_item.h"
#include "tests/links/support/link_test_support.h"

namespace tollaven {
namespace {

using testing::CNodes;
using testing::CSiteHolder;
using testing::CTestProject;

class LinkIndex : public ::testing::Test {
protected:
    LinkIndex() {
        m_site->SetText(kSiteDestination, m_folder);
        m_site->SetInt(kSitePreservePath, 1);
        m_site->SetInt(kSitePreserveHost, 1);
    }

    // Registers at once. Tests that must set a type, post text, children or a stored path first
    // build the node themselves, because registration acts on what it finds at that moment.
    CLinkItem* Register(std::string_view url, int32_t status = kLinkStatusWaiting) {
        CLinkItem* item = m_nodes.Remote(m_site.Get(), &m_project, url, status);
        item->RegisterInIndex(m_project.m_index);
        return item;
    }
    // Returns a copy, so each call shows the current numbers. byStatus counts duplicates too,
    // byStatusPrimary leaves them out.
    CLinkCounts Counts() const { return m_project.m_stats->GetCounts(); }

    testing::CTempFolder m_temp{"link-index"};
    // Refers into m_temp, which therefore has to be declared first.
    const std::string& m_folder = m_temp.Path();
    CSiteHolder m_site{kDownloadKindSite};
    CTestProject m_project;
    CNodes m_nodes;
};

TEST_F(LinkIndex, LaterNodesOfAnAddressAreDuplicatesThatFollowThePrimary) {
    CLinkItem* first = Register("http://h/a.html");
    CLinkItem* second = Register("http://h/a.html");
    EXPECT_EQ(first->GetOccurrence(), 1);
    EXPECT_EQ(second->GetOccurrence(), 2);
    EXPECT_EQ(second->GetPrimary(), first);
    EXPECT_EQ(second->GetLocalPath(), first->GetLocalPath());
    EXPECT_EQ(Counts().byStatus[kLinkStatusWaiting], 2);
    EXPECT_EQ(Counts().byStatusPrimary[kLinkStatusWaiting], 1);

    first->SetBroken(kResultRemoteNotFound);
    // Carries the primary's state to the rest of the chain; the 1 stands for the single duplicate.
    EXPECT_EQ(first->SyncDuplicates(), 1);
    EXPECT_EQ(second->GetStatus(), kLinkStatusBroken);
    EXPECT_EQ(second->GetError(), kResultRemoteNotFound);
    // Both nodes have moved from waiting to broken in the totals, while the address still counts
    // once among the primaries.
    EXPECT_EQ(Counts().byStatus[kLinkStatusBroken], 2);
    EXPECT_EQ(Counts().byStatusPrimary[kLinkStatusBroken], 1);
}

// A page's new link becomes a duplicate before it joins the tree or the statistics, and takes
// its primary's state by a path of its own: it must end as a node in the tree does.
TEST_F(LinkIndex, ANewDuplicateTakesItsPrimarysStateAsATreeNodeDoes) {
    struct SCase {
        const char* name;
        int32_t primaryStatus;
        int32_t primaryError;
        int32_t primaryType;
        // Whether the primary has the full-download flag; the duplicates start with it set in each
        // row, so a false here shows that it is taken away.
        bool primaryFull;
        // What the duplicate has before registration, chosen to differ from the primary in some
        // rows and to agree in others.
        int32_t duplicateStatus;
        int32_t duplicateType;
    } const cases[] = {
        {"broken", kLinkStatusBroken, kResultRemoteNotFound, kLinkTypeHtml, true,
         kLinkStatusWaiting, kLinkTypeHtml},
        {"downloaded page", kLinkStatusDownloaded, 0, kLinkTypeHtml, true, kLinkStatusWaiting,
         kLinkTypeUnknown},
        {"parsed, not fetched whole", kLinkStatusParsed, 0, kLinkTypeImage, false,
         kLinkStatusMaxRecursion, kLinkTypeImage},
        {"both broken", kLinkStatusBroken, kResultRemoteNotFound, kLinkTypeFile, false,
         kLinkStatusBroken, kLinkTypeFile},
    };
    int serial = 0;
    for (const SCase& c : cases) {
        // An address for each row, since the nodes of earlier rows stay in the index and would
        // become primaries here.
        const std::string url = "http://h/state" + std::to_string(serial++) + ".html";
        CLinkItem* primary = Register(url);
        primary->SetType(c.primaryType);
        // The first argument sets flags and the second clears them; exactly one of the two is
        // non-zero.
        primary->ChangeFlags(c.primaryFull ? kLinkItemFullDownload : 0,
                             c.primaryFull ? 0 : kLinkItemFullDownload);
        // serial has already moved on, so the rows use 41 to 44 and a value left from another row
        // would show.
        primary->SetKind(40 + serial);
        primary->SetViewState(2);
        // The two sizes differ so that mixing them up would be noticed.
        primary->SetSize(1000, 0);
        primary->SetSize(900, 1);
        primary->SetTriple(2026, 12, 13);
        primary->SetNote("kept");
        // A broken status comes with an error code, so it is set by SetBroken and not by
        // SetStatus.
        if (c.primaryStatus == kLinkStatusBroken)
            primary->SetBroken(c.primaryError);
        else
            primary->SetStatus(c.primaryStatus);

        // The same starting state for both, but only the second is in the statistics.
        const auto makeDuplicate = [&](CTestProject* project) {
            CLinkItem* node = m_nodes.Remote(m_site.Get(), project, url, c.duplicateStatus);
            // Going back to Waiting first lets SetBroken make the change to Broken. Its error
            // differs from the primary's, so the two can be told apart.
            if (c.duplicateStatus == kLinkStatusBroken) {
                node->SetStatus(kLinkStatusWaiting);
                node->SetBroken(kResultInvalidParameter);
            }
            node->SetType(c.duplicateType);
            node->SetViewState(5);
            node->SetChecked(true);
            node->ChangeFlags(kLinkItemFullDownload, 0);
            // Comes last, because the primary's state is taken over during registration and must
            // meet the differing values set above.
            node->RegisterInIndex(m_project.m_index);
            return node;
        };
        // The fresh node registers first and the counted one after it, so they are second and
        // third in one chain with the same primary.
        CLinkItem* fresh = makeDuplicate(nullptr);
        CLinkItem* counted = makeDuplicate(&m_project);
        ASSERT_EQ(fresh->GetPrimary(), primary) << c.name;
        for (CLinkItem* node : {fresh, counted}) {
            const char* which = node == fresh ? "fresh" : "counted";
            EXPECT_EQ(node->GetStatus(), counted->GetStatus()) << c.name << ' ' << which;
            EXPECT_EQ(node->GetStatus(), c.primaryStatus) << c.name << ' ' << which;
            // Compared with the other duplicate and not with the primary: what matters here is
            // that both paths end alike. The view state below is treated the same way.
            EXPECT_EQ(node->GetError(), counted->GetError()) << c.name << ' ' << which;
            EXPECT_EQ(node->GetType(), c.primaryType) << c.name << ' ' << which;
            EXPECT_EQ(node->GetViewState(), counted->GetViewState()) << c.name << ' ' << which;
            // Both flags were set on the duplicate. Full download now follows the primary, and the
            // checked mark is gone in either case.
            EXPECT_EQ(node->GetFlags() & (kLinkItemFullDownload | kDataItemChecked),
                      c.primaryFull ? kLinkItemFullDownload : 0u)
                << c.name << ' ' << which;
            EXPECT_EQ(node->GetKind(), primary->GetKind()) << c.name << ' ' << which;
            EXPECT_EQ(node->GetSize(0), 1000) << c.name << ' ' << which;
            EXPECT_EQ(node->GetSize(1), 900) << c.name << ' ' << which;
            int32_t date[3] = {0, 0, 0};
            node->GetTriple(date[0], date[1], date[2]);
            EXPECT_EQ(std::vector<int32_t>(date, date + 3), (std::vector<int32_t>{2026, 12, 13}))
                << c.name << ' ' << which;
            EXPECT_EQ(node->GetNote(), "kept") << c.name << ' ' << which;
            EXPECT_EQ(node->GetLocalPath(), primary->GetLocalPath()) << c.name << ' ' << which;
            EXPECT_EQ(node->GetProtocol(), primary->GetProtocol()) << c.name << ' ' << which;
        }
    }
}

TEST_F(LinkIndex, RemovingThePrimaryOfThreeRenumbersTheChain) {
    CLinkItem* first = Register("http://h/a");
    CLinkItem* second = Register("http://h/a");
    CLinkItem* third = Register("http://h/a");
    ASSERT_EQ(third->GetOccurrence(), 3);
    // Kept here because the first node no longer leads to it once it has left.
    CLinkIndex* node = first->GetIndexNode();
    EXPECT_EQ(node->GetCount(), 3);

    first->Unregister();
    EXPECT_EQ(first->GetOccurrence(), 1);
    EXPECT_EQ(first->GetIndexNode(), nullptr);
    // Those behind the removed node move up by one: occurrence 2 becomes 1 and 3 becomes 2.
    EXPECT_EQ(second->GetOccurrence(), 1);
    EXPECT_EQ(third->GetOccurrence(), 2);
    EXPECT_EQ(node->GetPrimary(), second);
    EXPECT_EQ(node->GetCount(), 2);
    // The local file does not fall free while the address still has nodes; the new primary holds
    // it.
    EXPECT_EQ(second->GetPathNode()->GetPrimary(), second) << "the file goes with the address";
    // The removed node counts as a primary of its own again; so does the new primary.
    EXPECT_EQ(Counts().byStatusPrimary[kLinkStatusWaiting], 2);
}

TEST_F(LinkIndex, NodesJoinTheEndOfTheChainAfterAnyRemoval) {
    // Which of three nodes leaves before a fourth joins, and the chain's order after it.
    struct {
        int removed;
        // Positions in nodes, from the primary on. With 0 removed, nodes 1 and 2 are left and node
        // 3 joins behind them, giving 1, 2, 3.
        std::vector<int> chain;
    } const cases[] = {{0, {1, 2, 3}}, {1, {0, 2, 3}}, {2, {0, 1, 3}}};
    for (const auto& c : cases) {
        const std::string url = "http://h/chain" + std::to_string(c.removed);
        CLinkItem* nodes[4] = {Register(url), Register(url), Register(url), nullptr};
        nodes[c.removed]->Unregister();
        nodes[3] = Register(url);
        std::vector<int> chain;
        // Follows the links from the expected primary and turns each pointer into its position in
        // nodes; a stranger in the chain would show as 4.
        for (CLinkItem* item = nodes[c.chain[0]]; item != nullptr; item = item->GetNextDuplicate())
            chain.push_back(static_cast<int>(std::find(nodes, nodes + 4, item) - nodes));
        EXPECT_EQ(chain, c.chain) << c.removed;
        // Two nodes are left after the removal, so the newcomer is third whichever one went.
        EXPECT_EQ(nodes[3]->GetOccurrence(), 3) << c.removed;
        // Checks the backward link too; a removal at the end that left a stale last node would
        // show here.
        EXPECT_EQ(nodes[3]->GetPreviousDuplicate(), nodes[c.chain[1]]) << c.removed;
    }
}

TEST_F(LinkIndex, PostTextMakesAnAddressOfItsOwn) {
    m_site->SetInt(kSiteEnablePost, 1);
    m_site->SetText(kSitePostData, "q=1");
    CLinkItem* plain = Register("http://h/search");
    CLinkItem* posted = m_nodes.Remote(m_site.Get(), &m_project, "http://h/search");
    // Has to come before registration, since the post text is part of what identifies the address.
    posted->SetPostData(m_site.Get());
    posted->RegisterInIndex(m_project.m_index);
    EXPECT_EQ(plain->GetOccurrence(), 1);
    EXPECT_EQ(posted->GetOccurrence(), 1);
    EXPECT_NE(plain->GetIndexNode(), posted->GetIndexNode());
    // The two answers are different documents, so they must not share a file although the address
    // text is the same.
    EXPECT_NE(plain->GetLocalPath(), posted->GetLocalPath());
}

TEST_F(LinkIndex, EqualFileNamesAreNumbered) {
    // Without path and host, the three addresses below all want index.html in the same folder.
    m_site->SetInt(kSitePreservePath, 0);
    m_site->SetInt(kSitePreserveHost, 0);
    CLinkItem* a = Register("http://h/a/index.html");
    CLinkItem* b = Register("http://h/b/index.html");
    CLinkItem* c = Register("http://other/index.html");
    EXPECT_EQ(a->GetLocalPath(), m_folder + "/index.html");
    EXPECT_EQ(b->GetLocalPath(), m_folder + "/index(1).html");
    EXPECT_EQ(c->GetLocalPath(), m_folder + "/index(2).html");

    // A released name is the first free one again.
    b->SetLocalPath("/elsewhere/x.html");
    EXPECT_EQ(Register("http://h/d/index.html")->GetLocalPath(), m_folder + "/index(1).html");
    // 1 was filled again and c still holds 2, so the next free number is 3. That is why the
    // index(3).html asked for below moves on to 4.
    EXPECT_EQ(Register("http://h/e/index.html")->GetLocalPath(), m_folder + "/index(3).html");
    // A name that is itself numbered continues from its number.
    EXPECT_EQ(Register("http://h/f/index(3).html")->GetLocalPath(), m_folder + "/index(4).html");
    // Nobody holds this exact name, so it is kept as written, leading zero included.
    EXPECT_EQ(Register("http://h/g/index(07).html")->GetLocalPath(), m_folder + "/index(07).html");
    // Now the name is taken: 07 is read as 7, and the next number is written without padding.
    EXPECT_EQ(Register("http://h/i/index(07).html")->GetLocalPath(), m_folder + "/index(8).html");
}

// The coded copy a decoded page keeps beside its file is reserved like any local name: never
// one another node holds, never given to a later address, handed on with the file to the next
// node of the address, and free again when the file is.
TEST_F(LinkIndex, ADerivedNameIsReservedWithItsFile) {
    m_site->SetInt(kSitePreservePath, 0);
    m_site->SetInt(kSitePreserveHost, 0);
    CLinkIndex* root = m_project.m_index;
    // Holds q.gz as its own file, which is the name the other page would like for its coded copy.
    CLinkItem* archive = Register("http://h/a/q.gz");
    CLinkItem* other = Register("http://h/q");
    std::string reserved;
    // The name actually reserved comes back in the last argument and may differ from the one asked
    // for, as here: q.gz is held, so q(1).gz is given.
    ASSERT_NE(root->ReserveDerivedPath(other->GetPathNode(), m_folder + "/q.gz", reserved),
              nullptr);
    EXPECT_EQ(reserved, m_folder + "/q(1).gz") << "the file of another address is never taken";
    EXPECT_EQ(archive->GetLocalPath(), m_folder + "/q.gz");

    CLinkItem* page = Register("http://h/x");
    // Gives the address a second node, which can take over the file and its copy when the page
    // leaves.
    CLinkItem* duplicate = Register("http://h/x");
    CLinkIndex* copy = root->ReserveDerivedPath(page->GetPathNode(), m_folder + "/x.gz", reserved);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(reserved, m_folder + "/x.gz");
    EXPECT_EQ(copy->GetPrimary(), page);
    std::string again;
    // Asking again for the same file finds the existing reservation instead of numbering past it
    // to x(1).gz.
    EXPECT_EQ(root->ReserveDerivedPath(page->GetPathNode(), m_folder + "/x.gz", again), copy);
    EXPECT_EQ(again, reserved);
    // The reservation counts against ordinary names too, so an address that really ends in x.gz
    // has to be numbered.
    EXPECT_EQ(Register("http://h/b/x.gz")->GetLocalPath(), m_folder + "/x(1).gz");

    page->Unregister();
    EXPECT_EQ(copy->GetPrimary(), duplicate) << "the copy goes with the file";
    // With the last node of the address gone, nobody is left to inherit the copy, and its entry
    // has no primary.
    duplicate->Unregister();
    EXPECT_EQ(copy->GetPrimary(), nullptr);
    EXPECT_EQ(Register("http://h/c/x.gz")->GetLocalPath(), m_folder + "/x.gz");

    // Let go of by hand (a body that came without a coding), the name is free as well.
    CLinkItem* plain = Register("http://h/y");
    ASSERT_NE(root->ReserveDerivedPath(plain->GetPathNode(), m_folder + "/y.gz", reserved),
              nullptr);
    // Called on the entry of the file itself, which finds the copy it reserved; the node stays
    // registered.
    plain->GetPathNode()->ReleaseDerivedPath();
    EXPECT_EQ(Register("http://h/d/y.gz")->GetLocalPath(), m_folder + "/y.gz");
}

// Links whose names already carry a number go on from where the last of them stopped, so that
// each costs one look rather than one for every name the earlier ones took; a name given back
// inside the run is found again.
TEST_F(LinkIndex, NamesThatCarryANumberDoNotRescanTheirSequence) {
    m_site->SetInt(kSitePreservePath, 0);
    m_site->SetInt(kSitePreserveHost, 0);
    constexpr int kLinks = 2000;
    std::vector<CLinkItem*> nodes;
    for (int i = 0; i < kLinks; ++i)
        nodes.push_back(Register("http://h/" + std::to_string(i) + "/x(5).html"));
    // Link i gets number 5 + i, so the run covers x(5).html to x(2004).html without a gap.
    for (int i = 0; i < kLinks; ++i)
        ASSERT_EQ(nodes[i]->GetLocalPath(), m_folder + "/x(" + std::to_string(5 + i) + ").html");
    // At most one try for each link. Searching from 5 each time would take about i tries for link
    // i, close to two million in all.
    EXPECT_LE(m_project.m_index->GetNumberedNamesTried(), kLinks);

    // Link 7 held x(12).html, since 5 + 7 is 12.
    nodes[7]->SetLocalPath("/elsewhere/x.html");
    EXPECT_EQ(Register("http://h/again/x(5).html")->GetLocalPath(), m_folder + "/x(12).html");
    // The gap is filled again, so this one goes behind the run, to x(2005).html.
    EXPECT_EQ(Register("http://h/after/x(5).html")->GetLocalPath(),
              m_folder + "/x(" + std::to_string(5 + kLinks) + ").html");
    // Bare names and names below the run still number from the bottom.
    EXPECT_EQ(Register("http://h/bare/x.html")->GetLocalPath(), m_folder + "/x.html");
    EXPECT_EQ(Register("http://h/bare2/x.html")->GetLocalPath(), m_folder + "/x(1).html");
    EXPECT_EQ(Register("http://h/two/x(2).html")->GetLocalPath(), m_folder + "/x(2).html");
    // 2 has just been taken and 3 lies below the run that starts at 5, so it is still free.
    EXPECT_EQ(Register("http://h/two2/x(2).html")->GetLocalPath(), m_folder + "/x(3).html");
}

TEST_F(LinkIndex, EveryCandidateTakenEndsBroken) {
    // The host is still kept, so all these names meet in one folder below it.
    m_site->SetInt(kSitePreservePath, 0);
    // Uses up each name that registration is willing to try; all of these must still succeed.
    for (int i = 0; i < kMaxLocalNameCandidates; ++i)
        ASSERT_EQ(Register("http://h/" + std::to_string(i) + "/a.txt")->GetStatus(),
                  kLinkStatusWaiting);
    CLinkItem* last = Register("http://h/last/a.txt");
    // Registration fails with an error of its own and leaves the path empty, because any name it
    // gave would point at another node's file.
    EXPECT_EQ(last->GetStatus(), kLinkStatusBroken);
    EXPECT_EQ(last->GetError(), kResultNoFreeLocalName);
    EXPECT_EQ(last->GetLocalPath(), "") << "no file of another node is named";
    // The failing way out must leave notification switched on as well.
    EXPECT_TRUE(last->IsNotifyEnabled());
}

TEST_F(LinkIndex, LocalFileStateIsReadAtRegistration) {
    std::filesystem::create_directories(m_folder + "/h");
    std::ofstream(m_folder + "/h/here.bin") << "abc";
    struct {
        const char* url;
        // A downloaded or parsed node whose file is gone becomes stopped, while a waiting one has
        // no file to miss and stays as it is.
        int32_t status, expected;
        // The size found on disk, 3 bytes for "abc", or -1 where there is no file.
        int64_t secondSize;
    } const cases[] = {
        {"http://h/here.bin", kLinkStatusDownloaded, kLinkStatusDownloaded, 3},
        {"http://h/gone.bin", kLinkStatusDownloaded, kLinkStatusStopped, -1},
        {"http://h/gone2.bin", kLinkStatusParsed, kLinkStatusStopped, -1},
        {"http://h/new.bin", kLinkStatusWaiting, kLinkStatusWaiting, -1},
    };
    for (const auto& c : cases) {
        CLinkItem* item = Register(c.url, c.status);
        EXPECT_EQ(item->GetStatus(), c.expected) << c.url;
        EXPECT_EQ(item->GetSize(1), c.secondSize) << c.url;
    }
}

TEST_F(LinkIndex, NodesThatAreNotIndexableStayOut) {
    struct {
        int32_t type, status;
    } const cases[] = {{kLinkTypeForm, kLinkStatusWaiting},
                       {kLinkTypeScript, kLinkStatusWaiting},
                       {kLinkTypeHtml, kLinkStatusFiltered},
                       {kLinkTypeHtml, kLinkStatusUnknown},
                       {kLinkTypeVirtualFolder, kLinkStatusWaiting}};
    for (const auto& c : cases) {
        // The address is tried twice: had the first node entered the index, the second would have
        // occurrence 2.
        for (int copy = 0; copy < 2; ++copy) {
            CLinkItem* item = m_nodes.Remote(m_site.Get(), &m_project, "http://h/x", c.status);
            item->SetType(c.type);
            item->RegisterInIndex(m_project.m_index);
            EXPECT_EQ(item->GetIndexNode(), nullptr) << c.type << " " << c.status;
            EXPECT_EQ(item->GetOccurrence(), 1);
            // Staying out of the index also means that no file name is reserved.
            EXPECT_EQ(item->GetLocalPath(), "");
        }
    }
}

TEST_F(LinkIndex, LocalPathsAndAddressesNeverMeet) {
    CLinkItem* remote = Register("http://h/x");
    CSiteHolder site;
    // A local path made to look as much like the remote address as a path can, to show that the
    // two kinds are kept apart.
    site->SetURI("/http:/h/x");
    // The node takes its address from the site here, so the URI has to be set before it is built.
    CLinkItem* local = m_nodes.Keep(new CLinkItem(site.Get(), true));
    local->SetStatus(kLinkStatusWaiting);
    local->RegisterInIndex(m_project.m_index);
    EXPECT_EQ(local->GetOccurrence(), 1);
    EXPECT_EQ(remote->GetOccurrence(), 1);
    EXPECT_NE(local->GetIndexNode(), remote->GetIndexNode());
    // Registration looks for the file of a local node at once, whereas a remote node in the same
    // state just waits for its download.
    EXPECT_EQ(local->GetStatus(), kLinkStatusBroken) << "a missing local file";
    EXPECT_EQ(local->GetError(), kResultNotFound);
}

TEST_F(LinkIndex, TheRootFolderHasAnEntryOfItsOwn) {
    struct {
        std::string path;
        // The second row expects 2 because "//" must be found under the entry that "/" made.
        int32_t occurrence;
    } const cases[] = {
        {"/", 1},
        {"//", 2}, // the same folder written twice
        {m_folder, 1},
    };
    CSiteHolder site;
    // The entry made by the first row, against which the later rows are compared.
    CLinkIndex* root = nullptr;
    for (const auto& c : cases) {
        site->SetURI(c.path);
        CLinkItem* folder = m_nodes.Keep(new CLinkItem(site.Get(), true));
        folder->SetType(kLinkTypeLocalFolder);
        folder->SetStatus(kLinkStatusWaiting);
        folder->RegisterInIndex(m_project.m_index);
        // These folders exist, so unlike a missing local file they are not marked broken.
        EXPECT_EQ(folder->GetStatus(), kLinkStatusWaiting) << c.path;
        EXPECT_EQ(folder->GetOccurrence(), c.occurrence) << c.path;
        ASSERT_NE(folder->GetIndexNode(), nullptr) << c.path;
        if (root == nullptr)
            root = folder->GetIndexNode();
        // The same entry is expected for "/" and "//", and a different one for the temporary
        // folder.
        EXPECT_EQ(folder->GetIndexNode() == root, c.occurrence == 2 || c.path == "/") << c.path;
    }
}

TEST_F(LinkIndex, ALoadedSubtreeTakesOverAsPrimary) {
    CLinkItem* first = Register("http://h/p.html");
    CLinkItem* second = Register("http://h/p.html");
    CLinkItem* loaded = m_nodes.Remote(m_site.Get(), &m_project, "http://h/p.html");
    CLinkItem* child = m_nodes.Remote(m_site.Get(), nullptr, "http://h/c.html");
    CBaseDataItem* children[] = {child};
    // The children have to be there before registration: they are what puts this node ahead of two
    // that were registered earlier.
    loaded->AddChildren(children, 1);
    loaded->RegisterInIndex(m_project.m_index);
    EXPECT_EQ(loaded->GetOccurrence(), 1);
    // The earlier nodes keep their order and each moves back by one.
    EXPECT_EQ(first->GetOccurrence(), 2);
    EXPECT_EQ(second->GetOccurrence(), 3);
    EXPECT_EQ(first->GetIndexNode()->GetPrimary(), loaded);
    // The change of primary must not count the address twice. The 3 below covers the nodes of this
    // address; the child was built without a project and is not in the totals.
    EXPECT_EQ(Counts().byStatusPrimary[kLinkStatusWaiting], 1);
    EXPECT_EQ(Counts().byStatus[kLinkStatusWaiting], 3);
    // The child is held by m_nodes as its parent is, so the tie between them is undone before the
    // fixture lets both go.
    loaded->RemoveAllChildren();
}

TEST_F(LinkIndex, AStoredLocalPathIsReserved) {
    m_site->SetInt(kSitePreservePath, 0);
    m_site->SetInt(kSitePreserveHost, 0);
    CLinkItem* loaded = m_nodes.Remote(m_site.Get(), &m_project, "http://h/old/a.html");
    // A path set before registration is kept as it is, and the name becomes reserved in the same
    // step.
    loaded->SetLocalPath(m_folder + "/a.html");
    loaded->RegisterInIndex(m_project.m_index);
    EXPECT_EQ(Register("http://h/new/a.html")->GetLocalPath(), m_folder + "/a(1).html");
}

// Loaded nodes keep the files they had: a stored name that another node holds is not taken
// from it, and a stored numbered name counts in its sequence, so that freeing it makes it the
// next free name again.
TEST_F(LinkIndex, StoredPathsNeverTakeAHeldFileAndJoinTheirNumberSequence) {
    m_site->SetInt(kSitePreservePath, 0);
    m_site->SetInt(kSitePreserveHost, 0);
    // Imitates a node read back from storage: its path is already set when it enters the index.
    auto loaded = [&](std::string_view url, const std::string& path) {
        CLinkItem* item = m_nodes.Remote(m_site.Get(), &m_project, url);
        item->SetLocalPath(path);
        item->RegisterInIndex(m_project.m_index);
        return item;
    };
    CLinkItem* holder = loaded("http://h/old/a.html", m_folder + "/a.html");
    CLinkItem* second = loaded("http://h/other/a.html", m_folder + "/a.html");
    CLinkItem* numbered = loaded("http://h/n/a.html", m_folder + "/a(2).html");
    ASSERT_NE(holder->GetPathNode(), nullptr);
    EXPECT_EQ(holder->GetPathNode()->GetPrimary(), holder);
    // The null path entry shows that the second node has no claim on the file, so it cannot
    // release or rename what the holder owns.
    EXPECT_EQ(second->GetPathNode(), nullptr) << "the file stays with the node that had it";
    ASSERT_NE(numbered->GetPathNode(), nullptr);
    EXPECT_EQ(numbered->GetPathNode()->GetPrimary(), numbered);

    EXPECT_EQ(Register("http://h/new1/a.html")->GetLocalPath(), m_folder + "/a(1).html");
    // 1 was given out just now and 2 is held by the stored node, so the sequence goes on with 3.
    EXPECT_EQ(Register("http://h/new2/a.html")->GetLocalPath(), m_folder + "/a(3).html");
    numbered->SetLocalPath("/elsewhere/x.html");
    // Moving the stored node elsewhere frees 2, which comes before 4 as the lowest gap.
    EXPECT_EQ(Register("http://h/new3/a.html")->GetLocalPath(), m_folder + "/a(2).html");
}

TEST_F(LinkIndex, AnAddressLeavesTheIndexWithAllItsNodes) {
    CLinkItem* first = Register("http://h/a");
    CLinkItem* second = Register("http://h/a");
    // Fetched in advance, as the first node is about to lose its place in the index.
    CLinkIndex* path = first->GetPathNode();
    ASSERT_NE(path, nullptr);
    CDataItemArray removed;
    // Called on the duplicate on purpose: any node of the chain stands for the whole address, and
    // the primary goes too.
    second->UnregisterAddress(&removed);
    EXPECT_EQ(removed, (CDataItemArray{first, second}));
    // The array carries a reference to each removed node, and the caller has to give it back.
    for (CBaseDataItem* item : removed)
        item->Release();
    EXPECT_EQ(first->GetIndexNode(), nullptr);
    EXPECT_EQ(second->GetIndexNode(), nullptr);
    EXPECT_EQ(path->GetPrimary(), nullptr) << "the file is free again";
    // Entered again, the first node is the primary of the address once more.
    first->RegisterInIndex(m_project.m_index);
    second->RegisterInIndex(m_project.m_index);
    EXPECT_EQ(second->GetOccurrence(), 2);
}

} // namespace
} // namespace tollaven
