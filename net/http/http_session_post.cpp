// POST requests of the HTTP session: the body from memory ("data:") or from a file ("file:"),
// sent right behind the head, with an answer the server gives before the body taken first.

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "core/base/result_code.h"
#include "core/files/file_stream.h"
#include "core/log/log.h"
#include "core/settings/settings_store.h"
#include "net/http/http_metadata.h"
#include "net/http/http_request_head.h"
#include "net/http/http_session.h"
#include "net/http/http_session_services.h"
#include "net/resource/remote_resource.h"

namespace tollaven {
namespace {

constexpr int32_t kAuthBasic = 1;
constexpr int32_t kPostBlockSize = 32768;
constexpr int32_t kPreviewBytes = 200;
constexpr int64_t kMaxPostFileSize = int64_t{1} << 31;

struct SPostBody {
    std::string_view data; // the bytes of a data body
    std::string path;      // the file of a file body; empty for a data body
};

// "data:" and an optional '?' before form data, "file:" before a local path; anything else is
// the body as it stands.
SPostBody SplitPostBody(std::string_view text) {
    SPostBody body;
    if (text.size() >= 5 && text.starts_with("data:")) {
        text.remove_prefix(5);
        if (!text.empty() && text.front() == '?')
            text.remove_prefix(1);
    } else if (text.size() >= 5 && text.starts_with("file:")) {
        body.path = std::string(text.substr(5));
        return body;
    }
    body.data = text;
    return body;
}

} // namespace

int32_t CHttpSession::SendData(const void* bytes, int32_t count, ILog* log, int32_t previewLimit) {
    if (log != nullptr) {
        log->WriteFormat(kLogStatus, "Sending data: %d bytes.", count);
        if (previewLimit >= 1) {
            std::string preview(static_cast<const char*>(bytes),
                                static_cast<size_t>(std::clamp(count, 0, previewLimit)));
            std::replace(preview.begin(), preview.end(), '\0', '?');
            log->AddLine(kLogSent, preview);
        }
    }
    ApplyTimeout();
    BeginTraffic();
    const int32_t sent = m_connection.Send(bytes, count);
    EndTraffic();
    if (sent != -1)
        return kResultOk;
    if (IsStopped())
        return kResultStopped;
    const int32_t error = m_connection.GetLastError();
    if (log != nullptr) {
        if (error == kResultTimeout)
            log->WriteMessage(kLogError, 38, "HTTP data send.");
        else
            log->AddLine(kLogError, "Data send failed.");
    }
    return error != 0 ? error : kResultControlConnectionClosed;
}

// An answer that is already there before the body went out: an interim 1xx lets the body go;
// anything else refuses it, and the connection, left in the middle of a request, goes too.
int32_t CHttpSession::ReadEarlyAnswer(CRemoteResource& request, CByteBuffer& head, int32_t& status,
                                      ILog* log) {
    uint8_t peeked[256];
    int32_t waiting = 255;
    if (m_received.GetLength() == 0 && (m_connection.Peek(peeked, waiting, 0) != 0 || waiting == 0))
        return kResultOk;
    int32_t result = ReadResponse(request, head, status, false, log);
    if (result != kResultOk)
        return result;
    if (status / 100 == 1) {
        status = 0;
        return kResultOk;
    }
    KeepConnection(false);
    return GetHttpErrorResult(status);
}

int32_t CHttpSession::SendPostFile(CFileStream& file, const std::string& path, int64_t size,
                                   ILog* log) {
    std::vector<uint8_t> block(static_cast<size_t>(std::min<int64_t>(size, kPostBlockSize)));
    for (int64_t sent = 0; sent < size;) {
        const auto count = static_cast<int32_t>(std::min<int64_t>(kPostBlockSize, size - sent));
        if (file.Read(block.data(), count) != count) {
            if (log != nullptr)
                log->WriteFormat(kLogError,
                                 "Failed to read from file during POST processing \"%s\".", path);
            return kResultPostFileShort;
        }
        int32_t result = SendData(block.data(), count, log, sent == 0 ? kPreviewBytes : 0);
        if (result != kResultOk)
            return result;
        sent += count;
    }
    return kResultOk;
}

int32_t CHttpSession::SendPostRequest(CRemoteResource& request, CByteBuffer& head, ILog* log,
                                      const std::string* bodyText, const IHttpAuthState* auth,
                                      int32_t& status) {
    status = 0;
    const SPostBody body = SplitPostBody(bodyText != nullptr ? *bodyText : std::string_view());
    int64_t length = static_cast<int64_t>(body.data.size());
    CFileStream file;
    if (!body.path.empty()) {
        if (!file.Open(body.path, kFileStreamRead, 0)) {
            if (log != nullptr)
                log->WriteMessage(kLogError, 30, body.path);
            return file.GetLastError() != kResultOk ? file.GetLastError() : kResultNotFound;
        }
        length = file.GetLength();
        if (length >= kMaxPostFileSize) {
            if (log != nullptr)
                log->WriteFormat(kLogError, "File too big for POST processing: \"%s\".", body.path);
            return kResultNotSupported;
        }
    }
    const std::string authorization = auth != nullptr ? auth->GetAuthorization() : std::string();
    std::string text;
    const SHttpHeadSettings& settings = ReadSettings().head;
    int32_t result = BuildHttpRequest(request, settings, "POST", IsThroughProxy(), 0, length,
                                      authorization, text);
    if (result != kResultOk) {
        if (log != nullptr)
            log->WriteMessage(kLogError, 8, "request head");
        return result;
    }
    std::string logText;
    if (auth != nullptr && auth->GetMethod() == kAuthBasic)
        BuildHttpRequest(request, settings, "POST", IsThroughProxy(), 0, length, "*****", logText);
    result = SendRequest(text, logText, log);
    if (result == kResultOk)
        result = ReadEarlyAnswer(request, head, status, log);
    if (result != kResultOk)
        return result;

    if (body.path.empty())
        result = length > 0
                     ? SendData(body.data.data(), static_cast<int32_t>(length), log, kPreviewBytes)
                     : kResultOk;
    else
        result = SendPostFile(file, body.path, length, log);
    if (result == kResultOk || IsStopped())
        return result;
    // A server that refused the body may have said why before it stopped reading.
    const int32_t sendError = result;
    result = ReadEarlyAnswer(request, head, status, log);
    if (result == kResultOk) {
        KeepConnection(false);
        return sendError;
    }
    return result;
}

} // namespace tollaven
