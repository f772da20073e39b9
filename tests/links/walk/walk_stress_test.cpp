// A walk against nginx while a second thread adds, stops, restarts, removes and clears and gives
// the node commands at random, as the user interface may. Run under ThreadSanitizer
// (./test --tsan) it also checks the locking; under AddressSanitizer no node is released twice.

#include <gtest/gtest.h>

#include <atomic>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "links/walk/walk_project.h"
#include "tests/links/support/walk_test_support.h"
#include "tests/peers/nginx_peer.h"

namespace tollaven {
namespace {

using testing::CNginxPeer;
using testing::WaitUntil;

constexpr int kFiles = 40;

class WalkStressTest : public testing::CWalkFixture {
protected:
    void CheckQueue() {
        uint32_t read = 0, write = 0, capacity = 0;
        m_project->GetQueueIndexes(read, write, capacity);
        ASSERT_LE(read, write);
        ASSERT_LE(write, capacity);
    }
    // A node of the project chosen at random, with a reference; null when it is empty.
    CLinkItem* AnyNode(std::mt19937& random) {
        CDataItemArray items;
        m_project->GetItems(&items, nullptr);
        CLinkItem* chosen = nullptr;
        if (!items.empty())
            chosen = static_cast<CLinkItem*>(items[random() % items.size()]);
        for (CBaseDataItem* item : items) {
            if (item != chosen)
                item->Release();
        }
        return chosen;
    }
    // A page with every file twice among its children: the second of each is a duplicate.
    void AddPage(CNginxPeer& nginx, int round) {
        CSiteItem* site =
            MakeSite(nginx.Url("/index.html?round=" + std::to_string(round)), kDownloadKindSite);
        site->SetInt(kSitePreserveHost, 0);
        if (m_project->AddSite(site, false) != 1)
            return;
        CLinkItem* page = m_project->FindStartItem(site->GetTextOption(kSiteUri), true);
        if (page == nullptr)
            return;
        CDataItemArray children;
        for (int copy = 0; copy < 2; ++copy) {
            for (int i = 0; i < kFiles; ++i)
                children.push_back(MakeChild(page, nginx.Url("/f/" + std::to_string(i) + ".bin")));
        }
        m_project->AddChildLinks(page, children);
        m_project->Wake();
        page->Release();
    }
};

TEST_F(WalkStressTest, RandomCommandsDuringAWalkKeepTheInvariants) {
    CNginxPeer nginx;
    if (!CNginxPeer::IsInstalled())
        TOLLAVEN_MISSING_PEER("nginx");
    ASSERT_TRUE(nginx.Start()) << nginx.GetError();
    nginx.WriteFile("index.html", "<html></html>");
    for (int i = 0; i < kFiles; ++i)
        nginx.WriteFile("f/" + std::to_string(i) + ".bin", std::string(2000 + i, 'a' + i % 26));

    AddPage(nginx, 0);
    std::atomic<bool> done{false};
    std::thread commands([&] {
        std::mt19937 random(12345);
        for (int step = 0; step < 300 && !done.load(); ++step) {
            CLinkItem* node = AnyNode(random);
            switch (random() % 10) {
            case 0:
                AddPage(nginx, step + 1);
                break;
            case 1:
                m_project->StopItems();
                break;
            case 2:
                m_project->Restart(0, kRestartStoppedAndExternal);
                break;
            case 3:
                if (node != nullptr)
                    m_project->RemoveItem(node);
                break;
            case 4:
                if (random() % 4 == 0)
                    m_project->Clear();
                break;
            case 5:
                if (node != nullptr)
                    node->Download();
                break;
            case 6:
                if (node != nullptr)
                    node->Refetch();
                break;
            case 7:
                if (node != nullptr)
                    node->StopProcessing();
                break;
            default:
                if (node != nullptr) {
                    // What a view reads while the walk changes the node.
                    (void)node->GetResultText();
                    (void)node->GetDisplayText();
                }
                m_project->Wake();
                break;
            }
            if (node != nullptr)
                node->Release();
            std::this_thread::sleep_for(std::chrono::milliseconds(random() % 8));
        }
    });
    for (int i = 0; i < 200; ++i) {
        CheckQueue();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    done.store(true);
    commands.join();

    // Once the last walk has ended nothing is left Waiting: every Waiting primary was queued.
    m_project->Wake();
    ASSERT_TRUE(WaitUntil([&] { return !m_project->IsRunning(); }, testing::kTransferWaitMs));
    CheckQueue();
    EXPECT_EQ(m_project->GetWaitingCount(), 0u);
    for (CLinkItem* node : Nodes()) {
        SCOPED_TRACE(node->GetUrl());
        if (node->IsPrimary())
            EXPECT_NE(node->GetStatus(), kLinkStatusWaiting);
        else
            EXPECT_EQ(node->GetTask(false), nullptr); // a duplicate is never fetched
        EXPECT_NE(node->GetStatus(), kLinkStatusProcessing);
    }
}

} // namespace
} // namespace tollaven
