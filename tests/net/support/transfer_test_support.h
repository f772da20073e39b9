#pragma once
// What the whole-engine tests share: tasks that complete and release themselves, the settings
// of a fresh installation, and reading back a downloaded file.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <random>
#include <string>

#include "core/log/log.h"
#include "core/settings/setting_ids.h"
#include "core/settings/settings_schema.h"
#include "core/settings/settings_store.h"
#include "net/resource/remote_property_ids.h"
#include "net/resource/remote_resource.h"
#include "net/transfer/session_pool.h"
#include "net/transfer/transfer_manager.h"
#include "net/transfer/transfer_task.h"

namespace tollaven::testing {

constexpr uint32_t kTransferWaitMs = 120000;

struct STaskRelease {
    void operator()(CTransferTask* task) const {
        task->Complete();
        task->Release();
    }
};
using CTaskPtr = std::unique_ptr<CTransferTask, STaskRelease>;

inline std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Bytes that do not compress, the same for the same seed.
inline std::string RandomBytes(size_t count, uint64_t seed) {
    std::mt19937_64 generator(seed);
    std::string bytes(count, '\0');
    for (size_t i = 0; i + 8 <= count; i += 8) {
        const uint64_t word = generator();
        std::memcpy(&bytes[i], &word, 8);
    }
    return bytes;
}

// The SHA-256 digest that the standard tool computes, in hexadecimal.
inline std::string Sha256Of(const std::filesystem::path& path) {
    const std::string command = "sha256sum '" + path.string() + "'";
    FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr)
        return "";
    char digest[65] = {};
    const size_t read = std::fread(digest, 1, 64, pipe);
    ::pclose(pipe);
    return std::string(digest, read);
}

// A new folder under /tmp named after `prefix`, the pool's own sessions, and every setting at
// its default (HTTP/1.1 with keep-alive, every login method on). "" when no folder was made.
inline std::filesystem::path PrepareEngineTest(const std::string& prefix) {
    std::string folder = "/tmp/" + prefix + "_XXXXXX";
    if (mkdtemp(folder.data()) == nullptr)
        return {};
    GetSessionPool()->SetSessionFactory(nullptr);
    CSettingsSchema* schema = GetSettingsSchema();
    schema->RegisterDefaults(kSettingsGroupAll);
    for (int i = 0; i < schema->GetEntryCount(); ++i)
        CSettingsSchema::ApplyDefault(schema->GetEntry(i), *GetSettingsStore());
    return folder;
}

// A test of whole transfers: its folder, fresh settings and a running transfer manager, and
// tasks queued, run to their end and read back. `Configure` sets what the test needs before the
// manager starts.
class CEngineTest : public ::testing::Test {
protected:
    explicit CEngineTest(std::string prefix) : m_prefix(std::move(prefix)) {}

    void SetUp() override {
        m_folder = PrepareEngineTest(m_prefix);
        ASSERT_FALSE(m_folder.empty());
        SetSetting(kSettingMaxConnects, 10);
        SetSetting(kSettingMaxConnectsPerSite, 4);
        SetSetting(kSettingConnectionDelay, 0);
        Configure();
        m_manager->Start();
    }
    void TearDown() override {
        m_manager->Stop();
        m_manager->Release();
        GetSessionPool()->CloseSessions(0);
        std::filesystem::remove_all(m_folder);
    }
    virtual void Configure() {}
    static void SetSetting(uint16_t id, int32_t value) { GetSettingsStore()->SetInt(id, value); }

    static CRemoteResource MakeRequest(const std::string& url, const std::filesystem::path& local,
                                       int32_t kind = kTaskKindDownload, int32_t flags = 0) {
        CRemoteResource request;
        EXPECT_TRUE(request.SetUrl(url));
        request.SetLocalPath(local.string());
        request.SetTaskKind(kind, flags);
        return request;
    }
    // A task for the request, queued and started.
    CTaskPtr Queue(const CRemoteResource& request) {
        CTaskPtr task(new CTransferTask());
        EXPECT_TRUE(task->SetRequest(request));
        m_manager->AddTask(task.get());
        task->Queue();
        m_manager->Wake();
        return task;
    }
    // A download task for `url` into `local`, queued and started.
    CTaskPtr Queue(const std::string& url, const std::filesystem::path& local, int32_t flags = 0) {
        return Queue(MakeRequest(url, local, kTaskKindDownload, flags));
    }
    // Runs the task (again) to its end; its result.
    int32_t Finish(CTransferTask* task) {
        EXPECT_TRUE(task->WaitForThread(kTransferWaitMs, nullptr));
        return task->GetResult();
    }
    // Runs a task for the request to its end, kept as the last task; its result.
    int32_t Run(const CRemoteResource& request) {
        m_last = Queue(request);
        return Finish(m_last.get());
    }
    int32_t Download(const std::string& url, const std::filesystem::path& local,
                     int32_t flags = 0) {
        return Run(MakeRequest(url, local, kTaskKindDownload, flags));
    }
    static std::string LogOf(CTransferTask* task) {
        CLog* log = task->GetTaskLog();
        std::string text = log != nullptr ? log->GetText() : "";
        if (log != nullptr)
            log->Release();
        return text;
    }
    std::string LastLog() { return LogOf(m_last.get()); }

    const std::string m_prefix;
    std::filesystem::path m_folder;
    CTransferManager* m_manager = new CTransferManager();
    CTaskPtr m_last;
};

} // namespace tollaven::testing
