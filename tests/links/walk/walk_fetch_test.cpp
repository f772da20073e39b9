// What a remote node makes of what the last transfers learned (the resource-info cache), and the
// start nodes of URL masks walked against a counting origin on loopback.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "core/text/date_text.h"
#include "core/url/link_type.h"
#include "links/walk/walk_project.h"
#include "net/resource/remote_property_ids.h"
#include "net/resource/remote_resource.h"
#include "net/resource/resource_info_cache.h"
#include "net/transfer/transfer_task.h"
#include "tests/links/support/walk_test_support.h"
#include "tests/net/support/counting_http_server.h"

namespace tollaven {
namespace {

namespace fs = std::filesystem;
using testing::CCountingHttpServer;
using testing::ReadFile;

// What a finished transfer of `url` learned: a file of `size` bytes, learned just now.
void StoreFacts(const std::string& url, int64_t size) {
    CRemoteResource facts;
    // A fatal assertion leaves only this helper; the calling test runs on without stored facts and
    // fails at its own expectations.
    ASSERT_TRUE(facts.SetUrl(url));
    facts.SetInt(kPropLinkType, kLinkTypeFile);
    facts.SetInt64(kPropRemoteSize, size);
    facts.SetText(kPropInfoTime, FormatDateTimeFixed(CDateTime::NowLocal(), ""));
    // The cache is reached through a global accessor, not the fixture, so the tests here keep to
    // different addresses and do not read each other's facts.
    GetSingletonResourceInfo()->Store(facts);
}

// Adds nodes that can be started by hand with StartFetch, so that a single fetch decision can be
// examined without a whole walk.
class WalkFetchTest : public testing::CWalkFixture {
protected:
    // A Waiting remote node of `url` with its local file at `local`, not in any tree.
    CRemoteLinkItem* MakeNode(CSiteItem* site, const std::string& url, const fs::path& local) {
        CRemoteLinkItem* node = CRemoteLinkItem::Create(site, false, m_project);
        node->SetUrl(url);
        node->SetLocalPath(local.string());
        node->ChangeFlags(kLinkItemFullDownload, 0);
        node->SetStatus(kLinkStatusWaiting);
        // The fixture releases what is in m_held, so tests use the returned pointer without
        // releasing it.
        m_held.push_back(node);
        return node;
    }
};

TEST_F(WalkFetchTest, LocalCheckComparesTheFileWithWhatWasLearned) {
    // The stored size is 4 bytes wherever facts are known. A local file of 4 bytes then counts as
    // Downloaded, while one of 2 bytes, a missing file or a folder of that name leaves the node
    // InfoOnly. Without facts there is nothing to compare with, so the node is Offline even when a
    // file exists.
    struct {
        const char* name;
        bool known;
        int64_t localSize; // -1: no file; -2: a folder
        int32_t status;
    } const cases[] = {
        {"none", false, -1, kLinkStatusOffline},   {"unknown-file", false, 4, kLinkStatusOffline},
        {"gone", true, -1, kLinkStatusInfoOnly},   {"folder", true, -2, kLinkStatusInfoOnly},
        {"whole", true, 4, kLinkStatusDownloaded}, {"partial", true, 2, kLinkStatusInfoOnly},
    };
    CSiteItem* site = MakeSite("http://127.0.0.1:1/", kDownloadKindLocalCheck);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string url = std::string("http://127.0.0.1:1/check/") + c.name;
        const fs::path local = m_folder / "dl" / c.name;
        if (c.known)
            StoreFacts(url, 4);
        // A size of -1 falls through both branches and leaves the path empty.
        if (c.localSize == -2)
            fs::create_directories(local);
        else if (c.localSize >= 0)
            std::ofstream(local, std::ios::binary)
                << std::string(static_cast<size_t>(c.localSize), 'z');
        CRemoteLinkItem* node = MakeNode(site, url, local);
        // The check is finished when this returns: the status is read straight away, and no task
        // may be left on the node.
        node->StartFetch();
        EXPECT_EQ(GetLinkStatusName(node->GetStatus()), GetLinkStatusName(c.status));
        EXPECT_EQ(node->GetTask(false), nullptr);
        // Size 0 is the remote size from the cache, not that of the file: the partial case has 2
        // bytes on disk and still reports 4. Unknown stays -1.
        EXPECT_EQ(node->GetSize(0), c.known ? 4 : -1);
    }
    // The queue's stamp has not moved after all the cases, so none of them handed a transfer to
    // the manager.
    EXPECT_EQ(m_manager->GetQueueStamp(0), 0u);
}

TEST_F(WalkFetchTest, CacheOptionGivesTheRequestWhatWasLearned) {
    // A manager that never starts keeps the task queued for the test to read.
    CTransferManager* idle = new CTransferManager();
    // Nodes find their transfer manager through these services, so the swap has to come before any
    // StartFetch.
    SetFetchServices({idle, &m_broker});
    const std::string url = "http://127.0.0.1:1/cached.bin";
    StoreFacts(url, 1234);
    // The facts are stored for both passes; only the site's cache option differs. With 0 the
    // request must look as if nothing had been learned, with 1 it carries the size 1234 and the
    // flag to resume.
    for (const int32_t cache : {0, 1}) {
        SCOPED_TRACE(cache);
        CSiteItem* site = MakeSite(url, kDownloadKindSite);
        site->SetInt(kSiteCache, cache);
        CRemoteLinkItem* node = MakeNode(site, url, m_folder / "dl" / "cached.bin");
        node->ChangeFlags(0, kLinkItemKeepExisting);
        node->StartFetch();
        // The node counts as Processing once its task is queued, though the idle manager never
        // runs it.
        EXPECT_EQ(node->GetStatus(), kLinkStatusProcessing);
        CTransferTask* task = node->GetTask(false);
        ASSERT_NE(task, nullptr);
        CRemoteResource request;
        // Reads back the request as the task holds it, which is what a transfer would have worked
        // from.
        task->GetRequest(request);
        EXPECT_EQ(request.GetTaskKind(), kTaskKindDownload);
        EXPECT_EQ(request.TestTaskFlag(kTaskFlagBinaryResume), cache == 1);
        EXPECT_EQ(request.GetInt64Or(kPropRemoteSize, -1), cache == 1 ? 1234 : -1);
        EXPECT_EQ(node->GetSize(0), cache == 1 ? 1234 : -1);
        // Ends the queued task before the next pass makes another node for the same address and
        // local file, and before the idle manager goes.
        node->Stop(true);
    }
    // The fixture's manager is put back first, so the services never name a manager that has been
    // released.
    SetFetchServices({m_manager, &m_broker});
    idle->Stop();
    idle->Release();
}

TEST_F(WalkFetchTest, WalkedTransferTeachesTheCache) {
    CCountingHttpServer server;
    server.AddFile("/taught.bin", "seven b");
    EXPECT_EQ(Walk(MakeSite(server.Url("/taught.bin"), kDownloadKindFile)), kWalkDone);
    // This request starts with nothing but its address, so the size found after Lookup must come
    // from the cache. The body "seven b" has 7 bytes; -1 would mean that the walk stored no size.
    CRemoteResource request;
    ASSERT_TRUE(request.SetUrl(server.Url("/taught.bin")));
    ASSERT_EQ(GetSingletonResourceInfo()->Lookup(request), 1);
    EXPECT_EQ(request.GetInt64Or(kPropRemoteSize, -1), 7);
}

TEST_F(WalkFetchTest, UrlMaskStartsOneChildPerAddress) {
    CCountingHttpServer server;
    for (int i = 1; i <= 3; ++i)
        server.AddFile("/m" + std::to_string(i) + ".bin", "mask " + std::to_string(i));
    // Children sit at level 1. A site with recursion 1 lists them but leaves them at MaxRecursion;
    // with recursion 2 they are fetched and end as Parsed. A file download fetches them at
    // recursion 1 as well.
    struct {
        const char* name;
        std::string uri;
        int32_t kind;
        int32_t recursion;
        // The mask <1-3> gives 3 addresses. The last case would give 100000 * 2 = 200000, which is
        // over the limit, and then none is made instead of a first part of them.
        int children;
        // Also decides below whether a walk is expected. The 0 of the last case is never compared,
        // as there is no child to compare it with.
        int32_t childStatus;
        bool note;
    } const cases[] = {
        // A file download fetches every address although its recursion is 1.
        {"file", server.Url("/m<1-3>.bin"), kDownloadKindFile, 1, 3, kLinkStatusParsed, false},
        {"shallow site", server.Url("/m<1-3>.bin"), kDownloadKindSite, 1, 3,
         kLinkStatusMaxRecursion, false},
        {"deep site", server.Url("/m<1-3>.bin"), kDownloadKindSite, 2, 3, kLinkStatusParsed, false},
        // Too many addresses: none is made, and the start node says so.
        {"too many", server.Url("/x<1-100000>-<1-2>.bin"), kDownloadKindFile, 1, 0, 0, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Project and download folder are emptied for each case, so the start node and the files
        // read below belong to this case and not to an earlier one with the same addresses.
        m_project->Clear();
        fs::remove_all(m_folder / "dl");
        fs::create_directories(m_folder / "dl");
        CSiteItem* site = MakeSite(c.uri, c.kind);
        site->SetInt(kSiteGenericUrl, 1);
        site->SetInt(kSiteRecursion, c.recursion);
        site->SetInt(kSitePreserveHost, 0);
        // Nothing waits when no address is to be fetched: no walk starts then.
        if (c.childStatus == kLinkStatusParsed) {
            EXPECT_EQ(Walk(site), kWalkDone);
        } else {
            // One site adds one start node, so the result is 1 however many addresses its mask
            // names.
            EXPECT_EQ(m_project->AddSite(site, false), 1);
            EXPECT_FALSE(m_project->IsRunning());
        }
        CLinkItem* start = StartItem();
        ASSERT_NE(start, nullptr);
        EXPECT_EQ(start->GetType(), kLinkTypeGenericUrl);
        // The start node ends as Parsed even when its mask was refused, so the note is what tells
        // the two outcomes apart.
        EXPECT_EQ(start->GetStatus(), kLinkStatusParsed);
        EXPECT_EQ(!start->GetNote().empty(), c.note);
        ASSERT_EQ(start->GetChildCount(), c.children);
        for (int i = 0; i < c.children; ++i) {
            auto* child = static_cast<CLinkItem*>(start->GetChild(i, false));
            // Children keep the order of the mask: index 0 is m1.bin, index 2 is m3.bin.
            EXPECT_EQ(child->GetUrl(), server.Url("/m" + std::to_string(i + 1) + ".bin"));
            EXPECT_EQ(child->GetLevel(), 1);
            EXPECT_EQ(GetLinkStatusName(child->GetStatus()), GetLinkStatusName(c.childStatus));
            // Only fetched children have a file to read. Its text names the address it was served
            // for, so a mix-up between children would show.
            if (c.childStatus == kLinkStatusParsed) {
                EXPECT_EQ(ReadFile(child->GetLocalPath()), "mask " + std::to_string(i + 1));
            }
        }
    }
}

} // namespace
} // namespace tollaven
