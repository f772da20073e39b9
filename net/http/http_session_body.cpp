// Answer bodies of the HTTP session: the body of a download into the caller's stream, and the
// body of an answer nobody keeps, read so the connection can carry the next request.

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "core/base/result_code.h"
#include "core/log/log.h"
#include "core/text/text_format.h"
#include "core/text/text_split.h"
#include "net/http/http_body.h"
#include "net/http/http_metadata.h"
#include "net/http/http_session.h"
#include "net/session/transfer_progress.h"
#include "platform/kernel/ascii.h"
#include "platform/kernel/format.h"

namespace tollaven {
namespace {

constexpr const char* kDashLine = "-------------------------------------------";

// A body for the log: every byte, but a NUL, which would end the text early.
std::string ToLogText(const CByteBuffer& body) {
    std::string text(reinterpret_cast<const char*>(body.GetData()),
                     static_cast<size_t>(body.GetLength()));
    std::replace(text.begin(), text.end(), '\0', '?');
    return text;
}

// `what` is "offset" or "range end".
void LogWrongRange(ILog* log, const char* what, int64_t returned, int64_t expected) {
    if (log != nullptr)
        log->WriteFormat(kLogError, "Incorrect %s returned: %lld, expected: %lld", what,
                         static_cast<long long>(returned), static_cast<long long>(expected));
}

// The last byte a 206 answer must reach: the end asked for, or the resource's last byte when
// that comes first or nothing was asked but the rest; -1 when neither is known.
int64_t GetExpectedRangeEnd(int64_t offset, int64_t length, int64_t total) {
    const int64_t lastByte = total > 0 ? total - 1 : -1;
    if (length < 0)
        return lastByte;
    const int64_t askedEnd = offset + length - 1;
    return lastByte >= 0 ? std::min(askedEnd, lastByte) : askedEnd;
}

} // namespace

int32_t CHttpSession::ReceiveDownloadBody(const CHeadFields& fields, int32_t status,
                                          int32_t evaluation, const SResponseBodyFacts& facts,
                                          IByteStream& output, int64_t offset, int64_t length,
                                          ILog* log, ITransferProgress* progress) {
    const bool chunked = IsChunkedBody(fields);
    if (!chunked && facts.lengthInvalid) {
        // Read to the close instead, whatever arrived would pass for the whole file.
        KeepConnection(false);
        if (log != nullptr)
            log->WriteMessage(kLogError, 49, "HTTP, incorrect content length.");
        return kResultProtocolError;
    }
    if (status == 200 && offset != 0) {
        // The server sent the whole file from its start: appending it would corrupt the file.
        KeepConnection(false);
        LogWrongRange(log, "offset", 0, offset);
        return kResultResumeNotHonoured;
    }
    if (status == 206) {
        const char* problem = chunked ? "HTTP, chunked in partial content is not supported."
                              : evaluation != kResultOk ? "HTTP, incorrect or unknown byte range."
                                                        : nullptr;
        if (problem != nullptr) {
            KeepConnection(false);
            if (log != nullptr)
                log->WriteMessage(kLogError, 49, problem);
            return kResultProtocolError;
        }
        if (facts.rangeStart != offset) {
            KeepConnection(false);
            LogWrongRange(log, "offset", facts.rangeStart, offset);
            return kResultResumeNotHonoured;
        }
        // A range that stops short would be written as if it were all that was asked for.
        const int64_t expectedEnd = GetExpectedRangeEnd(offset, length, facts.total);
        if (facts.rangeEnd < expectedEnd) {
            KeepConnection(false);
            LogWrongRange(log, "range end", facts.rangeEnd, expectedEnd);
            return kResultResumeNotHonoured;
        }
    }
    int64_t wanted = length;
    if (!chunked && wanted == -1 && facts.bodyLength >= 0)
        wanted = facts.bodyLength;
    if (facts.total >= 0 && progress != nullptr)
        progress->SetTotal(facts.total);
    if (log != nullptr)
        log->AddLine(kLogStatus, "Downloading HTTP body.");
    CHttpBodyReader reader(wanted, chunked);
    // A plain body read to less than its announced end leaves the rest on the connection.
    const bool endsAtLength = !chunked && wanted >= 0 && wanted == facts.bodyLength;
    return ReadHTTPRawBody(reader, endsAtLength, output, log, progress);
}

int32_t CHttpSession::ReadHTTPRawBody(CHttpBodyReader& reader, bool endsAtLength,
                                      IByteStream& output, ILog* log, ITransferProgress* progress) {
    if (IsStopped()) {
        KeepConnection(false);
        return kResultStopped;
    }
    int32_t used = 0;
    int32_t result = ConsumeBody(reader, m_received.GetData(), m_received.GetLength(), output, log,
                                 progress, used);
    bool surplus = used < m_received.GetLength();
    RemoveFrontBytes(m_received, used);
    if (result == kBodyNeedsMore)
        result = ReceiveBodyBlocks(reader, output, log, progress, surplus);
    if (result == kResultOk && progress != nullptr)
        progress->SetTotal(reader.GetReceived());
    // Bytes behind the body, or a body not read to its end, leave the connection out of step
    // with the answers: it is not used again. A chunked body that ended properly, only shorter
    // than asked, leaves it in step.
    const bool atEnd = reader.IsChunked() ? reader.IsChunkedBodyDone() : endsAtLength;
    const bool inStep = result == kResultOk ||
                        (result == kResultControlConnectionClosed && reader.IsChunkedBodyDone());
    if (surplus || !atEnd || !inStep)
        KeepConnection(false);
    m_received.SetLength(0);
    m_received.SetReadPosition(0);
    return result;
}

int32_t CHttpSession::ReceiveBodyBlocks(CHttpBodyReader& reader, IByteStream& output, ILog* log,
                                        ITransferProgress* progress, bool& surplus) {
    const int64_t length = reader.GetLength();
    const int32_t blockSize =
        length >= 1 && length < kBodyBlockSize ? static_cast<int32_t>(length) : kBodyBlockSize;
    std::vector<uint8_t> block(static_cast<size_t>(blockSize));
    // The receive buffer is left to the kernel: a size set here would end its tuning for the
    // rest of the connection, and a small first body would pin the buffer small.
    BeginTraffic();
    int32_t result = kBodyNeedsMore;
    while (result == kBodyNeedsMore) {
        if (IsStopped()) {
            result = kResultStopped;
            break;
        }
        ApplyTimeout();
        const int32_t count = m_connection.Receive(block.data(), blockSize);
        if (IsStopped()) {
            result = kResultStopped;
        } else if (count == 0) {
            result = reader.OnStreamEnd();
            if (result != kResultOk)
                LogBodyEnded(reader, 0, log);
        } else if (count < 0) {
            result = m_connection.GetLastError();
            if (result == kResultOk)
                result = kResultControlConnectionClosed;
            LogBodyEnded(reader, result, log);
        } else {
            int32_t used = 0;
            result = ConsumeBody(reader, block.data(), count, output, log, progress, used);
            surplus = used < count;
            if (result != kResultOk && result != kBodyNeedsMore && log != nullptr)
                log->AddLine(kLogError, "ReadHTTPRawBody error.");
        }
    }
    EndTraffic();
    if (result != kResultOk)
        KeepConnection(false);
    return result;
}

void CHttpSession::LogBodyEnded(const CHttpBodyReader& reader, int32_t error, ILog* log) {
    if (log == nullptr)
        return;
    if (error == kResultTimeout) {
        log->WriteMessage(kLogError, 38, "HTTP recv body");
        return;
    }
    const std::string reason = error == 0 ? std::string("closed by server")
                                          : FormatString("connection closed (error: %d)", error);
    log->WriteMessage(kLogError, 50, reason, FormatSize(reader.GetLength(), kSizePlain, "?"),
                      FormatInt64(reader.GetReceived()));
}

int32_t CHttpSession::ConsumeBody(CHttpBodyReader& reader, const uint8_t* data, int32_t size,
                                  IByteStream& output, ILog* log, ITransferProgress* progress,
                                  int32_t& used) {
    used = 0;
    if (IsStopped()) {
        KeepConnection(false);
        return kResultStopped;
    }
    const int32_t result = reader.Consume(data, size, output, progress, used);
    if (result == kBodyNeedsMore || result == kResultOk)
        return result;
    if (result == kResultControlConnectionClosed) {
        // The body ended properly, only shorter than asked: the connection is in step.
        if (log != nullptr)
            log->WriteFormat(kLogError,
                             "Chunked transfer aborted: connection closed by server, bytes "
                             "expected %lld, received %lld.",
                             static_cast<long long>(reader.GetLength()),
                             static_cast<long long>(reader.GetReceived()));
        return result;
    }
    KeepConnection(false);
    if (log != nullptr) {
        if (result == kResultNoDiskSpace)
            log->AddLine(kLogError, "Transfer aborted: cannot write to file, no disk space.");
        else
            log->WriteMessage(kLogError, 49, "HTTP, incorrect chunked encoding");
    }
    return result;
}

int32_t CHttpSession::DrainResponseBody(const CByteBuffer& head, bool bodiless, ILog* log,
                                        bool logDetails) {
    if (IsStopped()) {
        KeepConnection(false);
        return kResultStopped;
    }
    EvaluateKeepAlive(head, log);
    const CHeadFields& fields = IndexReply(head);
    const bool chunked = !bodiless && IsChunkedBody(fields);
    int64_t length = -1;
    if (!bodiless && !chunked) {
        length = GetContentLength(fields);
        // No end to find, or more than is worth holding: the connection goes instead.
        if (length < 0 || length > kMaxDrainedBody) {
            KeepConnection(false);
            return kResultOk;
        }
    }
    if (bodiless || length == 0) {
        EndAnswerWithoutBody();
        return kResultOk;
    }
    CByteBuffer body(nullptr, kReceiveGrowthStep);
    CMemoryStream stream(&body);
    // A chunked body longer than the limit is cut there, and the connection given up.
    CHttpBodyReader reader(chunked ? kMaxDrainedBody : length, chunked, true);
    const int32_t result = ReadHTTPRawBody(reader, !chunked, stream, log, nullptr);
    if (result != kResultOk) {
        KeepConnection(false);
        return result;
    }
    if (logDetails && log != nullptr && body.GetLength() > 0) {
        log->AddLine(kLogStatus, kDashLine);
        log->AddLine(kLogContinue, ToLogText(body));
        log->AddLine(kLogStatus, kDashLine);
    }
    return kResultOk;
}

// Bytes already behind an answer that has no body belong to no answer this session asked for:
// the next answer could not be told from them, so the connection is not used again.
void CHttpSession::EndAnswerWithoutBody() {
    if (m_received.GetLength() > 0)
        KeepConnection(false);
    m_received.SetLength(0);
    m_received.SetReadPosition(0);
}

} // namespace tollaven
