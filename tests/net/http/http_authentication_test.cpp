#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "core/base/result_code.h"
#include "core/codec/base64.h"
#include "core/files/byte_buffer_append.h"
#include "core/text/text_split.h"
#include "net/auth/password_store.h"
#include "net/http/http_authentication.h"
#include "tests/net/support/http_session_fixture.h"
#include "tests/net/support/login_answerer.h"

namespace tollaven {
namespace {

using testing::CancelLogin;
using testing::CLoginAnswerer;
using testing::CSessionPtr;
using testing::MakeSession;

TEST(MakeBasicCredentialsTest, UserColonPasswordInBase64) {
    struct SCase {
        const char* user;
        const char* password;
        const char* login;
    } cases[] = {
        {"bob", "pw", "bob:pw"},
        {"bob", "", "bob:"},
        {"alice@corp", "p@ss:word", "corp\\alice:p@ss:word"},
        {"a@b@c", "x", "b@c\\a:x"},
        {"jörg", "pässwort", "jörg:pässwort"},
    };
    for (const SCase& c : cases)
        EXPECT_EQ(MakeBasicCredentials(c.user, c.password), "Basic " + Base64Encode(c.login))
            << c.user;
}

// What the scripted security package was asked, and which packages fail their token steps
// ("NTLM" fails every step, "NTLM 1" only continuing ones). A start without a user name fails,
// as it does on Linux.
struct SExchangeScript {
    std::vector<std::string> calls;
    std::set<std::string> failing;
};

class CScriptedExchange : public ISspiExchange {
public:
    explicit CScriptedExchange(SExchangeScript& script) : m_script(script) {}
    bool AcquireCredentials(std::string_view user, std::string_view password,
                            std::string_view package) override {
        m_script.calls.push_back("acquire " + std::string(package) + " " + std::string(user) + ":" +
                                 std::string(password));
        m_ready = !user.empty();
        return m_ready;
    }
    bool GetAuthToken(std::string& out, bool continuing, std::string_view challenge) override {
        const std::string package(FindFirstWord(challenge));
        m_script.calls.push_back("token " + std::string(challenge) + (continuing ? " +" : ""));
        if (!m_ready || m_script.failing.count(package) != 0 ||
            (continuing && m_script.failing.count(package + " 1") != 0))
            return false;
        out = package + (continuing ? " answer" : " start");
        return true;
    }

private:
    SExchangeScript& m_script;
    bool m_ready = false;
};

// A private store seen through the session's interface.
class CPrivatePasswords : public IPasswordStore {
public:
    std::string Lookup(const std::string& key) override {
        std::string password;
        store.Lookup(key, password);
        return password;
    }
    void SetPassword(const std::string& key, const std::string& password) override {
        store.SetPassword(key, password);
    }
    CPasswordStore store;
};

std::unique_ptr<CByteBuffer> Challenge401(const std::vector<std::string>& challenges) {
    std::string text = "HTTP/1.1 401 Unauthorized\r\n";
    for (const std::string& challenge : challenges)
        text += "WWW-Authenticate: " + challenge + "\r\n";
    text += "\r\n";
    auto head = std::make_unique<CByteBuffer>();
    AppendBytes(*head, text);
    AppendBytes(*head, std::string_view("\0", 1));
    return head;
}

class HttpAuthStateTest : public testing::CHttpSessionTest {
protected:
    void SetUp() override {
        CHttpSessionTest::SetUp();
        SetSessionPasswordStore(&m_passwords);
    }
    void TearDown() override {
        SetSessionPasswordStore(nullptr);
        CHttpSessionTest::TearDown();
    }

    std::unique_ptr<IHttpAuthState> Begin(const std::string& url, const std::string& user,
                                          const std::string& password, bool prompt = false) {
        EXPECT_TRUE(m_request.SetUrl(url));
        return m_authentication.BeginRequestLoop(*m_session, m_request, user, password, prompt);
    }

    SExchangeScript m_script;
    CHttpAuthentication m_authentication{
        [this] { return std::make_unique<CScriptedExchange>(m_script); }};
    CPrivatePasswords m_passwords;
    CSessionPtr m_session = MakeSession();
};

// Negotiate comes first; when its step fails, NTLM answers the same 401 with the login that
// went out as Basic, and the login that worked is kept.
TEST_F(HttpAuthStateTest, NegotiateFailsAndNtlmAnswersTheSameChallenge) {
    m_script.failing = {"Negotiate"};
    auto state = Begin("http://127.0.0.1:8080/auth/", "CORP\\alice", "Secret1");
    state->PreemptiveBasicStep();
    EXPECT_EQ(state->GetMethod(), 1);
    EXPECT_EQ(state->GetAuthorization(), MakeBasicCredentials("CORP\\alice", "Secret1"));

    ASSERT_TRUE(state->ChallengeStep(*Challenge401({"Negotiate", "NTLM"})));
    EXPECT_EQ(state->GetMethod(), 2);
    EXPECT_EQ(state->GetAuthorization(), "NTLM start");
    EXPECT_FALSE(state->NeedsPrompt());
    EXPECT_EQ(m_script.calls,
              (std::vector<std::string>{"acquire Negotiate CORP\\alice:Secret1", "token Negotiate",
                                        "acquire NTLM CORP\\alice:Secret1", "token NTLM"}));

    // While the exchange runs no Basic goes out; a redirect drops the exchange's value.
    state->PreemptiveBasicStep();
    EXPECT_EQ(state->GetAuthorization(), "NTLM start");
    ASSERT_TRUE(state->ChallengeStep(*Challenge401({"NTLM TlRMTVNTUAACAAAA"})));
    EXPECT_EQ(state->GetAuthorization(), "NTLM answer");
    EXPECT_EQ(m_script.calls.back(), "token NTLM TlRMTVNTUAACAAAA +");

    state->RememberStep();
    EXPECT_EQ(m_request.GetUser(), "CORP\\alice");
    EXPECT_EQ(m_request.GetPassword(), "Secret1");
    EXPECT_EQ(m_session->GetUserName(), "CORP\\alice");
    EXPECT_EQ(m_passwords.Lookup(m_request.GetUrlNoPassword()), "Secret1");
    state->OnRedirect();
    EXPECT_EQ(state->GetAuthorization(), "");
}

// One 401 each: whether the loop sends again, asks the user, or ends with the 401.
TEST_F(HttpAuthStateTest, WhatASingleChallengeLeadsTo) {
    struct SCase {
        const char* what;
        const char* user;
        bool basic;
        bool ntlm;
        std::vector<std::string> challenges;
        bool again;
        bool prompt;
        int32_t method;
    } cases[] = {
        {"Basic without a user name asks", "", true, true, {"Basic realm=\"x\""}, true, true, 0},
        {"Basic with a user name asks, the name proposed",
         "bob",
         true,
         true,
         {"basic realm=\"x\""},
         true,
         true,
         1},
        {"Basic switched off", "bob", false, true, {"Basic realm=\"x\""}, false, false, 0},
        {"NTLM switched off and only NTLM offered", "bob", true, false, {"NTLM"}, false, false, 1},
        {"a user name starts NTLM after Basic", "bob", true, true, {"NTLM"}, true, false, 2},
        {"no user name and no own credentials: ask",
         "",
         true,
         true,
         {"NTLM", "Negotiate"},
         true,
         true,
         0},
        {"only a method we do not have",
         "bob",
         true,
         true,
         {"Digest realm=\"x\""},
         false,
         false,
         1},
        {"no challenge at all", "bob", true, true, {}, false, false, 1},
    };
    for (const SCase& c : cases) {
        GetSettingsStore()->SetInt(kSettingHttpEnableBasicAuthentication, c.basic ? 1 : 0);
        GetSettingsStore()->SetInt(kSettingHttpEnableNtlmAuthentication, c.ntlm ? 1 : 0);
        auto state = Begin("http://127.0.0.1:8080/", c.user, "pw");
        state->PreemptiveBasicStep();
        EXPECT_EQ(state->ChallengeStep(*Challenge401(c.challenges)), c.again) << c.what;
        EXPECT_EQ(state->NeedsPrompt(), c.prompt) << c.what;
        EXPECT_EQ(state->GetMethod(), c.method) << c.what;
    }
}

// A login the user typed after a 401 goes as Basic only to a server whose 401 offered Basic;
// to one that offers only NTLM or Negotiate the next request carries no password at all, and
// that server's next 401 starts the exchange with the typed login.
TEST_F(HttpAuthStateTest, ATypedLoginGoesAsBasicOnlyWhereBasicWasOffered) {
    const struct {
        std::vector<std::string> challenges;
        bool basic;
    } cases[] = {
        {{"NTLM"}, false},
        {{"Negotiate"}, false},
        {{"Negotiate", "NTLM"}, false},
        {{"Basic realm=\"x\""}, true},
        {{"NTLM", "Basic realm=\"x\""}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.challenges.front() + " of " + std::to_string(c.challenges.size()));
        CLoginAnswerer user({{false, "CORP\\alice", "typed"}});
        m_script.calls.clear();
        auto state = Begin("http://127.0.0.1:8080/auth/", "", "");
        state->PreemptiveBasicStep();
        EXPECT_EQ(state->GetAuthorization(), "");
        ASSERT_TRUE(state->ChallengeStep(*Challenge401(c.challenges)));
        ASSERT_TRUE(state->NeedsPrompt());
        ASSERT_EQ(state->PromptStep(m_log), kResultOk);
        state->PreemptiveBasicStep();
        EXPECT_EQ(state->GetAuthorization(),
                  c.basic ? MakeBasicCredentials("CORP\\alice", "typed") : "");
        if (!c.basic) {
            ASSERT_TRUE(state->ChallengeStep(*Challenge401(c.challenges)));
            EXPECT_NE(state->GetMethod(), 1);
            EXPECT_EQ(m_script.calls.back().rfind("token ", 0), 0u) << m_script.calls.back();
        }
    }
}

// A wrong password fails the exchange's second step: the user is asked, and the new login
// starts the exchange again; a cancel ends the request with 1 and keeps nothing.
TEST_F(HttpAuthStateTest, AFailedExchangeAsksForANewLogin) {
    CLoginAnswerer user({{false, "CORP\\alice", "right"}, CancelLogin()});
    m_script.failing = {"Negotiate", "NTLM 1"};
    auto state = Begin("http://alice@127.0.0.1:8080/auth/", "alice", "wrong");
    state->PreemptiveBasicStep();
    ASSERT_TRUE(state->ChallengeStep(*Challenge401({"NTLM"})));
    ASSERT_TRUE(state->ChallengeStep(*Challenge401({"NTLM TlRMTVNTUAACAAAA"})));
    ASSERT_TRUE(state->NeedsPrompt());
    ASSERT_EQ(state->PromptStep(m_log), kResultOk);
    EXPECT_TRUE(m_log.Contains("Prompt complete: user:CORP\\alice, pass:****."));
    EXPECT_FALSE(m_log.Contains("right"));
    m_script.calls.clear();
    // The server offered NTLM alone: the new login waits for its challenge, never going as
    // Basic, and no token of the failed exchange goes out meanwhile.
    state->PreemptiveBasicStep();
    EXPECT_EQ(state->GetAuthorization(), "");
    ASSERT_TRUE(state->ChallengeStep(*Challenge401({"NTLM"})));
    EXPECT_EQ(m_script.calls.front(), "acquire NTLM CORP\\alice:right");
    EXPECT_EQ(state->GetMethod(), 2);

    ASSERT_TRUE(state->ChallengeStep(*Challenge401({"NTLM TlRMTVNTUAACAAAA"})));
    ASSERT_TRUE(state->NeedsPrompt());
    EXPECT_EQ(state->PromptStep(m_log), kResultStopped);
    EXPECT_EQ(user.GetQuestions(), (std::vector<std::string>{"http://127.0.0.1:8080|alice",
                                                             "http://127.0.0.1:8080|CORP\\alice"}));
    EXPECT_EQ(m_passwords.Lookup("http://alice@127.0.0.1:8080"), "");
}

} // namespace
} // namespace tollaven
