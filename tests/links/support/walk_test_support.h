#pragma once
// What the walker tests share: a project walking through a transfer manager of the test's own,
// the ends of its walks, nodes made as a parse makes them, and an owner that answers the replace
// question from a thread of its own.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "core/settings/setting_ids.h"
#include "core/settings/settings_store.h"
#include "links/remote/remote_link_item.h"
#include "links/site/site_item.h"
#include "links/tree/link_item.h"
#include "links/walk/walk_project.h"
#include "net/session/request_broker.h"
#include "net/transfer/session_pool.h"
#include "net/transfer/transfer_manager.h"
#include "tests/net/support/transfer_test_support.h"
#include "tests/support/wait_until.h"

namespace tollaven::testing {

// Waits until `ended`; true when it came alone. A reader that still waits in the open of the
// pipe at `pipe` is then let go by a writer that opens and closes it, so that a test of a wait
// that should not happen fails rather than hangs.
inline bool WaitOrOpenPipe(const std::atomic<bool>& ended, const std::string& pipe) {
    const bool alone = WaitUntil([&] { return ended.load(); });
    while (!ended.load()) {
        const int out = ::open(pipe.c_str(), O_WRONLY | O_NONBLOCK);
        if (out >= 0)
            ::close(out);
        std::this_thread::yield();
    }
    return alone;
}

// A walker project of its own over a transfer manager of its own, with the settings of a fresh
// installation and a private download folder.
class CWalkFixture : public ::testing::Test {
protected:
    void SetUp() override {
        m_folder = PrepareEngineTest("tollaven_walk");
        ASSERT_FALSE(m_folder.empty());
        CSettingsStore* store = GetSettingsStore();
        store->SetInt(kSettingMaxConnects, 10);
        store->SetInt(kSettingMaxConnectsPerSite, 4);
        store->SetInt(kSettingConnectionRetries, 1);
        store->SetInt(kSettingTransferRetries, 1);
        store->SetInt(kSettingConnectionDelay, 0);
        store->SetText(kSettingDownloadFolder, (m_folder / "downloads").string());
        std::filesystem::create_directories(m_folder / "dl");
        m_manager->Start();
        SetFetchServices({m_manager, &m_broker});
        m_project->SetOwnerCallback(&CWalkFixture::OnFinish, this);
    }
    void TearDown() override {
        for (CBaseDataItem* item : m_held)
            item->Release();
        m_held.clear();
        m_project->Close();
        m_project->Release();
        m_broker.SetCallback(nullptr);
        SetFetchServices({});
        m_manager->Stop();
        m_manager->Release();
        GetSessionPool()->CloseSessions(0);
        std::filesystem::remove_all(m_folder);
    }

    static void OnFinish(void* context, int32_t code, int32_t) {
        auto* self = static_cast<CWalkFixture*>(context);
        if (code == 0)
            return;
        self->m_lastCode.store(code);
        self->m_walks.fetch_add(1);
    }

    // A site item of `kind` for `uri` into the folder "dl", with one reference for the test.
    CSiteItem* MakeSite(const std::string& uri, int32_t kind) {
        auto* site = new CSiteItem(uri);
        site->SetInt(kSiteDownloadKind, kind);
        site->SetText(kSiteDestination, (m_folder / "dl").string());
        m_sites.push_back(site);
        return site;
    }
    // Adds the site and waits until the walk that follows has ended; its finish code.
    int32_t Walk(CSiteItem* site) {
        const int before = m_walks.load();
        EXPECT_EQ(m_project->AddSite(site, false), 1);
        return WaitForWalk(before);
    }
    int32_t WaitForWalk(int before) {
        EXPECT_TRUE(WaitUntil([&] { return m_walks.load() > before; }, kTransferWaitMs));
        EXPECT_TRUE(WaitUntil([&] { return !m_project->IsRunning(); }, kTransferWaitMs));
        return m_lastCode.load();
    }
    CLinkItem* StartItem() { return m_project->FindItem(m_project->GetLastStartId(), false); }
    // A child of a page as the page's parse makes it: one level deeper, fetched whole.
    CLinkItem* MakeChild(CLinkItem* page, const std::string& url) {
        CRemoteLinkItem* child = CRemoteLinkItem::Create(page->GetSiteItem(), false, m_project);
        child->SetUrl(url);
        child->SetName(url);
        child->SetUri(url);
        child->SetLevel(page->GetLevel() + 1, page->GetSiteLevel() + 1);
        child->SetCategory(kLinkCategorySameSite);
        child->ChangeFlags(kLinkItemFullDownload, 0);
        child->SetStatus(kLinkStatusWaiting);
        return child;
    }
    // Every node of the project, each with a reference, released with the fixture.
    std::vector<CLinkItem*> Nodes() {
        CDataItemArray items;
        m_project->GetItems(&items, nullptr);
        std::vector<CLinkItem*> nodes;
        for (CBaseDataItem* item : items) {
            nodes.push_back(static_cast<CLinkItem*>(item));
            m_held.push_back(item);
        }
        return nodes;
    }

    ~CWalkFixture() override {
        for (CSiteItem* site : m_sites)
            site->Release();
    }

    std::filesystem::path m_folder;
    CTransferManager* m_manager = new CTransferManager();
    CRequestBroker m_broker{100, 60000};
    CWalkProject* m_project = CWalkProject::Create();
    std::atomic<int> m_walks{0};
    std::atomic<int32_t> m_lastCode{0};
    std::vector<CSiteItem*> m_sites;
    std::vector<CBaseDataItem*> m_held;
};

// Answers every replace question with the answers of a script, from a thread of its own. Before
// the first answer it waits until the test opens the gate. A rename answer takes the next path
// of `renames`.
class CScriptedOwner : public IRequestOwner {
public:
    CScriptedOwner(CRequestBroker& broker, int32_t answer, std::vector<std::string> renames = {})
        : m_broker(broker), m_answer(answer), m_renames(std::move(renames)) {
        m_thread = std::thread([this] { Loop(); });
        m_broker.SetCallback(this);
    }
    ~CScriptedOwner() override {
        m_broker.SetCallback(nullptr);
        {
            std::lock_guard lock(m_mutex);
            m_done = true;
            m_gateOpen = true;
        }
        m_changed.notify_all();
        m_thread.join();
    }

    bool NotifyRequestsChanged() override {
        {
            std::lock_guard lock(m_mutex);
            m_pending = true;
        }
        m_changed.notify_all();
        return true;
    }
    void OpenGate() {
        {
            std::lock_guard lock(m_mutex);
            m_gateOpen = true;
        }
        m_changed.notify_all();
    }
    int Questions() const { return m_questions.load(); }

private:
    void Loop() {
        std::unique_lock lock(m_mutex);
        for (;;) {
            m_changed.wait(lock, [&] { return m_pending || m_done; });
            if (m_done)
                return;
            m_pending = false;
            CUserRequest request;
            lock.unlock();
            const bool found = m_broker.FindRequest(request, kRequestReplaceFile);
            lock.lock();
            if (!found)
                continue;
            m_changed.wait(lock, [&] { return m_gateOpen; });
            if (m_done)
                return;
            request.m_answer = m_answer;
            request.m_taken = true;
            if (m_answer == 4 && m_renameIndex < m_renames.size())
                request.m_existingFile.m_path = m_renames[m_renameIndex++];
            m_questions.fetch_add(1);
            lock.unlock();
            m_broker.AnswerRequest(request);
            lock.lock();
            m_pending = true; // another question may already wait
        }
    }

    CRequestBroker& m_broker;
    const int32_t m_answer;
    std::vector<std::string> m_renames;
    size_t m_renameIndex = 0;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_pending = false;
    bool m_gateOpen = false;
    bool m_done = false;
    std::atomic<int> m_questions{0};
    std::thread m_thread;
};

} // namespace tollaven::testing
