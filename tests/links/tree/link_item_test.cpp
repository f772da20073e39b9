/*
 * Exercises a link node alone and in small trees: how an address settles type, protocol and local
 * path, how setters notify observers and move statistics, and how Process and the user commands
 * change the status. The fixture supplies a private folder, a keeper that holds nodes until the
 * test ends, and a project with a statistics record and an index. Because kept nodes outlive a
 * loop pass, observers and records made inside a pass are detached before it ends. Order matters
 * in two places: a node has to be Waiting before Process acts on it, and a primary is registered
 * in the index before its duplicate.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "core/base/result_code.h"
#include "links/tree/link_item.h"
#include "tests/core/items/data_item_test_support.h"
#include "tests/links/support/link_test_support.h"

namespace tollaven {
namespace {

using testing::CNodes;
using testing::CRecordingObserver;
using testing::CSiteHolder;
using testing::CTestProject;

// A private folder for nodes that name local files.
class LinkItem : public ::testing::Test {
protected:
    // The stream is a temporary that closes at the end of its statement, so the content is flushed
    // to disk before the path is returned. A test can therefore compare the file's size at once:
    // "12345" gives 5.
    std::string WriteFile(const std::string& name, const std::string& content) {
        const std::string path = m_folder.Path() + "/" + name;
        std::ofstream(path) << content;
        return path;
    }
    // A node made from a site item whose start address is `uri`.
    CLinkItem* Classified(std::string_view uri) {
        // The holder ends with this call while the node stays in m_nodes, so what the tests read
        // afterwards is read after the holder has gone.
        CSiteHolder site;
        site->SetURI(uri);
        site->SetText(kSiteReferrer, "http://ref/");
        return m_nodes.Keep(new CLinkItem(site.Get(), true));
    }

    // Members are destroyed in reverse order, so the folder is declared first to outlast the
    // project and the nodes that name files in it.
    testing::CTempFolder m_folder{"link-item"};
    CNodes m_nodes;
    CTestProject m_project;
};

TEST_F(LinkItem, StartAddressIsClassified) {
    // Building a std::string from a null pointer is undefined, so an unset HOME becomes an empty
    // string and "~/docs" is then expected to turn into "/docs".
    const std::string home = std::getenv("HOME") != nullptr ? std::getenv("HOME") : "";
    const std::string folder = m_folder.Path();
    struct {
        std::string uri;
        int32_t type, protocol;
        std::string url, localPath;
    } const cases[] = {
        {"Desktop", kLinkTypeVirtualFolder, kLinkProtocolLocal, "", ""},
        {"My Computer", kLinkTypeVirtualFolder, kLinkProtocolLocal, "", ""},
        {"my computer", kLinkTypeUnknown, kLinkProtocolUnknown, "my computer", ""},
        {"http://h/x", kLinkTypeUnknown, kLinkProtocolHttp, "http://h/x", ""},
        {"HTTPS://h/", kLinkTypeUnknown, kLinkProtocolHttps, "HTTPS://h/", ""},
        {"ftp://h/pub/", kLinkTypeUnknown, kLinkProtocolFtp, "ftp://h/pub/", ""},
        {"mailto:a@b", kLinkTypeUnknown, kLinkProtocolMailto, "mailto:a@b", ""},
        {"javascript:go()", kLinkTypeUnknown, kLinkProtocolScript, "javascript:go()", ""},
        // Without a scheme an address is not guessed at.
        {"example.com/x", kLinkTypeUnknown, kLinkProtocolUnknown, "example.com/x", ""},
        {folder, kLinkTypeLocalFolder, kLinkProtocolLocal, "", folder},
        {folder + "/missing", kLinkTypeUnknown, kLinkProtocolLocal, "", folder + "/missing"},
        {"file://" + folder, kLinkTypeLocalFolder, kLinkProtocolLocal, "", folder},
        {"~/docs", kLinkTypeUnknown, kLinkProtocolLocal, "", home + "/docs"},
        {"C:\\site", kLinkTypeUnknown, kLinkProtocolLocal, "", "C:\\site"},
    };
    for (const auto& c : cases) {
        CLinkItem* item = Classified(c.uri);
        EXPECT_EQ(item->GetType(), c.type) << c.uri;
        EXPECT_EQ(item->GetProtocol(), c.protocol) << c.uri;
        EXPECT_EQ(item->GetUrl(), c.url) << c.uri;
        EXPECT_EQ(item->GetLocalPath(), c.localPath) << c.uri;
        EXPECT_EQ(item->GetName(), c.uri) << "the name falls back to the address";
        EXPECT_EQ(item->GetReferrer(), "http://ref/");
        EXPECT_EQ(item->GetStatus(), kLinkStatusUnknown);
    }
}

// The post text starts with "data:" for inline text and with "file:" for a body kept in a file. It
// stays empty when posting is off, even if the file flag is set, and for ftp and script addresses
// even when posting is on.
TEST_F(LinkItem, PostTextGoesOnlyToHttpNodes) {
    struct {
        std::string uri;
        int enable, useFile;
        std::string postData;
    } const cases[] = {
        {"http://h/form", 1, 0, "data:a=1&b=2"},
        {"https://h/form", 1, 1, "file:/tmp/body"},
        {"http://h/form", 0, 1, ""},
        {"ftp://h/form", 1, 0, ""},
        {"javascript:post()", 1, 0, ""},
    };
    for (const auto& c : cases) {
        CSiteHolder site;
        site->SetURI(c.uri);
        site->SetInt(kSiteEnablePost, c.enable);
        site->SetInt(kSiteUsePostFile, c.useFile);
        // Both sources are filled in each row, so only the two flags and the protocol can decide
        // which one reaches the node.
        site->SetText(kSitePostData, "a=1&b=2");
        site->SetText(kSitePostFilePath, "/tmp/body");
        CLinkItem* item = m_nodes.Keep(new CLinkItem(site.Get(), true));
        EXPECT_EQ(item->GetPostData(), c.postData) << c.uri;
        EXPECT_EQ(item->GetIndexKey(), c.postData.empty() ? c.uri : c.uri + "/" + c.postData);
    }
}

// Each counted setter changes the value once: the second call returns 0 and tells nobody, and
// the project's statistics move the node from the old value to the new.
TEST_F(LinkItem, CountedSettersChangeOnceAndMoveTheCounts) {
    // Pairs one setter with the reader of the count it moves. The lambdas capture nothing, which
    // is what lets them convert to plain function pointers and sit in a table.
    struct CSetter {
        const char* name;
        int32_t (*set)(CLinkItem&, int32_t);
        // The first number is accepted, the second has to be refused. The count readers use the
        // value as an index, so they are called only with the accepted one.
        int32_t value, outOfRange;
        int32_t (*count)(const CLinkCounts&, int32_t);
    };
    const CSetter setters[] = {
        {"type", [](CLinkItem& i, int32_t v) { return i.SetType(v); }, kLinkTypeImage, 20,
         [](const CLinkCounts& c, int32_t v) { return c.byType[v]; }},
        {"status", [](CLinkItem& i, int32_t v) { return i.SetStatus(v); }, kLinkStatusBroken, 15,
         [](const CLinkCounts& c, int32_t v) { return c.byStatus[v]; }},
        {"protocol", [](CLinkItem& i, int32_t v) { return i.SetProtocol(v); }, kLinkProtocolFtp, 7,
         [](const CLinkCounts& c, int32_t v) { return c.byProtocol[v]; }},
        {"category", [](CLinkItem& i, int32_t v) { return i.SetCategory(v); },
         kLinkCategoryExternal, 5, [](const CLinkCounts& c, int32_t v) { return c.byCategory[v]; }},
        {"kind", [](CLinkItem& i, int32_t v) { return i.SetLinkKind(v); }, kLinkKindMetaEmail, 26,
         [](const CLinkCounts& c, int32_t v) { return c.byKind[v]; }},
    };
    for (const CSetter& setter : setters) {
        CSiteHolder site;
        // A fresh node for each setter keeps one row's changes out of the next. It is given no
        // project, and its counts are read from the record made below.
        CLinkItem* item = m_nodes.Remote(site.Get(), nullptr, "http://h/x");
        CLinkStats* stats = new CLinkStats();
        // The node joins the record before the change, so the setter itself has to move the count.
        // Joining afterwards would count the new value without testing the move.
        item->AddStats(stats);
        CRecordingObserver observer;
        item->AddObserver(&observer);
        const uint32_t stamp = item->GetStamp();
        EXPECT_EQ(setter.set(*item, setter.value), 1) << setter.name;
        EXPECT_NE(item->GetStamp(), stamp) << setter.name;
        EXPECT_EQ(setter.set(*item, setter.value), 0) << setter.name;
        EXPECT_EQ(setter.set(*item, setter.outOfRange), 0) << setter.name;
        EXPECT_EQ(setter.set(*item, -1), 0) << setter.name;
        // Four calls were made and one notice is expected: the repeat, the value past the range
        // and -1 tell nobody.
        EXPECT_EQ(observer.Calls().size(), 1u) << setter.name;
        EXPECT_EQ(setter.count(stats->GetCounts(), setter.value), 1) << setter.name;
        // The node must sit under exactly one type. In the type row it has moved to image (0 + 1),
        // in the other rows it is still unknown (1 + 0), and a move that forgot to leave the old
        // value would give 2.
        EXPECT_EQ(stats->GetCounts().byType[kLinkTypeUnknown] +
                      stats->GetCounts().byType[kLinkTypeImage],
                  1);
        // The observer lives on the stack and the node in m_nodes, so leaving it attached would
        // give the node a dangling pointer once this pass ends.
        item->RemoveObserver(&observer);
        // Leaving the record has to undo the node's share under its present status, not the one it
        // joined with, which is why the status counts are compared with a new record's.
        item->RemoveStats(stats);
        EXPECT_EQ(stats->GetCounts().byStatus, CLinkCounts().byStatus) << setter.name;
        stats->Release();
    }
}

// Walks one node through Parsed, Broken, a second break and Waiting. The return values matter as
// much as the status: 1 means that something changed, 0 that the call was ignored.
TEST_F(LinkItem, StatusNotifiesParsedAndBrokenKeepsTheFirstError) {
    CSiteHolder site;
    CLinkItem* item = m_nodes.Remote(site.Get(), &m_project, "http://h/x");
    CRecordingObserver observer;
    item->AddObserver(&observer);
    EXPECT_EQ(item->SetStatus(kLinkStatusParsed), 1);
    // The second half of a recorded call is the kind of change, so this checks that reaching
    // Parsed is announced as its own kind.
    EXPECT_EQ(observer.Calls().back().second, kLinkItemChangedParsed);
    EXPECT_EQ(item->SetBroken(kResultRemoteNotFound), 1);
    // A break on a node that is already Broken is ignored, so a later timeout cannot hide the
    // error that was found first.
    EXPECT_EQ(item->SetBroken(kResultTimeout), 0);
    EXPECT_EQ(item->GetError(), kResultRemoteNotFound);
    EXPECT_EQ(item->GetStatus(), kLinkStatusBroken);
    EXPECT_EQ(item->SetStatus(kLinkStatusWaiting), 1);
    EXPECT_EQ(item->GetError(), 0) << "a new status clears the error";
    item->RemoveObserver(&observer);
}

// The parent counts its Broken children and is counted once among the nodes with broken
// children while it has any, however they come and go.
TEST_F(LinkItem, BrokenChildrenAreCountedOnTheParent) {
    CSiteHolder site;
    CLinkItem* parent = m_nodes.Remote(site.Get(), &m_project, "http://h/");
    CLinkItem* first = m_nodes.Remote(site.Get(), &m_project, "http://h/1");
    CLinkItem* second = m_nodes.Remote(site.Get(), &m_project, "http://h/2");
    CLinkItem* third = m_nodes.Remote(site.Get(), &m_project, "http://h/3");
    // Broken while it has no parent, so nothing is counted yet. It serves below to show that a
    // child which arrives already broken is counted on joining.
    third->SetBroken(kResultNotFound);
    CBaseDataItem* children[] = {first, second};
    parent->AddChildren(children, 2);
    auto brokenParents = [&] { return m_project.m_stats->GetCounts().brokenParents; };

    EXPECT_EQ(first->SetBroken(kResultNotFound), 1);
    EXPECT_EQ(second->SetBroken(kResultRemoteNotFound), 1);
    EXPECT_EQ(parent->GetBrokenChildren(), 2);
    EXPECT_EQ(brokenParents(), 1);
    // Two counts move at different moments. The parent's own count goes 2, 1, 0 with each child
    // that recovers, while the project's count of such parents stays at 1 until the last broken
    // child has gone.
    EXPECT_EQ(first->SetStatus(kLinkStatusStopped), 1);
    EXPECT_EQ(parent->GetBrokenChildren(), 1);
    EXPECT_EQ(brokenParents(), 1);
    EXPECT_EQ(second->SetStatus(kLinkStatusWaiting), 1);
    EXPECT_EQ(parent->GetBrokenChildren(), 0);
    EXPECT_EQ(brokenParents(), 0);

    CBaseDataItem* broken = third;
    // Neither parent nor child changes status here, so the count has to be raised by the joining
    // itself, and lowered again by the removal below.
    parent->AddChildren(&broken, 1);
    EXPECT_EQ(parent->GetBrokenChildren(), 1);
    EXPECT_EQ(brokenParents(), 1);
    third->AddRef(); // the removal releases the tree's reference
    parent->RemoveChildren(&broken, 1);
    EXPECT_EQ(parent->GetBrokenChildren(), 0);
    EXPECT_EQ(brokenParents(), 0);
    third->Release();
    // first and second are still attached at this point, so the tree is taken apart before the
    // fixture's members are destroyed.
    parent->RemoveAllChildren();
}

TEST_F(LinkItem, StatisticsCountANodeOnceAndLoseItWhenItGoes) {
    CSiteHolder site;
    // Not handed to m_nodes, because the test has to decide for itself when the node goes.
    auto* item = new CLinkItem(site.Get(), false);
    item->SetUrl("http://h/a");
    item->AddStats(m_project.m_stats);
    // Joining the same record again must have no effect. Otherwise the protocol count below would
    // be 2 and the bytes would be doubled.
    item->AddStats(m_project.m_stats);
    // Slot 0 feeds the total bytes and slot 1 the local bytes. Both are set after joining, so the
    // record has to follow size changes too.
    item->SetSize(100, 0);
    item->SetSize(40, 1);
    CLinkCounts counts = m_project.m_stats->GetCounts();
    EXPECT_EQ(counts.byProtocol[kLinkProtocolHttp], 1);
    EXPECT_EQ(counts.byProtocolPrimary[kLinkProtocolHttp], 1);
    EXPECT_EQ(counts.bytes[kLinkStatsTotalBytes], 100);
    EXPECT_EQ(counts.bytes[kLinkStatsLocalBytes], 40);
    item->Release();
    // The node never left the record explicitly. Its end has to take back the protocol count and
    // both byte sums, or a project would go on counting nodes it no longer has.
    EXPECT_EQ(m_project.m_stats->GetCounts(), CLinkCounts());
}

// Process finishes these nodes before it returns, so the result can be read at once. What exists
// becomes Downloaded, a missing path becomes Broken with a not-found error, and a remote address
// is refused as not supported.
TEST_F(LinkItem, ProcessSettlesLocalAndVirtualNodesInPlace) {
    const std::string file = WriteFile("page.txt", "12345");
    const std::string folder = m_folder.Path();
    struct {
        std::string uri;
        int32_t status, error;
        // The size in slot 1, which Process fills in for an existing file: "12345" gives 5.
        // Folders, virtual folders and failures stay at -1, the value for a size that is not
        // known.
        int64_t secondSize;
    } const cases[] = {
        {"Desktop", kLinkStatusDownloaded, 0, -1},
        {folder, kLinkStatusDownloaded, 0, -1},
        {file, kLinkStatusDownloaded, 0, 5},
        {folder + "/gone.txt", kLinkStatusBroken, kResultNotFound, -1},
        // A Windows form is never looked up relative to the working folder.
        {"C:\\page.txt", kLinkStatusBroken, kResultNotFound, -1},
        // The base node cannot fetch.
        {"http://h/x", kLinkStatusBroken, kResultNotSupported, -1},
    };
    for (const auto& c : cases) {
        CLinkItem* parent = Classified("http://parent/");
        CLinkItem* item = Classified(c.uri);
        CBaseDataItem* child = item;
        parent->AddChildren(&child, 1);
        CRecordingObserver observer;
        item->AddObserver(&observer);
        // Called while the status is still Unknown, to show that Process leaves such a node as it
        // is.
        item->Process();
        EXPECT_EQ(item->GetStatus(), kLinkStatusUnknown) << "only a Waiting node is processed";
        item->SetStatus(kLinkStatusWaiting);
        // Setting Waiting may itself have notified. Dropping what was recorded so far means that
        // the check for calls below can be met only by Process.
        observer.Forget();
        item->Process();
        EXPECT_EQ(item->GetStatus(), c.status) << c.uri;
        EXPECT_EQ(item->GetError(), c.error) << c.uri;
        EXPECT_EQ(item->GetSize(1), c.secondSize) << c.uri;
        EXPECT_FALSE(observer.Calls().empty()) << c.uri;
        item->RemoveObserver(&observer);
        parent->RemoveAllChildren();
    }
}

TEST_F(LinkItem, UserCommandsActOnThePrimaryAndOfferTheNode) {
    CSiteHolder site(kDownloadKindSite, m_folder.Path());
    CLinkItem* primary = m_nodes.Remote(site.Get(), &m_project, "http://h/a");
    CLinkItem* duplicate = m_nodes.Remote(site.Get(), &m_project, "http://h/a");
    // The order of registration decides the roles: the first node under an address is the primary
    // and the next one gets occurrence 2.
    primary->RegisterInIndex(m_project.m_index);
    duplicate->RegisterInIndex(m_project.m_index);
    ASSERT_EQ(duplicate->GetOccurrence(), 2);

    EXPECT_EQ(duplicate->Reprocess(), 0) << "a Waiting node is not done";
    // This command returns 2 where the others here return 0 or 1, so callers should test for
    // non-zero and not compare with 1.
    EXPECT_EQ(duplicate->StopProcessing(), 2);
    EXPECT_EQ(duplicate->GetStatus(), kLinkStatusStopped);
    EXPECT_EQ(duplicate->GetInfo(), 1);
    // Masking with both bits checks two things at once: the info bit is set and the full-download
    // bit is not. The command was given to the duplicate, yet the flags are read from the primary.
    EXPECT_EQ(primary->GetFlags() & (kLinkItemInfoOnly | kLinkItemFullDownload), kLinkItemInfoOnly);
    EXPECT_EQ(duplicate->GetStatus(), kLinkStatusWaiting) << "duplicates follow";
    EXPECT_EQ(primary->Download(), 0) << "a Waiting node is not fetched again";
    // Setting the status by hand takes the node out of Waiting, where Download was just refused,
    // without any fetch being run.
    primary->SetStatus(kLinkStatusInfoOnly);
    EXPECT_EQ(duplicate->Refetch(), 1);
    EXPECT_NE(primary->GetFlags() & kLinkItemFullDownload, 0u);
    // The bit is set first so that the check after Reprocess proves it was cleared and not merely
    // never set.
    primary->ChangeFlags(kLinkItemKeepExisting, 0);
    primary->SetStatus(kLinkStatusDownloaded);
    EXPECT_EQ(duplicate->Reprocess(), 1);
    EXPECT_EQ(primary->GetFlags() & kLinkItemKeepExisting, 0u);
    EXPECT_EQ(primary->GetStatus(), kLinkStatusWaiting);
    const std::vector<CLinkItem*> offered = {duplicate, duplicate, duplicate,
                                             primary,   duplicate, duplicate};
    // One entry per command, in call order: Reprocess, StopProcessing, GetInfo, Download, Refetch,
    // Reprocess. The node offered is the one the command was called on, not its primary, and the
    // two commands that returned 0 made an offer as well.
    EXPECT_EQ(m_project.m_offered, offered);

    CLinkItem* local = Classified(m_folder.Path());
    // Stopped and not Waiting, so that the 0 below comes from the node being local and not from
    // the rule that refuses Waiting nodes.
    local->SetStatus(kLinkStatusStopped);
    EXPECT_EQ(local->Download(), 0) << "a local node is never fetched";
}

TEST_F(LinkItem, ChildrenAreFoundByAddress) {
    CLinkItem* parent = Classified("http://h/");
    CLinkItem* remote = Classified("http://h/Dir/");
    CLinkItem* local = Classified("/tmp/Dir");
    CBaseDataItem* children[] = {remote, local};
    parent->AddChildren(children, 2);
    struct {
        std::string uri;
        bool ignoreCase;
        CLinkItem* found;
    } const cases[] = {
        {"http://h/Dir", false, remote},   {"http://h/dir/", true, remote},
        {"http://h/dir/", false, nullptr}, {"/tmp/Dir/", false, local},
        {"\\tmp\\Dir", false, local},      {"/tmp/dir", true, nullptr},
    };
    // The search takes a node and not a string, so each address is first classified into a node of
    // its own that never joins the tree.
    for (const auto& c : cases)
        EXPECT_EQ(parent->FindChildByAddress(Classified(c.uri), c.ignoreCase, false), c.found)
            << c.uri;
    parent->RemoveAllChildren();
}

// A carriage return followed by a line feed counts as one break and gives one blank. The reverse
// order counts as two, hence the double blank before "id", and a lone carriage return gives one.
TEST_F(LinkItem, TagMarkupLineBreaksBecomeBlanks) {
    CLinkItem* item = Classified("http://h/");
    item->SetTagMarkup("<a\r\nhref=x\n\rid=y\r>");
    EXPECT_EQ(item->GetTagMarkup(), "<a href=x  id=y >");
}

// A new node filled in one step is the node its setters make: the same fields, the same
// derived local path and protocol, and the same counts once it joins a statistics record.
TEST_F(LinkItem, NewNodeFilledInOneStepMatchesItsSetters) {
    const std::string home = std::getenv("HOME") != nullptr ? std::getenv("HOME") : "";
    struct {
        const char* address; // null: a node without an address keeps an unknown protocol
        int32_t type, category, status, kind;
        std::string localPath;
    } const cases[] = {
        {"http://h/a.html", kLinkTypeHtml, kLinkCategorySameSite, kLinkStatusWaiting,
         kLinkKindAHref, ""},
        {"ftp://h/pub/x.zip", kLinkTypeUnknown, kLinkCategoryOtherSite, kLinkStatusExternal,
         kLinkKindImgSrc, ""},
        {"file:///tmp/x.html", kLinkTypeHtml, kLinkCategorySameSite, kLinkStatusWaiting,
         kLinkKindFrameSrc, "/tmp/x.html"},
        {"~/page.html", kLinkTypeHtml, kLinkCategorySameSite, kLinkStatusWaiting, kLinkKindAHref,
         home + "/page.html"},
        {"mailto:a@b", kLinkTypeMailto, kLinkCategoryUnsupported, kLinkStatusNotSupported,
         kLinkKindMetaEmail, ""},
        {nullptr, kLinkTypeUnknown, kLinkCategoryUnsupported, kLinkStatusNotSupported,
         kLinkKindAHref, ""},
        // Out-of-range values leave their fields as they were, as the counted setters do.
        {"http://h/b", 20, 5, 15, 26, ""},
    };
    CSiteHolder site;
    for (const auto& c : cases) {
        const std::string label = c.address != nullptr ? c.address : "(none)";
        // Both nodes of a row start from the same site and constructor arguments, so any
        // difference found later comes from the way they were filled.
        CLinkItem* set = m_nodes.Keep(new CLinkItem(site.Get(), false));
        set->SetFragment("#top");
        set->SetUri("a.html");
        set->SetReferrer("http://h/");
        set->SetTagMarkup("<a\r\nhref=a.html>");
        // The column comes first and the line second, as the named fields below show. The level
        // pair works likewise: level 2, then site level 1.
        set->SetSourcePosition(7, 3);
        set->SetLinkKind(c.kind);
        set->SetLevel(2, 1);
        set->SetStatus(c.status);
        set->SetName("a name");
        set->SetType(c.type);
        if (c.address != nullptr)
            set->SetUrl(c.address);
        set->SetCategory(c.category);

        CLinkItem* filled = m_nodes.Keep(new CLinkItem(site.Get(), false));
        const uint32_t stamp = filled->GetStamp();
        CLinkItem::CNewFields fields;
        fields.fragment = "#top";
        fields.uri = "a.html";
        fields.referrer = "http://h/";
        fields.tagMarkup = "<a\r\nhref=a.html>";
        fields.column = 7;
        fields.line = 3;
        fields.linkKind = c.kind;
        fields.level = 2;
        fields.siteLevel = 1;
        fields.status = c.status;
        fields.name = "a name";
        fields.type = c.type;
        if (c.address != nullptr)
            fields.SetAddress(c.address);
        fields.category = c.category;
        // The fields are moved from here and must not be read afterwards, so the checks below
        // compare the nodes with each other and with the row.
        filled->FillNew(std::move(fields));

        EXPECT_NE(filled->GetStamp(), stamp) << label;
        EXPECT_EQ(filled->GetLocalPath(), c.localPath) << label;
        // The line break in the markup has to become a blank on both paths, so filling in one step
        // may not skip the clean-up that the setter does.
        for (CLinkItem* node : {set, filled}) {
            EXPECT_EQ(node->GetTagMarkup(), "<a href=a.html>") << label;
            EXPECT_EQ(node->GetLocalPath(), c.localPath) << label;
        }
        EXPECT_EQ(filled->GetUrl(), set->GetUrl()) << label;
        EXPECT_EQ(filled->GetAddress(), set->GetAddress()) << label;
        EXPECT_EQ(filled->GetName(), set->GetName()) << label;
        EXPECT_EQ(filled->GetUri(), set->GetUri()) << label;
        EXPECT_EQ(filled->GetReferrer(), set->GetReferrer()) << label;
        EXPECT_EQ(filled->GetFragment(), set->GetFragment()) << label;
        EXPECT_EQ(filled->GetSourceColumn(), set->GetSourceColumn()) << label;
        EXPECT_EQ(filled->GetSourceLine(), set->GetSourceLine()) << label;
        EXPECT_EQ(filled->GetLevel(), set->GetLevel()) << label;
        EXPECT_EQ(filled->GetSiteLevel(), set->GetSiteLevel()) << label;
        EXPECT_EQ(filled->GetType(), set->GetType()) << label;
        EXPECT_EQ(filled->GetStatus(), set->GetStatus()) << label;
        EXPECT_EQ(filled->GetCategory(), set->GetCategory()) << label;
        EXPECT_EQ(filled->GetLinkKind(), set->GetLinkKind()) << label;
        EXPECT_EQ(filled->GetProtocol(), set->GetProtocol()) << label;
        EXPECT_EQ(filled->GetIndexKey(), set->GetIndexKey()) << label;

        // Each node gets a record of its own, so that whole records can be compared. In a shared
        // one, an error in one node's counts could not be told from the other's.
        CLinkStats* setStats = new CLinkStats();
        CLinkStats* filledStats = new CLinkStats();
        set->AddStats(setStats);
        filled->AddStats(filledStats);
        EXPECT_EQ(filledStats->GetCounts(), setStats->GetCounts()) << label;

        // The walk filter's verdict, then the fetch bits, on the counted node.
        set->SetStatus(kLinkStatusMaxRecursion);
        set->SetCategory(kLinkCategoryExternal);
        set->ChangeFlags(kLinkItemInfoOnly, 0);
        // The two nodes take different routes to the same counts. set stays in its record and its
        // setters move the counts, while filled leaves, has its state replaced in one step and
        // joins again.
        filled->RemoveStats(filledStats);
        filled->FillNewState(kLinkStatusMaxRecursion, kLinkCategoryExternal, kLinkItemInfoOnly);
        filled->AddStats(filledStats);
        EXPECT_EQ(filled->GetFlags(), set->GetFlags()) << label;
        EXPECT_EQ(filledStats->GetCounts(), setStats->GetCounts()) << label;
        // The nodes stay in m_nodes after this pass, so they leave the records before the test
        // gives up its references to them.
        set->RemoveStats(setStats);
        filled->RemoveStats(filledStats);
        setStats->Release();
        filledStats->Release();
    }
}

// Saving, opening and counting tell link nodes from other items by their family: a node of
// any link class is one, a plain item and null are not.
TEST_F(LinkItem, FromItemKnowsLinkNodesOfEveryClassAndNothingElse) {
    CSiteHolder site;
    CLinkItem* plain = m_nodes.Keep(new CLinkItem(site.Get(), false));
    CLinkItem* remote = m_nodes.Remote(site.Get(), &m_project, "http://h/");
    // Made outside m_nodes, which holds link nodes, so the test has to release it itself at the
    // end.
    CBaseDataItem* other = testing::NewItem();
    EXPECT_EQ(CLinkItem::FromItem(plain), plain);
    EXPECT_EQ(CLinkItem::FromItem(remote), remote);
    EXPECT_EQ(CLinkItem::FromItem(other), nullptr);
    EXPECT_EQ(CLinkItem::FromItem(nullptr), nullptr);
    other->Release();
}

} // namespace
} // namespace tollaven
