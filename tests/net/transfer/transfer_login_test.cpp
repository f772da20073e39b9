// Logins through the whole engine (transfer manager, tasks, session pool, HTTP session and the
// built-in authentication) against real servers on loopback: nginx with auth_basic for Basic,
// Apache with mod_auth_gssapi and gss-ntlmssp for NTLM and Negotiate. The user is a test owner
// of the request broker; logins that worked land in the process's password store.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "core/base/result_code.h"
#include "core/log/log.h"
#include "core/settings/setting_ids.h"
#include "core/settings/settings_schema.h"
#include "core/settings/settings_store.h"
#include "net/auth/password_store.h"
#include "net/resource/remote_property_ids.h"
#include "net/resource/remote_resource.h"
#include "net/transfer/session_pool.h"
#include "net/transfer/transfer_manager.h"
#include "net/transfer/transfer_task.h"
#include "tests/net/support/login_answerer.h"
#include "tests/net/support/transfer_test_support.h"
#include "tests/peers/apache_peer.h"
#include "tests/peers/nginx_peer.h"

namespace tollaven {
namespace {

namespace fs = std::filesystem;
using testing::CancelLogin;
using testing::CLoginAnswerer;
using testing::CTaskPtr;
using testing::kTransferWaitMs;
using testing::ReadFile;
using testing::SLoginAnswer;

std::string StoredPassword(const std::string& key) {
    std::string password;
    GetPasswordStore()->Lookup(key, password);
    return password;
}

class TransferLoginTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_folder = testing::PrepareEngineTest("tollaven_login");
        ASSERT_FALSE(m_folder.empty());
        GetSettingsStore()->SetInt(kSettingConnectionRetries, 0);
        GetSettingsStore()->SetInt(kSettingTransferRetries, 0);
        GetSettingsStore()->SetInt(kSettingConnectionDelay, 0);
        GetPasswordStore()->RemoveAll();
        m_manager->Start();
    }
    void TearDown() override {
        m_manager->Stop();
        m_manager->Release();
        GetSessionPool()->CloseSessions(0);
        GetPasswordStore()->RemoveAll();
        GetSettingsStore()->SetInt(kSettingHttpEnableNegotiateAuthentication, 1);
        fs::remove_all(m_folder);
    }

    // Downloads `url` into the test folder with `answers` for the questions: the result, with
    // the file's text, the task's log and the questions asked kept.
    int32_t Download(const std::string& url, std::vector<SLoginAnswer> answers = {}) {
        CLoginAnswerer user(std::move(answers));
        CRemoteResource request;
        EXPECT_TRUE(request.SetUrl(url)) << url;
        const fs::path local = m_folder / ("file" + std::to_string(++m_count));
        request.SetLocalPath(local.string());
        request.SetTaskKind(kTaskKindDownload, 0);
        CTaskPtr task(new CTransferTask());
        EXPECT_TRUE(task->SetRequest(request));
        m_manager->AddTask(task.get());
        task->Queue();
        m_manager->Wake();
        EXPECT_TRUE(task->WaitForThread(kTransferWaitMs, nullptr));
        m_body = ReadFile(local);
        CLog* log = task->GetTaskLog();
        m_log = log != nullptr ? log->GetText() : "";
        if (log != nullptr)
            log->Release();
        m_questions = user.GetQuestions();
        return task->GetResult();
    }

    fs::path m_folder;
    CTransferManager* m_manager = new CTransferManager();
    int m_count = 0;
    std::string m_body;
    std::string m_log;
    std::vector<std::string> m_questions;
};

class BasicLoginTest : public TransferLoginTest {
protected:
    void SetUp() override {
        TransferLoginTest::SetUp();
        if (!testing::CNginxPeer::IsInstalled())
            TOLLAVEN_MISSING_PEER("nginx");
        std::ofstream(m_folder / "htpasswd") << "alice:{PLAIN}Secret1\n";
        ASSERT_TRUE(m_nginx.Start("location /private/ { auth_basic \"Tollaven\"; "
                                  "auth_basic_user_file " +
                                  (m_folder / "htpasswd").string() + "; }"))
            << m_nginx.GetError();
        m_nginx.WriteFile("private/page.txt", "members only\n");
        m_base = "127.0.0.1:" + std::to_string(m_nginx.Port());
    }

    testing::CNginxPeer m_nginx;
    std::string m_base;
};

// A login in the address goes out with the first request: no 401, no question.
TEST_F(BasicLoginTest, PreemptiveFromTheAddress) {
    ASSERT_EQ(Download("http://alice:Secret1@" + m_base + "/private/page.txt"), kResultOk) << m_log;
    EXPECT_EQ(m_body, "members only\n");
    EXPECT_EQ(m_log.find(" 401 "), std::string::npos) << m_log;
    EXPECT_NE(m_log.find("Authorization: *****"), std::string::npos) << m_log;
    EXPECT_EQ(m_log.find("Secret1"), std::string::npos) << m_log;
    EXPECT_TRUE(m_questions.empty());
    EXPECT_EQ(StoredPassword("http://alice@" + m_base), "Secret1");

    // The stored password serves the next address that names only the user.
    ASSERT_EQ(Download("http://alice@" + m_base + "/private/page.txt"), kResultOk) << m_log;
    EXPECT_TRUE(m_questions.empty());
}

TEST_F(BasicLoginTest, AfterAPromptAndWithTheMarks) {
    struct SCase {
        const char* what;
        std::string url;
        const char* proposed;
    } cases[] = {
        {"a challenge", "http://" + m_base + "/private/page.txt", ""},
        {"the user mark", "http://$@" + m_base + "/private/page.txt", ""},
        {"the password mark", "http://alice:$@" + m_base + "/private/page.txt", "alice"},
    };
    for (const SCase& c : cases) {
        GetPasswordStore()->RemoveAll();
        ASSERT_EQ(Download(c.url, {{false, "alice", "Secret1"}}), kResultOk) << c.what << m_log;
        EXPECT_EQ(m_body, "members only\n") << c.what;
        EXPECT_EQ(m_questions, std::vector<std::string>{"http://" + m_base + "|" + c.proposed})
            << c.what;
        EXPECT_EQ(StoredPassword("http://alice@" + m_base), "Secret1") << c.what;
    }
}

TEST_F(BasicLoginTest, AWrongPasswordAsksAndACancelEndsTheTransfer) {
    EXPECT_EQ(Download("http://alice:wrong@" + m_base + "/private/page.txt", {CancelLogin()}),
              kResultStopped)
        << m_log;
    EXPECT_EQ(m_questions, std::vector<std::string>{"http://" + m_base + "|alice"});
    EXPECT_EQ(StoredPassword("http://alice@" + m_base), "");
}

// gss-ntlmssp takes the domain of its user file into the NTLMv2 hash, so the domain must be
// written as the client sends it: one peer knows "CORP", as typed at a prompt, the other
// "corp", as an address's user name comes out of SplitUrl.
class SspiLoginTest : public TransferLoginTest {
protected:
    static void SetUpTestSuite() {
        if (!testing::CApachePeer::FindMissing().empty())
            return;
        s_typed = std::make_unique<testing::CApachePeer>();
        s_lowered = std::make_unique<testing::CApachePeer>();
        s_started =
            s_typed->Start("CORP:alice:Secret1\n") && s_lowered->Start("corp:alice:Secret1\n");
    }
    static void TearDownTestSuite() {
        s_typed.reset();
        s_lowered.reset();
    }

    void SetUp() override {
        TransferLoginTest::SetUp();
        if (!testing::CApachePeer::FindMissing().empty())
            TOLLAVEN_MISSING_PEER(testing::CApachePeer::FindMissing());
        ASSERT_TRUE(s_started) << s_typed->GetError() << s_lowered->GetError();
    }
    static std::string Base(const testing::CApachePeer& peer) {
        return "127.0.0.1:" + std::to_string(peer.Port());
    }

    static inline std::unique_ptr<testing::CApachePeer> s_typed;
    static inline std::unique_ptr<testing::CApachePeer> s_lowered;
    static inline bool s_started = false;
};

TEST_F(SspiLoginTest, NtlmAndNegotiateThroughTheEngine) {
    for (const char* package : {"NTLM", "Negotiate"}) {
        SCOPED_TRACE(package);
        const bool ntlm = std::string(package) == "NTLM";
        GetSettingsStore()->SetInt(kSettingHttpEnableNegotiateAuthentication, ntlm ? 0 : 1);
        // The server binds a finished login to its connection: each package starts on new ones.
        GetSessionPool()->CloseSessions(0);

        // A login typed at the prompt keeps its domain as typed, and is kept after the 200.
        const std::string typed = Base(*s_typed);
        GetPasswordStore()->RemoveAll();
        ASSERT_EQ(
            Download("http://$@" + typed + "/auth/index.html", {{false, "CORP\\alice", "Secret1"}}),
            kResultOk)
            << m_log << s_typed->ErrorLog();
        EXPECT_EQ(m_body, "signed in\n");
        EXPECT_NE(m_log.find("Authorization: " + std::string(package) + " "), std::string::npos)
            << m_log;
        EXPECT_EQ(StoredPassword("http://CORP\\alice@" + typed), "Secret1");

        // A login in the address, where '@' separates the domain.
        const std::string lowered = Base(*s_lowered);
        GetPasswordStore()->RemoveAll();
        ASSERT_EQ(Download("http://alice@corp:Secret1@" + lowered + "/auth/index.html"), kResultOk)
            << m_log << s_lowered->ErrorLog();
        EXPECT_TRUE(m_questions.empty());
        EXPECT_EQ(StoredPassword("http://alice@corp@" + lowered), "Secret1");

        // A wrong password leads to a question; cancelling it ends the transfer with 1.
        GetPasswordStore()->RemoveAll();
        EXPECT_EQ(
            Download("http://alice@corp:wrong@" + lowered + "/auth/index.html", {CancelLogin()}),
            kResultStopped)
            << m_log;
        EXPECT_EQ(m_questions, std::vector<std::string>{"http://" + lowered + "|alice@corp"});
        EXPECT_EQ(StoredPassword("http://alice@corp@" + lowered), "");
    }
}

} // namespace
} // namespace tollaven
