// The request loop of the HTTP session: connect, send, read the answer, follow redirects, hand
// 401 answers to the authentication; and the two requests the base asks for, GET or POST and
// HEAD, with the mapping of their final status to a result.

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>

#include "core/base/result_code.h"
#include "core/log/log.h"
#include "core/settings/setting_ids.h"
#include "core/settings/settings_store.h"
#include "net/http/http_head_fields.h"
#include "net/http/http_metadata.h"
#include "net/http/http_reply_head.h"
#include "net/http/http_request_head.h"
#include "net/http/http_session.h"
#include "net/http/http_session_services.h"
#include "net/http/http_session_settings.h"
#include "net/resource/remote_property_ids.h"
#include "net/resource/remote_resource.h"
#include "platform/kernel/ascii.h"
#include "platform/net/socket_error.h"

namespace tollaven {
namespace {

constexpr int32_t kAuthBasic = 1;

// The first line of the head (the status line) without its line end and trailing blanks.
std::string GetStatusLine(const CByteBuffer& head) {
    const auto* text = reinterpret_cast<const char*>(head.GetData());
    std::string_view line(text, strnlen(text, static_cast<size_t>(head.GetLength())));
    line = line.substr(0, line.find('\n'));
    return CleanHeaderValue(line);
}

// The login of the request, with the marks that ask the user and the stored password applied.
std::unique_ptr<IHttpAuthState> BeginAuthentication(CHttpSession& session,
                                                    CRemoteResource& request) {
    IHttpAuthentication* authentication = GetHttpAuthentication();
    if (authentication == nullptr)
        return nullptr;
    std::string user = request.GetUser();
    std::string password = request.GetPassword();
    bool prompt = false;
    if (EqualsNoCase(user, "$")) {
        prompt = true;
        user.clear();
        password.clear();
    }
    if (password == "$") {
        prompt = true;
        password.clear();
    }
    IPasswordStore* passwords = GetSessionPasswordStore();
    if (password.empty() && !user.empty() && !prompt && passwords != nullptr)
        password = passwords->Lookup(request.GetUrlNoPassword());
    return authentication->BeginRequestLoop(session, request, user, password, prompt);
}

// Answers to HEAD, 1xx, 204 and 304 end with their head, whatever the head announces.
bool HasNoBody(int32_t status, const std::string& method) {
    return method == "HEAD" || status / 100 == 1 || status == 204 || status == 304;
}

} // namespace

int32_t CHttpSession::SendOneRequest(CRemoteResource& request, const std::string& method,
                                     int64_t offset, int64_t rangeEnd, CByteBuffer& head,
                                     int32_t& status, ILog* log, const std::string* body,
                                     const IHttpAuthState* auth) {
    if (EqualsNoCase(method, "POST"))
        return SendPostRequest(request, head, log, body, auth, status);
    const std::string authorization = auth != nullptr ? auth->GetAuthorization() : std::string();
    const SHttpHeadSettings& settings = ReadSettings().head;
    int32_t result = BuildHttpRequest(request, settings, method, IsThroughProxy(), offset, rangeEnd,
                                      authorization, m_requestHead);
    if (result != kResultOk) {
        // An ftp:// address through an HTTP proxy has no request form here, and a path with a
        // line break would split the request: neither is sent.
        if (log != nullptr) {
            if (result == kResultNotSupported)
                log->WriteMessage(kLogError, 37, request.GetServerUrl());
            else
                log->WriteMessage(kLogError, 8, "request head");
        }
        return result;
    }
    std::string logText;
    if (log != nullptr && auth != nullptr && auth->GetMethod() == kAuthBasic)
        BuildHttpRequest(request, settings, method, IsThroughProxy(), offset, rangeEnd, "*****",
                         logText);
    const int32_t sent = SendRequest(m_requestHead, logText, log);
    // The room stays for the next request; the head, with its login, does not.
    m_requestHead.clear();
    return sent;
}

// A kept connection that the server closed while it was idle fails the next request before any
// byte of an answer arrives: the server never took the request, so it goes again at once on a
// new connection, as other HTTP clients do. Only requests that may be sent twice are: a POST
// might have been carried out before the connection broke.
bool CHttpSession::IsStaleConnectionFailure(int32_t result, const std::string& method) const {
    if (IsStopped() || m_answerBegun || !m_connectionAnswered || EqualsNoCase(method, "POST"))
        return false;
    return result == kResultControlConnectionClosed || result == kSocketErrorConnectionAborted ||
           result == kSocketErrorConnectionReset || result == kSocketErrorNetworkReset;
}

int32_t CHttpSession::RequestLoop(CRemoteResource& request, const std::string& method,
                                  int64_t offset, int64_t length, CByteBuffer& head,
                                  int32_t& status, bool connect, ILog* log,
                                  const std::string* body) {
    status = 0;
    if (IsStopped())
        return kResultStopped;
    const int64_t rangeEnd = length == -1 ? -1 : offset + length - 1;
    const bool logDetails = ReadSettings().logDetails;
    std::unique_ptr<IHttpAuthState> auth = BeginAuthentication(*this, request);
    int redirects = 0;
    for (;;) {
        if (auth != nullptr && auth->NeedsPrompt()) {
            int32_t prompted = auth->PromptStep(log);
            if (prompted != kResultOk)
                return prompted;
        }
        if (connect) {
            int32_t connected = Connect(request, log);
            if (connected != kResultOk)
                return connected;
        }
        PrepareCookieHeader(request);
        if (auth != nullptr)
            auth->PreemptiveBasicStep();
        m_answerBegun = false;
        int32_t result =
            SendOneRequest(request, method, offset, rangeEnd, head, status, log, body, auth.get());
        if (result == kResultOk)
            result = ReadResponse(request, head, status, true, log);
        if (result != kResultOk) {
            // The new connection has carried no answer, so a request goes again only once.
            if (!connect || !IsStaleConnectionFailure(result, method))
                return result;
            KeepConnection(false);
            if (log != nullptr)
                log->AddLine(kLogStatus, "Kept connection was closed by the server: sending "
                                         "the request again on a new connection.");
            continue;
        }
        m_connectionAnswered = true;
        const bool bodiless = HasNoBody(status, method);
        // After a 101 the connection speaks another protocol.
        if (status == 101)
            KeepConnection(false);

        if (status / 100 == 3) {
            if (auth != nullptr)
                auth->OnRedirect();
            std::string location;
            IndexReply(head).GetValue(kHeaderLocation, location);
            if (!location.empty()) {
                if (++redirects > kMaxRedirects) {
                    KeepConnection(false);
                    return kResultTooManyRedirects;
                }
                DrainResponseBody(head, bodiless, log, logDetails);
                result = FollowRedirect(request, location, log);
                if (result != kResultOk)
                    return result;
                EvaluateKeepAlive(head, log);
                if (!IsConnected()) {
                    m_received.SetLength(0);
                    m_received.SetReadPosition(0);
                }
                continue;
            }
        }
        if (status == 401) {
            EvaluateKeepAlive(head, log);
            result = DrainResponseBody(head, bodiless, log, logDetails);
            if (result != kResultOk)
                return result;
            if (auth != nullptr && auth->ChallengeStep(head))
                continue;
        } else if (bodiless || (status != 200 && status != 206)) {
            result = DrainResponseBody(head, bodiless, log, logDetails);
            if (result != kResultOk)
                return result;
        }
        if ((status == 200 || status == 206) && auth != nullptr)
            auth->RememberStep();
        EvaluateKeepAlive(head, log);
        return kResultOk;
    }
}

int32_t CHttpSession::MapFinalStatus(int32_t status, ILog* log) {
    if (status == 401) {
        if (log != nullptr)
            log->AddLine(kLogError, "401 access denied.");
        return kResultRemoteAccessDenied;
    }
    if (status == 404) {
        if (log != nullptr)
            log->AddLine(kLogError, "404 not found.");
        return kResultRemoteNotFound;
    }
    if (log != nullptr)
        log->WriteFormat(kLogError, "Server return error: %d.", status);
    return GetHttpErrorResult(status);
}

int32_t CHttpSession::Download(CRemoteResource& request, IByteStream& output, int64_t offset,
                               int64_t length, ILog* log, ITransferProgress* progress) {
    if (IsStopped())
        return kResultStopped;
    std::string postBody;
    const bool post = request.Has(kPropPostData);
    if (post) {
        int32_t size = 0;
        request.GetBlobSize(kPropPostData, size);
        postBody.resize(static_cast<size_t>(std::max(size, 0)));
        request.GetBlob(kPropPostData, postBody.data(), size);
        postBody.resize(static_cast<size_t>(std::max(size, 0)));
    }
    CByteBuffer head;
    int32_t status = 0;
    int32_t result = RequestLoop(request, post ? "POST" : "GET", offset, length, head, status, true,
                                 log, post ? &postBody : nullptr);
    if (result != kResultOk)
        return result;
    request.SetText(kPropLastAnswer, GetStatusLine(head));
    SResponseBodyFacts facts;
    const CHeadFields& fields = IndexReply(head);
    const int32_t evaluation = EvaluateResponseHeaders(status, request, head, fields, facts);
    if (status == 200 || status == 206)
        return ReceiveDownloadBody(fields, status, evaluation, facts, output, offset, length, log,
                                   progress);
    return MapFinalStatus(status, log);
}

int32_t CHttpSession::QueryRemoteInfo(CRemoteResource& request, ILog* log) {
    if (IsStopped())
        return kResultStopped;
    CByteBuffer head;
    int32_t status = 0;
    int32_t result = RequestLoop(request, "HEAD", 0, -1, head, status, true, log, nullptr);
    if (result != kResultOk)
        return result;
    request.SetText(kPropLastAnswer, GetStatusLine(head));
    EvaluateResponseHeadersOnly(status, request, head);
    return status == 200 ? kResultOk : MapFinalStatus(status, log);
}

} // namespace tollaven
