#pragma once
// The fixture of the whole-engine tests: a transfer manager of its own running over the settings
// of a fresh installation (at most 4 connections a site, one retry, no delay between tries), a
// temporary folder for the downloads, and tasks run to their end with their logs and requests
// read back.

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>

#include "core/log/log.h"
#include "core/settings/setting_ids.h"
#include "core/settings/settings_store.h"
#include "net/resource/remote_property_ids.h"
#include "net/resource/remote_resource.h"
#include "net/transfer/session_pool.h"
#include "net/transfer/transfer_manager.h"
#include "net/transfer/transfer_task.h"
#include "tests/net/support/transfer_test_support.h"

namespace tollaven::testing {

class CEngineTest : public ::testing::Test {
protected:
    // `prefix` names the temporary folder.
    explicit CEngineTest(std::string prefix) : m_prefix(std::move(prefix)) {}

    void SetUp() override {
        m_folder = PrepareEngineTest(m_prefix);
        ASSERT_FALSE(m_folder.empty());
        SetSetting(kSettingMaxConnects, 10);
        SetSetting(kSettingMaxConnectsPerSite, 4);
        SetSetting(kSettingConnectionRetries, 1);
        SetSetting(kSettingTransferRetries, 1);
        SetSetting(kSettingConnectionDelay, 0);
        m_manager->Start();
    }
    void TearDown() override {
        m_manager->Stop();
        m_manager->Release();
        GetSessionPool()->CloseSessions(0);
        std::filesystem::remove_all(m_folder);
    }
    static void SetSetting(uint16_t id, int32_t value) { GetSettingsStore()->SetInt(id, value); }

    // A task of `kind` for `url` into `local`, changed by `prepare`, queued and started.
    CTaskPtr Queue(const std::string& url, const std::filesystem::path& local, int32_t flags = 0,
                   int32_t kind = kTaskKindDownload,
                   const std::function<void(CRemoteResource&)>& prepare = {}) {
        CRemoteResource request;
        EXPECT_TRUE(request.SetUrl(url));
        request.SetLocalPath(local.string());
        request.SetTaskKind(kind, flags);
        if (prepare)
            prepare(request);
        CTaskPtr task(new CTransferTask());
        EXPECT_TRUE(task->SetRequest(request));
        m_manager->AddTask(task.get());
        task->Queue();
        m_manager->Wake();
        return task;
    }
    // Runs the task (again) to its end; its result.
    int32_t Finish(CTransferTask* task) {
        EXPECT_TRUE(task->WaitForThread(kTransferWaitMs, nullptr));
        return task->GetResult();
    }
    // Queue and Finish; the task stays in m_last.
    int32_t Download(const std::string& url, const std::filesystem::path& local, int32_t flags = 0,
                     int32_t kind = kTaskKindDownload,
                     const std::function<void(CRemoteResource&)>& prepare = {}) {
        m_last = Queue(url, local, flags, kind, prepare);
        return Finish(m_last.get());
    }
    static std::string LogOf(CTransferTask* task) {
        CLog* log = task->GetTaskLog();
        std::string text = log != nullptr ? log->GetText() : "";
        if (log != nullptr)
            log->Release();
        return text;
    }
    std::string LastLog() const { return LogOf(m_last.get()); }
    // The request of the last task as the task left it.
    CRemoteResource LastRequest() const {
        CRemoteResource request;
        m_last->GetRequest(request);
        return request;
    }

    std::string m_prefix;
    std::filesystem::path m_folder;
    CTransferManager* m_manager = new CTransferManager();
    CTaskPtr m_last;
};

} // namespace tollaven::testing
