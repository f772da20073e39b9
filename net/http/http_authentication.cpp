#include "net/http/http_authentication.h"

#include <cstdint>
#include <vector>

#include "core/base/result_code.h"
#include "core/codec/base64.h"
#include "core/text/text_split.h"
#include "net/auth/sspi_client.h"
#include "net/http/http_metadata.h"
#include "net/http/http_reply_head.h"
#include "net/http/http_session.h"
#include "net/resource/remote_resource.h"
#include "platform/kernel/ascii.h"

namespace tollaven {
namespace {

enum EAuthMethod : int32_t {
    kMethodNone = 0,
    kMethodBasic = 1,
    kMethodNtlm = 2,
    kMethodNegotiate = 3,
};

constexpr std::string_view kNegotiate = "Negotiate";
constexpr std::string_view kNtlm = "NTLM";

class CSspiClientExchange : public ISspiExchange {
public:
    bool AcquireCredentials(std::string_view user, std::string_view password,
                            std::string_view package) override {
        return m_client.AcquireCredentials(user, password, package);
    }
    bool GetAuthToken(std::string& out, bool continuing, std::string_view challenge) override {
        return m_client.GetAuthToken(out, continuing, challenge);
    }

private:
    CSspiClient m_client;
};

bool IsBasicChallenge(const std::string& value) {
    return StartsWithNoCase(value, "Basic");
}

// The first challenge whose first word is `word`, letter case as written; null when none.
const std::string* FindChallenge(const std::vector<std::string>& values, std::string_view word) {
    for (const std::string& value : values) {
        if (FindFirstWord(value) == word)
            return &value;
    }
    return nullptr;
}

class CHttpAuthState : public IHttpAuthState {
public:
    CHttpAuthState(CHttpSession& session, CRemoteResource& request, std::string user,
                   std::string password, bool prompt, std::unique_ptr<ISspiExchange> exchange)
        : m_session(session), m_request(request), m_user(std::move(user)),
          m_password(std::move(password)), m_prompt(prompt), m_exchange(std::move(exchange)) {
        ReadEnableFlags();
    }

    bool NeedsPrompt() const override { return m_prompt; }

    int32_t PromptStep(ILog* log) override {
        m_prompt = false;
        m_password.clear();
        const int32_t result =
            m_session.PromptCredentials(m_request.GetServerUrl(), m_user, m_password, log);
        if (result != kResultOk)
            return result;
        // A method that failed for the last login may work for this one, and the new login
        // starts afresh: no token of the old exchange goes out with it.
        ReadEnableFlags();
        m_step = 0;
        m_method = kMethodNone;
        m_authorization.clear();
        return kResultOk;
    }

    // Before any challenge, a login in the address goes as Basic; once the server has said
    // which methods it takes, Basic goes only where it was among them, so that a password is
    // never sent in clear to a server that wants NTLM or Negotiate.
    void PreemptiveBasicStep() override {
        if (!m_enableBasic || m_step != 0 || m_user.empty() || (m_challenged && !m_basicOffered))
            return;
        m_authorization = MakeBasicCredentials(m_user, m_password);
        m_method = kMethodBasic;
        m_credentialsUsed = true;
    }

    bool ChallengeStep(const CByteBuffer& head) override {
        std::vector<std::string> values;
        GetHeaderValues(head, kHeaderWwwAuthenticate, values);
        bool basicOffered = false;
        for (const std::string& value : values)
            basicOffered = basicOffered || IsBasicChallenge(value);
        m_challenged = true;
        m_basicOffered = basicOffered;
        // Basic went out unasked and the server wants NTLM or Negotiate: the same login
        // starts that exchange.
        if (m_method == kMethodBasic && m_step == 0 && !basicOffered &&
            ((m_enableNegotiate && FindChallenge(values, kNegotiate) != nullptr) ||
             (m_enableNtlm && FindChallenge(values, kNtlm) != nullptr)))
            m_method = kMethodNone;
        bool startFailed = false;
        if (TryExchange(values, kNegotiate, kMethodNegotiate, m_enableNegotiate, startFailed) ||
            TryExchange(values, kNtlm, kMethodNtlm, m_enableNtlm, startFailed))
            return true;
        if (m_step > 0)
            return AskAgain();
        // Without a user name an exchange starts with the running user's own credentials,
        // which Linux has none of: the user is asked, as for a Basic challenge.
        if (startFailed && m_user.empty())
            return AskAgain();
        if (!m_enableBasic || (m_method != kMethodNone && m_method != kMethodBasic) ||
            !basicOffered)
            return false;
        if (m_user.empty())
            return AskAgain();
        m_prompt = true;
        m_method = kMethodBasic;
        m_credentialsUsed = true;
        m_step = 1;
        return true;
    }

    void OnRedirect() override {
        if (m_method != kMethodBasic)
            m_authorization.clear();
    }

    void RememberStep() override {
        if (!m_credentialsUsed)
            return;
        m_session.SetCredentials(m_user, m_password);
        m_request.SetUser(m_user);
        m_request.SetPassword(m_password);
        if (IPasswordStore* store = GetSessionPasswordStore())
            store->SetPassword(m_request.GetUrlNoPassword(), m_password);
    }

    std::string GetAuthorization() const override { return m_authorization; }
    int32_t GetMethod() const override { return m_method; }

private:
    // The store keeps no zero values, so a switch turned off reads as absent: the flags are
    // read as the store gives them (through the session's copy of it), and the loaded settings
    // hold each default of 1.
    void ReadEnableFlags() {
        const CHttpSession::SLoginSwitches& switches = m_session.ReadLoginSwitches();
        m_enableBasic = switches.basic;
        m_enableNtlm = switches.ntlm;
        m_enableNegotiate = switches.negotiate;
    }

    // One token step of `package` when it is enabled, offered and not another running
    // method's turn. A failed step switches the package off until the next prompt.
    bool TryExchange(const std::vector<std::string>& values, std::string_view package,
                     int32_t method, bool& enabled, bool& startFailed) {
        if (!enabled || (m_method != kMethodNone && m_method != method))
            return false;
        const std::string* challenge = FindChallenge(values, package);
        if (challenge == nullptr)
            return false;
        if (m_step == 0)
            m_exchange->AcquireCredentials(m_user, m_password, package);
        std::string authorization;
        if (!m_exchange->GetAuthToken(authorization, m_step > 0, *challenge)) {
            enabled = false;
            startFailed = startFailed || m_step == 0;
            return false;
        }
        m_authorization = std::move(authorization);
        m_method = method;
        m_credentialsUsed = true;
        ++m_step;
        return true;
    }

    bool AskAgain() {
        m_credentialsUsed = false;
        m_prompt = true;
        m_step = 0;
        return true;
    }

    CHttpSession& m_session;
    CRemoteResource& m_request;
    std::string m_user;
    std::string m_password;
    std::string m_authorization;
    int32_t m_method = kMethodNone;
    // Token steps taken in the running exchange.
    int32_t m_step = 0;
    bool m_prompt;
    // The request sent last carries a login worth keeping when it succeeds.
    bool m_credentialsUsed = false;
    // Whether a 401 of this loop has come, and whether the last one offered Basic.
    bool m_challenged = false;
    bool m_basicOffered = false;
    bool m_enableBasic = true;
    bool m_enableNtlm = true;
    bool m_enableNegotiate = true;
    std::unique_ptr<ISspiExchange> m_exchange;
};

} // namespace

std::string MakeBasicCredentials(std::string_view user, std::string_view password) {
    std::string login;
    const size_t at = user.find('@');
    if (at != std::string_view::npos) {
        login.append(user.substr(at + 1));
        login += '\\';
        login.append(user.substr(0, at));
    } else {
        login.append(user);
    }
    login += ':';
    login.append(password);
    return "Basic " + Base64Encode(login);
}

CHttpAuthentication::CHttpAuthentication(ExchangeFactory factory) : m_factory(std::move(factory)) {}

std::unique_ptr<IHttpAuthState> CHttpAuthentication::BeginRequestLoop(CHttpSession& session,
                                                                      CRemoteResource& request,
                                                                      const std::string& userName,
                                                                      const std::string& password,
                                                                      bool prompt) {
    std::unique_ptr<ISspiExchange> exchange =
        m_factory ? m_factory() : std::make_unique<CSspiClientExchange>();
    return std::make_unique<CHttpAuthState>(session, request, userName, password, prompt,
                                            std::move(exchange));
}

} // namespace tollaven
