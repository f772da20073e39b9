/*
 * Checks what a link node shows to the user: its result text, the text of each list column, its
 * display name, icon and progress, along with the text and icon of a task state. Two builders
 * prepare the nodes. One makes a lone remote or local node, the other a primary and a duplicate
 * under a new address, and both pass the node to a shared step that sets type and status. Apart
 * from the column and display-name tests, each test runs a table whose rows become one node or one
 * call each.
 */
#include <gtest/gtest.h>

#include <string>

#include "core/base/result_code.h"
#include "core/tasks/task_item.h"
#include "links/tree/link_item.h"
#include "links/tree/link_item_texts.h"
#include "tests/links/support/link_test_support.h"

namespace tollaven {
namespace {

using testing::CNodes;
using testing::CSiteHolder;
using testing::CTestProject;

// Nodes of any type, status and error, remote or local, primary or duplicate.
class LinkItemTexts : public ::testing::Test {
protected:
    // The address is set before the status, so the node is already remote or local when it is
    // shaped. The local path names a file that is never created, as the texts depend only on the
    // node's own fields.
    CLinkItem* Node(bool local, int32_t type, int32_t status, int32_t error = 0) {
        CLinkItem* item = m_nodes.Keep(new CLinkItem(m_site.Get(), false));
        item->SetUrl(local ? m_folder.Path() + "/x" : "http://h/x");
        Shape(*item, type, status, error);
        return item;
    }
    // The second node of a fresh address; its primary is made first.
    CLinkItem* Duplicate(int32_t type, int32_t status, int32_t error = 0) {
        const std::string url = "http://h/d" + std::to_string(++m_addresses);
        CLinkItem* primary = m_nodes.Remote(m_site.Get(), &m_project, url);
        CLinkItem* item = m_nodes.Remote(m_site.Get(), &m_project, url);
        // The primary has to be registered first, since the order of registration decides which of
        // the two is the duplicate.
        primary->RegisterInIndex(m_project.m_index);
        item->RegisterInIndex(m_project.m_index);
        // An EXPECT is needed here: the ASSERT macros return without a value and so do not compile
        // in a function that returns a pointer.
        EXPECT_EQ(item->GetOccurrence(), 2);
        // Starts the duplicate from a known status, whatever registering left it with.
        item->SetStatus(kLinkStatusWaiting);
        Shape(*item, type, status, error);
        return item;
    }
    // A break goes through SetBroken because only that call carries an error. For any other status
    // the error argument is ignored.
    static void Shape(CLinkItem& item, int32_t type, int32_t status, int32_t error) {
        item.SetType(type);
        if (status == kLinkStatusBroken)
            item.SetBroken(error);
        else
            item.SetStatus(status);
    }

    // The site below is built from this folder's path, and members are initialised in the order of
    // declaration, so the folder has to stay first.
    testing::CTempFolder m_folder{"link-texts"};
    CSiteHolder m_site{kDownloadKindSite, m_folder.Path()};
    CTestProject m_project;
    CNodes m_nodes;
    int m_addresses = 0;
};

// The text is put together from the status, the cause of a break and a note on broken links below
// the node. Not every error adds a cause: an access error gives "Broken, access denied", but a
// remote not-found error gives plain "Broken".
TEST_F(LinkItemTexts, ResultTextNamesTheStatusOrWhatAFetchedNodeHolds) {
    struct {
        bool local;
        int32_t type, status, error;
        bool brokenChildren;
        const char* text;
    } const cases[] = {
        {false, kLinkTypeUnknown, kLinkStatusUnknown, 0, false, "Unknown"},
        {false, kLinkTypeFile, kLinkStatusWaiting, 0, false, "Waiting"},
        {false, kLinkTypeFile, kLinkStatusBroken, kResultNotFound, false, "Broken, not found"},
        {false, kLinkTypeHtml, kLinkStatusBroken, kResultAccessDenied, true,
         "Broken, access denied, contains broken links"},
        {false, kLinkTypeFile, kLinkStatusBroken, kResultRemoteNotFound, false, "Broken"},
        {false, kLinkTypeFile, kLinkStatusStopped, 0, true, "Stopped, contains broken links"},
        // A fetched node says what it holds, and that replaces every addition.
        {false, kLinkTypeHtml, kLinkStatusDownloaded, 0, true, "OK (downloaded HTML)"},
        {false, kLinkTypeHtml, kLinkStatusParsed, 0, false, "OK (downloaded HTML)"},
        {false, kLinkTypeFtpList, kLinkStatusParsed, 0, false, "OK (FTP list)"},
        {false, kLinkTypeText, kLinkStatusDownloaded, 0, false, "OK (downloaded file)"},
        {false, kLinkTypeUrlList, kLinkStatusDownloaded, 0, false, "OK (downloaded file)"},
        {false, kLinkTypeArchive, kLinkStatusDownloaded, 0, false, "OK (downloaded file)"},
        {true, kLinkTypeHtml, kLinkStatusParsed, 0, false, "OK (local HTML)"},
        {true, kLinkTypeText, kLinkStatusDownloaded, 0, false, "OK (local file)"},
        {true, kLinkTypeVideo, kLinkStatusDownloaded, 0, false, "OK (local file)"},
        // Other types keep the status text.
        {true, kLinkTypeFtpList, kLinkStatusDownloaded, 0, false, "Downloaded"},
        {false, kLinkTypeUnknown, kLinkStatusDownloaded, 0, false, "Downloaded"},
        {false, kLinkTypeFtpLink, kLinkStatusParsed, 0, true,
         "Downloaded & Parsed, contains broken links"},
        {true, kLinkTypeLocalFolder, kLinkStatusDownloaded, 0, false, "Downloaded"},
    };
    for (const auto& c : cases) {
        CLinkItem* item = Node(c.local, c.type, c.status, c.error);
        // Raises the count directly, which spares the row a real broken child and a tree to hold
        // it.
        if (c.brokenChildren)
            item->AdjustBrokenChildren(1);
        EXPECT_EQ(item->GetResultText(), c.text) << c.text;
        EXPECT_EQ(GetLinkItemColumnText(*item, kLinkColumnResult, false), c.text);
    }
}

TEST_F(LinkItemTexts, EveryColumnHasItsText) {
    CLinkItem* parent = Node(false, kLinkTypeHtml, kLinkStatusParsed);
    CLinkItem* first = Node(false, kLinkTypeImage, kLinkStatusWaiting);
    // A duplicate is used so that the name column has an occurrence to show, as in "Logo (2)".
    // With the last argument false the same column gives only "Logo".
    CLinkItem* item = Duplicate(kLinkTypeImage, kLinkStatusDownloaded);
    CBaseDataItem* children[] = {first, item};
    parent->AddChildren(children, 2);
    // The counter is passed by reference and handed to the children in order. The numbers start at
    // zero while the text counts from one, so item's number 7 is shown as "8".
    int32_t counter = 6;
    parent->NumberDescendants(counter);
    item->SetName("Logo");
    item->SetReferrer("http://h/page.html");
    item->SetNote("kept for later");
    item->SetLinkKind(kLinkKindImgSrc);
    // Shown in units of 1024 * 1024 bytes with two decimals: 1234567 / 1048576 is 1.177, hence
    // "1.18 MB".
    item->SetSize(1234567, 0);
    // The month is printed before the day, so the 5th of March comes out as "03/05/2024".
    item->SetDate(CDateTime::FromParts(2024, 3, 5, 6, 7, 8));

    // The position in this array is the column number, and the loop runs up to the result column.
    // A new column needs its text at the matching place, or the loop compares shifted texts or
    // reads past the end.
    const std::string expected[] = {
        "Logo (2)", item->GetUrl(),        "http://h/page.html",
        "2", // second child
        "8", // numbered from 6: first is 6, this one 7
        "1.18 MB",  "03/05/2024 06:07:08", "IMG SRC",
        "IMAGE",    "kept for later",      "OK (downloaded file)",
    };
    for (int column = 0; column <= kLinkColumnResult; ++column)
        EXPECT_EQ(GetLinkItemColumnText(*item, column, true), expected[column]) << column;
    EXPECT_EQ(GetLinkItemColumnText(*item, kLinkColumnName, false), "Logo");
    // The result column is the last of eleven, numbered 0 to 10, so 11 is the first number past
    // the end. An unknown column gives an empty text and not an error.
    EXPECT_EQ(GetLinkItemColumnText(*item, 11, true), "");
    EXPECT_EQ(GetLinkItemColumnText(*item, -1, true), "");

    // A node never fetched has no size, date or place to show.
    CLinkItem* bare = Node(false, kLinkTypeUnknown, kLinkStatusUnknown);
    EXPECT_EQ(GetLinkItemColumnText(*bare, kLinkColumnSize, true), "");
    EXPECT_EQ(GetLinkItemColumnText(*bare, kLinkColumnDate, true), "");
    EXPECT_EQ(GetLinkItemColumnText(*bare, kLinkColumnIndex, true), "0");
    EXPECT_EQ(GetLinkItemColumnText(*bare, kLinkColumnKind, true), "Not tagged");
}

// Only the root of a drive shows its path in place of its name. The name itself is kept and still
// comes back from GetDisplayName, and a folder one level down, "C:\\data", shows its name as
// usual.
TEST_F(LinkItemTexts, DisplayTextOfADriveRootIsItsPath) {
    CLinkItem* root = Node(true, kLinkTypeLocalFolder, kLinkStatusParsed);
    root->SetUrl("C:\\");
    root->SetName("Local Disk");
    EXPECT_EQ(root->GetDisplayText(), "C:\\");
    EXPECT_EQ(root->GetDisplayName(true), "Local Disk");

    CLinkItem* folder = Node(true, kLinkTypeLocalFolder, kLinkStatusParsed);
    folder->SetUrl("C:\\data");
    folder->SetName("data");
    EXPECT_EQ(folder->GetDisplayText(), "data");
    CLinkItem* duplicate = Duplicate(kLinkTypeFile, kLinkStatusWaiting);
    duplicate->SetName("x");
    EXPECT_EQ(duplicate->GetDisplayText(), "x (2)");
}

// The type is looked at first, so a mail address keeps icon 6 even when it is Broken. Plain icons
// drop the special forms for lists, folders and HTML: a parsed FTP list changes from 13 to 4, and
// fetched HTML with broken children shows 4 where it would otherwise show 26.
TEST_F(LinkItemTexts, IconFollowsTypeThenStatus) {
    enum EShape { kRemote, kLocal, kDuplicate };
    struct {
        EShape shape;
        int32_t type, status, error;
        bool brokenChildren, plain;
        // The same numbers serve the task states tested below, for instance 10 for a redirect
        // outside and 20 for a break with an OK result. Renumbering an icon means changing both
        // tables.
        int32_t icon;
    } const cases[] = {
        // Types that are never fetched, whatever their status.
        {kRemote, kLinkTypeMailto, kLinkStatusBroken, 7, false, true, 6},
        {kRemote, kLinkTypeScript, kLinkStatusWaiting, 0, false, false, 6},
        {kRemote, kLinkTypeGenericUrl, kLinkStatusWaiting, 0, false, true, 25},
        {kRemote, kLinkTypeForm, kLinkStatusWaiting, 0, false, false, 9},
        {kRemote, kLinkTypeAnchor, kLinkStatusWaiting, 0, false, false, 21},
        // Redirects, filtered and offline nodes.
        {kRemote, kLinkTypeHttpRedirect, kLinkStatusWaiting, 0, false, false, 10},
        {kRemote, kLinkTypeFile, kLinkStatusRedirected, 0, false, false, 10},
        {kRemote, kLinkTypeFtpList, kLinkStatusFiltered, 0, false, false, 6},
        {kRemote, kLinkTypeFile, kLinkStatusOffline, 0, false, true, 24},
        // Lists and folders, entered or not, unless plain icons are asked for.
        {kRemote, kLinkTypeUrlList, kLinkStatusWaiting, 0, false, false, 25},
        {kRemote, kLinkTypeUrlList, kLinkStatusMaxRecursion, 0, false, false, 27},
        {kRemote, kLinkTypeFtpList, kLinkStatusParsed, 0, false, false, 13},
        {kRemote, kLinkTypeFtpList, kLinkStatusExternal, 0, false, false, 16},
        {kLocal, kLinkTypeLocalFolder, kLinkStatusParsed, 0, false, false, 14},
        {kLocal, kLinkTypeLocalFolder, kLinkStatusMaxRecursion, 0, false, false, 15},
        {kRemote, kLinkTypeFtpList, kLinkStatusParsed, 0, false, true, 4},
        {kLocal, kLinkTypeLocalFolder, kLinkStatusWaiting, 0, false, true, 2},
        // By status.
        {kRemote, kLinkTypeUnknown, kLinkStatusUnknown, 0, false, false, 0},
        {kRemote, kLinkTypeFile, kLinkStatusWaiting, 0, false, false, 2},
        {kRemote, kLinkTypeFile, kLinkStatusProcessing, 0, false, false, 3},
        {kRemote, kLinkTypeHtml, kLinkStatusParsing, 0, false, false, 3},
        {kRemote, kLinkTypeHtml, kLinkStatusDownloaded, 0, true, false, 26},
        {kRemote, kLinkTypeHtml, kLinkStatusParsed, 0, false, false, 11},
        {kDuplicate, kLinkTypeHtml, kLinkStatusParsed, 0, false, false, 12},
        {kRemote, kLinkTypeHtml, kLinkStatusParsed, 0, true, true, 4},
        {kRemote, kLinkTypeImage, kLinkStatusDownloaded, 0, false, false, 4},
        {kDuplicate, kLinkTypeImage, kLinkStatusDownloaded, 0, false, false, 8},
        {kDuplicate, kLinkTypeHtml, kLinkStatusDownloaded, 0, false, true, 8},
        {kLocal, kLinkTypeFile, kLinkStatusInfoOnly, 0, false, false, 5},
        {kRemote, kLinkTypeFile, kLinkStatusInfoOnly, 0, false, false, 22},
        {kDuplicate, kLinkTypeFile, kLinkStatusInfoOnly, 0, false, false, 23},
        {kRemote, kLinkTypeFile, kLinkStatusBroken, kResultHttpRedirectOutside, false, false, 10},
        {kRemote, kLinkTypeFile, kLinkStatusBroken, kResultStoppedByOwner, false, false, 6},
        {kRemote, kLinkTypeFile, kLinkStatusBroken, kResultOk, false, false, 20},
        {kRemote, kLinkTypeFile, kLinkStatusBroken, kResultStopped, false, false, 1},
        {kRemote, kLinkTypeFile, kLinkStatusBroken, kResultNotFound, false, false, 7},
        {kRemote, kLinkTypeFile, kLinkStatusNotSupported, 0, false, false, 7},
        {kRemote, kLinkTypeFile, kLinkStatusStopped, 0, false, false, 1},
        {kRemote, kLinkTypeFile, kLinkStatusMaxRecursion, 0, false, false, 18},
        {kRemote, kLinkTypeFile, kLinkStatusExternal, 0, false, false, 6},
    };
    for (const auto& c : cases) {
        // Whether a node is a duplicate depends on the index and cannot be set by a field, so
        // these rows need the builder that makes a pair.
        CLinkItem* item = c.shape == kDuplicate
                              ? Duplicate(c.type, c.status, c.error)
                              : Node(c.shape == kLocal, c.type, c.status, c.error);
        if (c.brokenChildren)
            item->AdjustBrokenChildren(1);
        EXPECT_EQ(GetLinkItemIcon(*item, c.plain), c.icon)
            << "type " << c.type << ", status " << c.status << ", error " << c.error;
    }
}

// A stopped task takes its text and icon from the result, a finished one from its kind, and the
// other states ignore both. A result without a text of its own appears as a number, as in "Error
// 77777", and a state outside the known range, 6 or -1, gives "unknown" with icon 5.
TEST(TaskStateText, EveryStateHasItsTextAndIcon) {
    struct {
        int32_t state, result, kind;
        const char* text;
        int32_t icon;
    } const cases[] = {
        {kTaskNew, 0, 1, "new", 0},
        {kTaskStopped, kResultStoppedByOwner, 1, "skipped", 6},
        {kTaskStopped, kResultOk, 1, "suspended", 20},
        {kTaskStopped, kResultStopped, 1, "stopped", 1},
        {kTaskStopped, kResultHttpRedirectOutside, 1, "external redirect", 10},
        {kTaskStopped, kResultNotFound, 1, "not found", 7},
        {kTaskStopped, 77777, 1, "Error 77777", 7},
        {kTaskQueued, 0, 1, "waiting", 2},
        {kTaskRunning, 0, 1, "working", 3},
        {kTaskFinished, 0, 6, "info OK", 22},
        {kTaskFinished, 0, 1, "downloaded", 4},
        {kTaskFinished, 0, 8, "downloaded", 4},
        {kTaskFinished, 0, 2, "uploaded", 4},
        {kTaskFinished, 0, 0, "finished", 4},
        {kTaskCompleted, 0, 1, "deleted", 28},
        {6, 0, 1, "unknown", 5},
        {-1, 0, 1, "unknown", 5},
    };
    for (const auto& c : cases) {
        // Starts with other content to show that the call replaces the text and does not append to
        // it.
        std::string text = "old";
        EXPECT_EQ(GetTaskStateText(c.state, c.result, c.kind, &text), c.icon) << c.text;
        EXPECT_EQ(text, c.text);
        // The text is optional: with a null pointer the call has to return the same icon.
        EXPECT_EQ(GetTaskStateText(c.state, c.result, c.kind, nullptr), c.icon) << c.text;
    }
}

// For a remote node, progress is the second size as a share of the first: 50 of 200 is 25. An
// unknown total, or more bytes than the total, gives -1, and 0 of 0 counts as done, where a plain
// division would fail. A local node is judged differently: 10 of 500 gives 0 and not 2, and a
// second size of 0 gives 100.
TEST_F(LinkItemTexts, ProgressOfRemoteAndLocalNodes) {
    struct {
        bool local;
        int64_t first, second;
        double percent;
    } const cases[] = {
        {false, 200, 50, 25.0}, {false, 200, 200, 100.0}, {false, -1, 50, -1.0},
        {false, 0, 0, 100.0},   {false, 10, 20, -1.0},    {true, 500, 10, 0.0},
        {true, 500, 0, 100.0},
    };
    for (const auto& c : cases) {
        CLinkItem* item = Node(c.local, kLinkTypeFile, kLinkStatusWaiting);
        item->SetSize(c.first, 0);
        item->SetSize(c.second, 1);
        EXPECT_DOUBLE_EQ(GetProgress(*item), c.percent)
            << c.local << " " << c.first << " " << c.second;
    }
}

} // namespace
} // namespace tollaven
