// Walks through the real transfer manager and HTTP session against nginx and a counting origin
// on loopback: what each end of a transfer makes of a node, many files under the connection
// limit, local start paths, stopping and restarting, and the refusals of AddSite.

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/base/result_code.h"
#include "core/url/link_type.h"
#include "links/tree/link_stats.h"
#include "links/walk/walk_project.h"
#include "tests/links/support/walk_test_support.h"
#include "tests/net/support/counting_http_server.h"
#include "tests/peers/nginx_peer.h"
#include "tests/peers/pyftpd_peer.h"
#include "tests/support/fake_shell_namespace.h"

namespace tollaven {
namespace {

namespace fs = std::filesystem;
using testing::CCountingHttpServer;
using testing::CNginxPeer;
using testing::CPyftpdPeer;
using testing::kTransferWaitMs;
using testing::ReadFile;
using testing::Sha256Of;
using testing::WaitUntil;

// Parent folders are made first because std::ofstream does not create them. Binary mode keeps the
// byte count equal to data.size(), and an existing file is overwritten.
void WriteLocal(const fs::path& path, const std::string& data) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary | std::ios::trunc) << data;
}

class WalkProjectTest : public testing::CWalkFixture {};

TEST_F(WalkProjectTest, EndOfTheTransferBecomesTheStartNodesStatus) {
    CNginxPeer nginx;
    if (!CNginxPeer::IsInstalled())
        TOLLAVEN_MISSING_PEER("nginx");
    ASSERT_TRUE(
        nginx.Start("location = /moved { return 302 http://localhost:$server_port/f.bin; }"))
        << nginx.GetError();
    // The body is 70000 bytes plus "end", 70003 in total. The tail differs from the filler, so a
    // cut or shifted download changes the hash as well as the size.
    const std::string body(70000, 'x');
    nginx.WriteFile("f.bin", body + "end");
    // One hash serves the HTTP, redirected and FTP cases, because the FTP server is given the same
    // bytes.
    const std::string served = Sha256Of(nginx.DocumentRoot() + "/f.bin");
    CPyftpdPeer ftp;
    if (!CPyftpdPeer::IsInstalled())
        TOLLAVEN_MISSING_PEER("pyftpdlib");
    ASSERT_TRUE(ftp.Start()) << ftp.Output();
    ftp.WriteFile("pub/f.bin", body + "end");
    const int64_t size = static_cast<int64_t>(body.size() + 3);
    struct {
        std::string url;
        int32_t status;
        int32_t error;
        int32_t type;
        bool child; // the bytes arrive through a Redirected node's child
    } const cases[] = {
        // A downloaded file has nothing to parse: it ends Downloaded & Parsed without links.
        {nginx.Url("/f.bin"), kLinkStatusParsed, 0, kLinkTypeFile, false},
        {nginx.Url("/missing.bin"), kLinkStatusBroken, kResultRemoteNotFound, kLinkTypeUnknown,
         false},
        {nginx.Url("/moved"), kLinkStatusRedirected, 0, kLinkTypeHttpRedirect, true},
        {ftp.Url("/pub/f.bin"), kLinkStatusParsed, 0, kLinkTypeFile, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        // More than one case fetches f.bin, so the folder is emptied and the project cleared;
        // otherwise a file or node of an earlier case could change the result of the next.
        fs::remove_all(m_folder / "dl");
        fs::create_directories(m_folder / "dl");
        m_project->Clear();
        EXPECT_EQ(Walk(MakeSite(c.url, kDownloadKindFile)), kWalkDone);
        CLinkItem* start = StartItem();
        ASSERT_NE(start, nullptr);
        // Statuses are compared by name so that a failure prints words rather than numbers.
        EXPECT_EQ(GetLinkStatusName(start->GetStatus()), GetLinkStatusName(c.status));
        EXPECT_EQ(start->GetError(), c.error);
        EXPECT_EQ(start->GetType(), c.type);
        CLinkItem* fetched = start;
        if (c.child) {
            ASSERT_EQ(start->GetChildCount(), 1);
            fetched = static_cast<CLinkItem*>(start->GetChild(0, false));
            EXPECT_EQ(fetched->GetLevel(), 1);
            EXPECT_EQ(fetched->GetCategory(), kLinkCategoryOtherSite);
            // Only the front of the address is checked, since the port is chosen at run time.
            EXPECT_EQ(fetched->GetUrl().find("http://localhost:"), 0u);
            EXPECT_EQ(GetLinkStatusName(fetched->GetStatus()),
                      GetLinkStatusName(kLinkStatusParsed));
        } else {
            EXPECT_EQ(start->GetChildCount(), 0);
        }
        // This looks at the node that got the bytes, not at the start node: for /moved the start
        // is Redirected while its child is Parsed, so the fetched count must still be 70003.
        const bool downloaded = fetched->GetStatus() == kLinkStatusParsed;
        // Every end counts the traffic of its request; only a download counts what it fetched.
        const CLinkCounts counts = m_project->GetLinkStats()->GetCounts();
        if (c.url.starts_with("http:")) {
            EXPECT_GT(counts.bytes[0], 0);
        }
        EXPECT_GT(counts.bytes[1], 0);
        EXPECT_EQ(counts.bytes[2], downloaded ? size : 0);
        if (downloaded) {
            EXPECT_EQ(Sha256Of(fetched->GetLocalPath()), served);
            EXPECT_EQ(fetched->GetSize(0), size);
            EXPECT_EQ(fetched->GetSize(1), size);
            // At least the file size, not exactly it, because the protocol's own bytes are traffic
            // too.
            EXPECT_GE(counts.bytes[1], size);
        }
        // Only a downloaded node lets its task go; a transfer that ended otherwise stays there.
        CTransferTask* task = fetched->GetTask(false);
        // One comparison checks both directions: the task is gone after a download, and still
        // there for /missing.bin.
        EXPECT_EQ(task == nullptr, downloaded);
        // A start node that was downloaded has no task and reports kTaskNew. The start of /moved
        // reports kTaskStopped even though its child was downloaded, because its own request ended
        // in a redirect.
        EXPECT_EQ(start->GetTaskState(), c.status == kLinkStatusParsed ? kTaskNew : kTaskStopped);
    }
}

TEST_F(WalkProjectTest, ManyFilesNeverPassTheConnectionsPerSite) {
    CCountingHttpServer server(20);
    // The page has no links, so the first walk ends with the start node alone and the test hangs
    // the 200 files under it by hand.
    server.AddFile("/index.html", "<html></html>");
    for (int i = 0; i < 200; ++i)
        server.AddFile("/f/" + std::to_string(i) + ".bin", "file " + std::to_string(i));
    GetSettingsStore()->SetInt(kSettingMaxConnectsPerSite, 3);
    CSiteItem* site = MakeSite(server.Url("/index.html"), kDownloadKindSite);
    ASSERT_EQ(Walk(site), kWalkDone);
    CLinkItem* start = StartItem();
    ASSERT_NE(start, nullptr);
    CDataItemArray children;
    for (int i = 0; i < 200; ++i)
        children.push_back(MakeChild(start, server.Url("/f/" + std::to_string(i) + ".bin")));
    // Read before Wake, because the walk may end before this thread goes on, and WaitForWalk needs
    // the number of walks that had ended earlier.
    const int before = m_walks.load();
    m_project->AddChildLinks(start, children);
    m_project->Wake();
    EXPECT_EQ(WaitForWalk(before), kWalkDone);
    ASSERT_EQ(start->GetChildCount(), 200);
    for (int i = 0; i < 200; ++i) {
        auto* child = static_cast<CLinkItem*>(start->GetChild(i, false));
        SCOPED_TRACE(child->GetUrl());
        EXPECT_EQ(child->GetStatus(), kLinkStatusParsed);
        // The contents differ from file to file, so data written to the wrong node's path would
        // show here.
        EXPECT_EQ(ReadFile(child->GetLocalPath()), "file " + std::to_string(i));
    }
    EXPECT_LE(server.PeakConnections(), 3);
    // The 200 files and the page itself.
    EXPECT_EQ(m_project->GetLinkStats()->CountFinished(true), 201);
}

// A local file ends as Downloaded, not as Parsed like a fetched one, and its size is read from
// disk.
TEST_F(WalkProjectTest, LocalFileStartEndsWithoutATransfer) {
    const fs::path local = m_folder / "here" / "data.bin";
    WriteLocal(local, "twelve bytes");
    EXPECT_EQ(Walk(MakeSite(local.string(), kDownloadKindFile)), kWalkDone);
    CLinkItem* start = StartItem();
    ASSERT_NE(start, nullptr);
    EXPECT_EQ(GetLinkStatusName(start->GetStatus()), GetLinkStatusName(kLinkStatusDownloaded));
    EXPECT_EQ(start->GetSize(1), 12);
    EXPECT_EQ(start->GetTask(false), nullptr);
    // With no task on the node and the queue stamp still 0, nothing was handed to the transfer
    // manager.
    EXPECT_EQ(m_manager->GetQueueStamp(0), 0u);
}

TEST_F(WalkProjectTest, StopEndsEveryFetchAndRestartFinishesTheWalk) {
    CCountingHttpServer server(300);
    server.AddFile("/index.html", "<html></html>");
    for (int i = 0; i < 30; ++i)
        server.AddFile("/s/" + std::to_string(i) + ".bin", std::string(100, 'a' + i % 26));
    ASSERT_EQ(Walk(MakeSite(server.Url("/index.html"), kDownloadKindSite)), kWalkDone);
    CLinkItem* start = StartItem();
    CDataItemArray children;
    for (int i = 0; i < 30; ++i)
        children.push_back(MakeChild(start, server.Url("/s/" + std::to_string(i) + ".bin")));
    int before = m_walks.load();
    m_project->AddChildLinks(start, children);
    m_project->Wake();
    // Stop has to meet a fetch in progress. Without this wait it could come before the walk has
    // taken up a node, and the test would not cover running transfers.
    ASSERT_TRUE(WaitUntil([&] {
        return m_project->GetLinkStats()->GetCounts().byStatus[kLinkStatusProcessing] > 0;
    }));
    m_project->Stop();
    EXPECT_EQ(WaitForWalk(before), kWalkStopped);
    EXPECT_FALSE(m_project->IsRunning());
    int stopped = 0;
    for (CLinkItem* node : Nodes()) {
        EXPECT_NE(node->GetStatus(), kLinkStatusWaiting) << node->GetUrl();
        EXPECT_NE(node->GetStatus(), kLinkStatusProcessing) << node->GetUrl();
        // The count is kept to be compared with what Restart takes up below.
        stopped += node->GetStatus() == kLinkStatusStopped ? 1 : 0;
    }
    // Guards the later comparison: had no node been stopped, Restart could return 0 and still
    // match.
    EXPECT_GT(stopped, 0);
    std::vector<ITaskItem*> tasks;
    m_manager->GetTasksAfter(0, tasks, true);
    for (ITaskItem* task : tasks) {
        // A task's thread may outlive the end of the walk, so its state is read only once the
        // thread is gone.
        EXPECT_TRUE(WaitUntil([&] { return !task->HasThread(); }, kTransferWaitMs));
        EXPECT_NE(task->GetState(), kTaskRunning);
        EXPECT_NE(task->GetState(), kTaskQueued);
        // GetTasksAfter handed out references here, and this gives them back after the last use of
        // the task.
        task->Release();
    }

    // The stopped walk has raised the counter, so the earlier value would let the wait return at
    // once with the old result.
    before = m_walks.load();
    // Restart sets the walk going by itself, so no Wake follows. Files finished before the stop
    // are not taken again, which is why the return value equals the stopped count.
    EXPECT_EQ(m_project->Restart(0, kRestartStoppedAndExternal), stopped);
    EXPECT_EQ(WaitForWalk(before), kWalkDone);
    for (int i = 0; i < 30; ++i)
        EXPECT_EQ(static_cast<CLinkItem*>(start->GetChild(i, false))->GetStatus(),
                  kLinkStatusParsed);
}

TEST_F(WalkProjectTest, DeeperRestartRaisesRecursionUpToItsLimit) {
    const fs::path local = m_folder / "here" / "a.bin";
    WriteLocal(local, "a");
    struct {
        int32_t recursion;
        int32_t after;
        int32_t taken;
    } const cases[] = {{999, 1000, 1}, {1000, 1000, 0}, {5, 7, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.recursion);
        m_project->Clear();
        CSiteItem* site = MakeSite(local.string(), kDownloadKindSite);
        site->SetInt(kSiteRecursion, c.recursion);
        ASSERT_EQ(Walk(site), kWalkDone);
        CLinkItem* start = StartItem();
        // Nothing listens on port 1: the node ends Broken once it is walked.
        CLinkItem* deep = MakeChild(start, "http://127.0.0.1:1/deep.bin");
        // Set by hand, as if the walk had left the node out for its depth; this is the status the
        // deeper restart looks for.
        deep->SetStatus(kLinkStatusMaxRecursion);
        CDataItemArray children{deep};
        m_project->AddChildLinks(start, children);
        const int before = m_walks.load();
        EXPECT_EQ(m_project->Restart(2, kRestartDeeper), c.taken);
        EXPECT_EQ(site->GetIntOption(kSiteRecursion), c.after);
        // When no node is taken there is no new walk to wait for.
        if (c.taken > 0) {
            EXPECT_EQ(WaitForWalk(before), kWalkDone);
        }
    }
}

// Wake leaves a project without nodes idle and Restart finds nothing to take, but an explicit
// Start still succeeds and reports a finished walk.
TEST_F(WalkProjectTest, EmptyProjectEndsAtOnce) {
    m_project->Wake();
    EXPECT_FALSE(m_project->IsRunning());
    EXPECT_EQ(m_project->Restart(0, kRestartCount), 0);
    ASSERT_TRUE(m_project->Start());
    EXPECT_EQ(WaitForWalk(0), kWalkDone);
}

TEST_F(WalkProjectTest, AddSiteRefusals) {
    const fs::path local = m_folder / "here";
    fs::create_directories(local);
    // This walk makes the folder a known address, which the first three cases then repeat.
    EXPECT_EQ(Walk(MakeSite(local.string(), kDownloadKindSite)), kWalkDone);
    struct {
        std::string uri;
        int32_t kind;
        int32_t added;
    } const cases[] = {
        {local.string(), kDownloadKindSite, 0},
        {local.string() + "/", kDownloadKindSite, 0},
        {local.string() + "\\", kDownloadKindPage, 0},
        {"", kDownloadKindSite, 0},
        {local.string() + "/other", kDownloadKindSite, 1},
    };
    // The project is not cleared between cases. A trailing slash or backslash does not make a new
    // address, nor does another kind of job, while a path below the known one is accepted even
    // though it does not exist on disk.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.uri);
        EXPECT_EQ(m_project->AddSite(MakeSite(c.uri, c.kind), false), c.added);
    }
    // A job on "My Computer" starts there when it is given an address that is not local.
    CSiteItem* mine = MakeSite("http://example.invalid/", kDownloadKindMyComputer);
    m_project->AddSite(mine, false);
    EXPECT_EQ(mine->GetTextOption(kSiteUri), "My Computer");
    // Clearing first takes even a known address, and leaves it the only start item.
    EXPECT_EQ(m_project->AddSite(MakeSite(local.string(), kDownloadKindSite), true), 1);
    EXPECT_EQ(m_project->GetStartItemCount(), 1);
}

TEST_F(WalkProjectTest, FtpStartOfAFolderJobHangsUnderItsDirectories) {
    CSiteItem* site = MakeSite("ftp://127.0.0.1:1/pub/a/b.bin", 1);
    EXPECT_EQ(Walk(site), kWalkDone);
    std::vector<std::string> chain;
    // Goes down only while there is exactly one child, so a missing or extra node shortens the
    // chain and fails the comparison.
    for (CLinkItem* node = StartItem(); node != nullptr;
         node = node->GetChildCount() == 1 ? static_cast<CLinkItem*>(node->GetChild(0, false))
                                           : nullptr) {
        chain.push_back(node->GetUrl() + " " + std::string(GetLinkStatusName(node->GetStatus())) +
                        " " + std::to_string(node->GetType()));
    }
    // Nothing listens on port 1: the fetch of the start node ends Broken.
    const std::string list = std::to_string(kLinkTypeFtpList);
    // The directory nodes come from the address alone, as no server answers. StartItem gives the
    // topmost directory, not the address the job was given.
    EXPECT_EQ(chain, (std::vector<std::string>{
                         "ftp://127.0.0.1:1/pub/ Is External " + list,
                         "ftp://127.0.0.1:1/pub/a/ Is External " + list,
                         "ftp://127.0.0.1:1/pub/a/b.bin Broken " + list,
                     }));
}

// Records the lines of a report.
class CRecordingSink : public IWalkReportSink {
public:
    // The text is copied, because a string_view need not stay valid after the call.
    void WriteLine(int32_t number, std::string_view text) override {
        m_lines.push_back(std::to_string(number) + " " + std::string(text));
    }
    // Only notes the call: the test keeps the sink on its stack, so it must not delete itself.
    void Release() override { m_released = true; }
    std::vector<std::string> m_lines;
    bool m_released = false;
};

TEST_F(WalkProjectTest, ReportModeWritesItsReportInsteadOfWalking) {
    CRecordingSink sink;
    // Setting a sink is enough to start the run; neither Start nor Wake is called, and the second
    // sink may be null.
    m_project->SetReportSinks(&sink, nullptr);
    EXPECT_EQ(WaitForWalk(0), kWalkReportDone);
    EXPECT_EQ(sink.m_lines, std::vector<std::string>{"0 No report."});
    EXPECT_TRUE(sink.m_released);
}

TEST_F(WalkProjectTest, LocalStartOfAFolderJobHangsUnderItsFolders) {
    const fs::path local = m_folder / "tree" / "leaf";
    fs::create_directories(local);
    CSiteItem* site = MakeSite(local.string(), 1);
    EXPECT_EQ(Walk(site), kWalkDone);
    CLinkItem* top = StartItem();
    ASSERT_NE(top, nullptr);
    EXPECT_EQ(top->GetLocalPath(), "/");
    CLinkItem* node = top;
    std::string path;
    // Follows the single folder on the path at each step; other entries on disk beside it get no
    // node. The leaf is empty, so the loop ends there. If the top had no child, path would stay
    // empty and the check below would fail.
    while (node->GetChildCount() == 1) {
        node = static_cast<CLinkItem*>(node->GetChild(0, false));
        // The folders above the start do not count as depth, so the leaf is still at level 0.
        EXPECT_EQ(node->GetLevel(), 0);
        path = node->GetLocalPath();
    }
    EXPECT_EQ(path, local.string());
    EXPECT_EQ(node->GetType(), kLinkTypeLocalFolder);
    // The leaf is found as a start item by its own address, although it hangs below "/".
    EXPECT_NE(m_project->FindStartItem(local.string(), false), nullptr);
}

TEST_F(WalkProjectTest, ShellRootsStandAboveALocalStartsFolders) {
    // Created before the job so that the walk sees its roots and not those of the machine running
    // the test.
    testing::CFakeShellNamespace fake;
    CSiteItem* site = MakeSite(fake.Desktop() + "/folder", 1);
    EXPECT_EQ(Walk(site), kWalkDone);
    CDataItemArray items;
    m_project->GetItems(&items, nullptr);
    std::vector<std::string> tops;
    for (CBaseDataItem* item : items) {
        auto* node = static_cast<CLinkItem*>(item);
        if (node->GetParent(false) == nullptr)
            tops.push_back(node->GetName() + " " + std::to_string(node->GetType()) + " " +
                           std::string(GetLinkStatusName(node->GetStatus())));
        // GetItems hands out a reference with each node, so nodes that have a parent are released
        // here too.
        item->Release();
    }
    const std::string shell = " " + std::to_string(kLinkTypeVirtualFolder) + " Is External";
    // The order counts. "/" appears twice: once as a virtual folder among the shell roots, and
    // last as the local folder that heads the start path.
    EXPECT_EQ(tops, (std::vector<std::string>{
                        "Desktop" + shell,
                        "/" + shell,
                        fake.Home() + shell,
                        "/mnt/data" + shell,
                        "/mnt/with blank" + shell,
                        "/ " + std::to_string(kLinkTypeLocalFolder) + " Is External",
                    }));
}

} // namespace
} // namespace tollaven
