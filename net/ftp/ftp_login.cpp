// The login of the FTP session: the greeting, the anonymous, given, stored and asked-for logins,
// USER and PASS with one-time-password challenges, serialised per server.

#include <string>

#include "core/base/result_code.h"
#include "core/log/log.h"
#include "core/settings/setting_ids.h"
#include "core/settings/settings_store.h"
#include "core/tasks/named_lock.h"
#include "net/ftp/ftp_otp.h"
#include "net/ftp/ftp_session.h"
#include "net/http/http_session_services.h"
#include "net/resource/remote_resource.h"
#include "platform/kernel/format.h"

namespace tollaven {
namespace {

constexpr const char* kBuiltInAnonymousPassword = "plomb@";

// Two sessions to one server never exchange USER and PASS at the same time: servers that count
// failed logins per address, or answer them slowly, would see them interleaved. Never
// destroyed, as a session may log in while the process exits.
CNamedLockTable& GetLoginLocks() {
    static auto* table = new CNamedLockTable();
    return *table;
}

// The login a request asks for, and whether the user gave it (in the address, the store or an
// answer) rather than the built-in anonymous one.
struct SLogin {
    std::string user;
    std::string password;
    bool prompt = false;
    bool supplied = true;
};

SLogin ReadLogin(const CRemoteResource& request) {
    SLogin login{request.GetUser(), request.GetPassword()};
    if (login.user.empty()) {
        login.user = "anonymous";
        GetSettingsStore()->GetText(kSettingAnonymousPassword, login.password);
        if (login.password.empty())
            login.password = kBuiltInAnonymousPassword;
        login.supplied = false;
        return login;
    }
    if (login.user == "$") {
        login.prompt = true;
        login.user.clear();
        login.password.clear();
    }
    if (login.password == "$") {
        login.prompt = true;
        login.password.clear();
    }
    if (login.password.empty() && !login.user.empty() && !login.prompt)
        login.password = GetSessionPasswordStore()->Lookup(request.GetUrlNoPassword());
    return login;
}

} // namespace

int32_t CFtpSession::Login(CRemoteResource& request, ILog* log) {
    if (IsStopped())
        return kResultStopped;
    int32_t code = 0;
    int32_t result = ReadReply(log, nullptr, &code);
    if (result != kResultOk)
        return result;
    result = MapReplyClass(code, 2);
    if (result != kResultOk)
        return result;

    SLogin login = ReadLogin(request);
    const std::string lockKey = FormatString("%s:%d", request.GetHost(), request.GetPort());
    for (int retries = 0;; ++retries) {
        if (login.prompt) {
            login.password.clear();
            result = PromptCredentials(request.GetServerUrl(), login.user, login.password, log);
            if (result != kResultOk) {
                DropConnection();
                return result;
            }
            login.supplied = true;
        }
        {
            CNamedLockHolder hold(GetLoginLocks(), lockKey);
            result = SendUserPass(login.user, login.password, log);
        }
        if (result == kResultOk)
            break;
        if (result != kResultFtp5xx || retries >= kMaxLoginRetries || IsStopped())
            return result;
        login.prompt = true;
    }
    SetCredentials(login.user, login.password);
    // The built-in anonymous login stays out of the request, so that names and keys made from
    // its address are the same before and after the transfer.
    if (login.supplied) {
        request.SetUser(login.user);
        request.SetPassword(login.password);
    }
    return kResultOk;
}

int32_t CFtpSession::SendUserPass(const std::string& user, const std::string& password, ILog* log) {
    if (IsStopped())
        return kResultStopped;
    std::string text;
    int32_t code = 0;
    int32_t result = SendCommand("USER " + user, log, &text, &code);
    if (result != kResultOk)
        return result;
    if (code / 100 == 2)
        return kResultOk;
    if (code / 100 != 3)
        return MapReplyClass(code, 3);
    int32_t loginType = kLoginOtpAuto;
    std::string answer;
    if (AnswerOtpChallenge(password, answer, text, loginType) == 0) {
        if (log != nullptr)
            log->WriteMessage(kLogError, 9, GetLoginTypeName(loginType));
        return kResultFtpLoginNotSupported;
    }
    // A one-time answer is worthless once sent; showing it helps to see which one went.
    if (log != nullptr && (loginType == kLoginOtpMd4 || loginType == kLoginOtpMd5))
        log->WriteMessage(kLogStatus, 10, answer);
    result = SendCommand("PASS " + answer, log, nullptr, &code);
    if (result != kResultOk)
        return result;
    return MapReplyClass(code, 2);
}

} // namespace tollaven
