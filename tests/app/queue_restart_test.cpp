// A site walk across a restart of the program, against nginx on loopback: the queue is saved
// while the walk runs, the document closes, and a new document opens the file and walks on. The
// download folder ends as an uninterrupted walk leaves it.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <memory>
#include <string>

#include "app/downloader_doc.h"
#include "links/tree/link_stats.h"
#include "tests/links/support/fixture_site.h"
#include "tests/links/support/walk_test_support.h"
#include "tests/peers/nginx_peer.h"

namespace tollaven {
namespace {

namespace fs = std::filesystem;
using testing::CNginxPeer;

// The answer that replaces every file already there: a resumed walk finds the part of the
// file that was being fetched when the program closed.
constexpr int32_t kReplaceAll = 2;

class QueueRestartTest : public testing::CWalkFixture {
protected:
    // A site walk of the fixture site into `folder`.
    CSiteItem* SiteWalk(const fs::path& folder) {
        CSiteItem* site = MakeSite(m_nginx.Url("/index.html"), kDownloadKindSite);
        site->SetInt(kSiteRecursion, 3);
        site->SetText(kSiteDestination, folder.string());
        return site;
    }
    std::unique_ptr<CDownloaderDoc> NewDocument() {
        auto document = std::make_unique<CDownloaderDoc>();
        document->GetProject()->SetOwnerCallback(&CWalkFixture::OnFinish, this);
        return document;
    }
    // The SHA-256 of every file below the folder, by its path inside it.
    static std::map<std::string, std::string> Digests(const fs::path& folder) {
        std::map<std::string, std::string> digests;
        for (const auto& entry : fs::recursive_directory_iterator(folder)) {
            if (entry.is_regular_file())
                digests[fs::relative(entry.path(), folder).string()] =
                    testing::Sha256Of(entry.path());
        }
        return digests;
    }

    // The status of the project's node of `url`; -1 when there is none.
    static int32_t StatusOf(CWalkProject* project, const std::string& url) {
        CDataItemArray items;
        project->GetItems(&items, nullptr);
        int32_t status = -1;
        for (CBaseDataItem* item : items) {
            auto* node = static_cast<CLinkItem*>(item);
            if (node->GetUrl() == url)
                status = node->GetStatus();
            item->Release();
        }
        return status;
    }

    CNginxPeer m_nginx;
};

TEST_F(QueueRestartTest, AWalkSavedWhileRunningEndsAsAnUninterruptedOne) {
    // One file takes a few seconds, so that the walk is still under way when the queue is
    // saved, and its part on disk has to be replaced when the walk goes on.
    if (!CNginxPeer::IsInstalled() || !m_nginx.Start("location = /slow.bin { limit_rate 64k; }"))
        TOLLAVEN_MISSING_PEER("nginx");
    ASSERT_TRUE(testing::WriteFixtureSite(m_nginx));
    std::string slow;
    for (int i = 0; slow.size() < 256 * 1024; ++i)
        slow += std::to_string(i * 7919) + "\n";
    m_nginx.WriteFile("slow.bin", slow);
    m_nginx.WriteFile("index.html", testing::ReadFile(m_nginx.DocumentRoot() + "/index.html") +
                                        "<a href=\"slow.bin\">slow</a>");
    // One connection: the links behind the slow file wait for it.
    GetSettingsStore()->SetInt(kSettingMaxConnectsPerSite, 1);
    testing::CScriptedOwner owner(m_broker, kReplaceAll);
    owner.OpenGate();

    const fs::path whole = m_folder / "whole";
    {
        std::unique_ptr<CDownloaderDoc> document = NewDocument();
        const int before = m_walks.load();
        ASSERT_EQ(document->GetProject()->AddSite(SiteWalk(whole), false), 1);
        EXPECT_EQ(WaitForWalk(before), kWalkDone);
    }

    const fs::path resumed = m_folder / "resumed";
    const fs::path queue = m_folder / "TransferQueue.tvn";
    {
        std::unique_ptr<CDownloaderDoc> document = NewDocument();
        CWalkProject* project = document->GetProject();
        // Halfway: the start page parsed, the pages it links to fetched and held before their
        // parse, so that the file keeps them fetched and not parsed.
        project->HoldParses(1);
        ASSERT_EQ(project->AddSite(SiteWalk(resumed), false), 1);
        ASSERT_TRUE(testing::WaitUntil(
            [&] { return StatusOf(project, m_nginx.Url("/frames.html")) == kLinkStatusDownloaded; },
            testing::kTransferWaitMs));
        ASSERT_TRUE(project->IsRunning());
        ASSERT_TRUE(document->OnSaveDocument(queue.string()));
    }

    std::unique_ptr<CDownloaderDoc> document = NewDocument();
    CWalkProject* project = document->GetProject();
    project->HoldWake(true);
    ASSERT_TRUE(document->OnOpenDocument(queue.string()));
    EXPECT_EQ(document->GetLoadResult(), EQueueFileLoad::kLoaded);
    // Halfway indeed: the held page is to be fetched again, its frames not yet found.
    EXPECT_EQ(StatusOf(project, m_nginx.Url("/frames.html")), kLinkStatusWaiting);
    EXPECT_EQ(StatusOf(project, m_nginx.Url("/frame1.html")), -1);
    EXPECT_NE(Digests(resumed), Digests(whole));
    const int before = m_walks.load();
    project->HoldWake(false);
    project->Wake();
    EXPECT_EQ(WaitForWalk(before), kWalkDone);
    EXPECT_EQ(Digests(resumed), Digests(whole));
    EXPECT_EQ(project->GetLinkStats()->GetCounts().byStatus[kLinkStatusWaiting], 0);
}

} // namespace
} // namespace tollaven
