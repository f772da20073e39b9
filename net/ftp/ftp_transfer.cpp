// What the FTP session does over a logged-in control connection: the remote facts of a path, the
// data connection (PASV or PORT), restarts, retrievals and listings, and the data received.

#include <algorithm>
#include <cinttypes>
#include <cstring>
#include <vector>

#include "core/base/byte_stream.h"
#include "core/base/result_code.h"
#include "core/log/log.h"
#include "core/settings/setting_ids.h"
#include "core/settings/settings_store.h"
#include "core/url/file_kind.h"
#include "core/url/link_type.h"
#include "net/ftp/ftp_reply.h"
#include "net/ftp/ftp_session.h"
#include "net/resource/remote_property_ids.h"
#include "net/resource/remote_resource.h"
#include "net/session/transfer_progress.h"
#include "net/socket/host_address.h"
#include "platform/kernel/ascii.h"
#include "platform/kernel/date_time.h"
#include "platform/kernel/format.h"

namespace tollaven {
namespace {

constexpr const char* kTimeFormat = "%m/%d/%Y %H:%M:%S";

enum EDataConnectionType : int32_t {
    kDataActive = 0,       // PORT: the server connects to our listener
    kDataPassive = 1,      // PASV, the transfer command sent before the connect
    kDataPassiveAfter = 2, // PASV, the transfer command sent after the connect
};

// The server's root for an address without a path.
std::string RemotePathOf(const CRemoteResource& request) {
    std::string path = request.GetPath();
    return path.empty() ? "/" : path;
}

// The reply's text for the request's last answer: from behind its first line feed when it has
// more lines, trimmed at both ends.
void StoreReplyText(CRemoteResource& request, std::string_view text) {
    size_t start = 0;
    while (start < text.size() && IsAsciiSpace(text[start]))
        ++start;
    text.remove_prefix(start);
    const size_t lineFeed = text.find('\n');
    if (lineFeed != std::string_view::npos && lineFeed > 0)
        text.remove_prefix(lineFeed + 1);
    while (!text.empty() && IsAsciiSpace(text.back()))
        text.remove_suffix(1);
    request.SetText(kPropLastAnswer, text);
}

// The text behind a reply's code, trimmed.
std::string_view ReplyArgument(std::string_view text) {
    text.remove_prefix(std::min<size_t>(4, text.size()));
    while (!text.empty() && IsAsciiSpace(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && IsAsciiSpace(text.back()))
        text.remove_suffix(1);
    return text;
}

// A listing's bytes go into the log as they come, so the transfer's log shows the folder; a
// zero byte (no listing holds one) ends what is shown of a block.
void LogListingBytes(const uint8_t* bytes, int32_t count, ILog* log) {
    const auto* text = reinterpret_cast<const char*>(bytes);
    log->AddLine(kLogContinue, std::string_view(text, strnlen(text, static_cast<size_t>(count))));
}

// The answer to a transfer command restarted at `offset`. Some servers take "REST n" and only
// then refuse the retrieval from there (vsftpd and pure-ftpd in ASCII mode): a 5xx is a resume
// the server cannot do, and the task may start the file over (a file that is really missing is
// refused again then, without REST). A 4xx says "not now", as it does without an offset: the
// bytes already here stay for the next attempt.
int32_t JudgeTransferReply(int32_t code, int64_t offset) {
    const int32_t result = MapReplyClass(code, 1);
    return offset > 0 && result == kResultFtp5xx ? kResultResumeNotHonoured : result;
}

} // namespace

int32_t CFtpSession::QueryRemoteInfo(CRemoteResource& request, ILog* log) {
    if (IsStopped())
        return kResultStopped;
    request.SetText(kPropInfoTime, CDateTime::NowLocal().Format(kTimeFormat));
    const std::string path = RemotePathOf(request);
    std::string text;
    int32_t code = 0;
    int32_t result = SendCommand("CWD " + path, log, &text, &code);
    if (result != kResultOk) {
        StoreReplyText(request, text);
        return result;
    }
    if (code / 100 == 2) {
        request.SetInt64(kPropRemoteSize, -1);
        request.SetInt(kPropLinkType, kLinkTypeFtpList);
        request.SetInt(kPropSizeKnown, 0);
        request.Remove(kPropRemoteTime);
        return kResultOk;
    }
    // Several servers refuse SIZE in ASCII mode, and every connection starts in it.
    result = SendCommandExpect("TYPE I", log, &text, &code, 2);
    if (result != kResultOk)
        return result;
    result = SendCommand("SIZE " + path, log, &text, &code);
    if (result != kResultOk)
        return result;
    if (code / 100 != 2) {
        StoreReplyText(request, text);
        return kResultRemoteNotFound;
    }
    request.SetInt64(kPropRemoteSize, ParseSizeReply(text));
    request.SetInt(kPropLinkType, GetFileKind("", path));
    request.SetInt(kPropSizeKnown, 1);

    result = SendCommand("MDTM " + path, log, &text, &code);
    if (result != kResultOk)
        return result;
    if (code / 100 != 2) {
        request.Remove(kPropRemoteTime);
        StoreReplyText(request, text);
        return kResultOk;
    }
    CDateTime modified;
    if (ParseMdtmReply(text, modified)) {
        // RFC 3659 times are UTC; the request holds local times, as for HTTP.
        request.SetText(kPropRemoteTime, modified.UtcToLocal().Format(kTimeFormat));
        request.SetText(kPropLastAnswer, "");
    } else {
        request.Remove(kPropRemoteTime);
        request.SetText(kPropLastAnswer, "Cannot parse: " + std::string(ReplyArgument(text)));
    }
    return kResultOk;
}

int32_t CFtpSession::Download(CRemoteResource& request, IByteStream& output, int64_t offset,
                              int64_t length, ILog* log, ITransferProgress* progress) {
    if (IsStopped())
        return kResultStopped;
    int32_t type = request.GetIntValue(kPropLinkType);
    if (type < 1 || type > 19) {
        const int32_t result = QueryRemoteInfo(request, log);
        if (result != kResultOk)
            return result;
        type = request.GetIntValue(kPropLinkType);
    }
    if (type == kLinkTypeFtpList)
        return List(request, output, length, log, progress);
    const int64_t size = request.GetInt64Or(kPropRemoteSize, -1);
    if (size >= 0 && progress != nullptr)
        progress->SetTotal(size);
    return Retrieve(request, output, offset, length, log, progress);
}

int32_t CFtpSession::Retrieve(CRemoteResource& request, IByteStream& output, int64_t offset,
                              int64_t length, ILog* log, ITransferProgress* progress) {
    if (IsStopped())
        return kResultStopped;
    const std::string path = RemotePathOf(request);
    const bool text = request.GetIntValue(kPropTextMode) != 0;
    int32_t result = SendCommandExpect(text ? "TYPE A" : "TYPE I", log, nullptr, nullptr, 2);
    if (result != kResultOk)
        return result;
    // A binary file's size says how much data must come at least, so a server that stops early
    // is caught; a text transfer changes line ends on the way and has no size known beforehand.
    // The data is read to its end all the same: a file that grew since SIZE is taken whole,
    // where closing the data connection at the old size would only earn a 426.
    int64_t expected = length;
    const int64_t size = request.GetInt64Or(kPropRemoteSize, -1);
    if (expected == -1 && !text && size >= 0 && request.GetIntValue(kPropSizeKnown) != 0)
        expected = std::max<int64_t>(size - std::max<int64_t>(offset, 0), 0);
    result = OpenDataConnection("RETR " + path, offset, log);
    if (result != kResultOk)
        return result;
    if (length == 0) {
        m_data.Close();
        m_received = 0;
        return FinishTransfer(kResultOk, true, log);
    }
    result = ReceiveBody(output, expected, length != -1, log, false, progress);
    return FinishTransfer(result, expected >= 0 && m_received >= expected, log);
}

int32_t CFtpSession::List(CRemoteResource& request, IByteStream& output, int64_t length, ILog* log,
                          ITransferProgress* progress) {
    if (IsStopped())
        return kResultStopped;
    int32_t result = SendCommandExpect("CWD " + RemotePathOf(request), log, nullptr, nullptr, 2);
    if (result != kResultOk)
        return result;
    result = SendCommand("TYPE A", log, nullptr, nullptr);
    if (result != kResultOk)
        return result;
    // No REST: some servers refuse even "REST 0" in ASCII mode, and a listing always starts at
    // its beginning.
    result = OpenDataConnection("LIST", -1, log);
    if (result != kResultOk)
        return result;
    if (log != nullptr)
        log->AddLine(kLogStatus, "Starting read from data socket.");
    result = ReceiveBody(output, length, length != -1, log, true, progress);
    if (result == kResultOk && log != nullptr)
        log->AddLine(kLogStatus, "Read from data socket finished.");
    return FinishTransfer(result, length >= 0 && m_received == length, log);
}

int32_t CFtpSession::FinishTransfer(int32_t bodyResult, bool wholeLength, ILog* log) {
    if (IsStopped())
        return kResultStopped;
    int32_t code = 0;
    const int32_t read = ReadReply(log, nullptr, &code);
    if (bodyResult != kResultOk)
        return bodyResult;
    if (read != kResultOk)
        return wholeLength ? kResultOk : read;
    // The server's word on the transfer: a 426 or 451 after the data means the file is not
    // whole, though the data connection ended as usual.
    return MapReplyClass(code, 2);
}

int32_t CFtpSession::OpenDataConnection(const std::string& command, int64_t offset, ILog* log) {
    if (IsStopped())
        return kResultStopped;
    // The store keeps no zero values: an absent type is the active one the user chose.
    const int32_t type = GetSettingsStore()->GetIntValue(kSettingFtpDataConnectionType);
    m_data.Close();
    ApplyTimeouts();
    if (type == kDataActive)
        return OpenActive(command, offset, log);
    return OpenPassive(command, offset, type != kDataPassiveAfter, log);
}

int32_t CFtpSession::SendRestartIfNeeded(int64_t offset, ILog* log) {
    // Only where the transfer starts matters; "REST 0" goes only when a marker may be left.
    if (offset < 0 || (offset == 0 && m_restartState == 0))
        return kResultOk;
    const int32_t result =
        SendCommandExpect(FormatString("REST %" PRId64, offset), log, nullptr, nullptr, 3);
    // A server that cannot restart this transfer: the task starts the file over.
    if (offset > 0 && (result == kResultFtp4xx || result == kResultFtp5xx))
        return kResultResumeNotHonoured;
    return result;
}

int32_t CFtpSession::ReadTransferStart(int64_t offset, ILog* log) {
    int32_t code = 0;
    int32_t result = ReadReply(log, nullptr, &code);
    if (result == kResultOk)
        result = JudgeTransferReply(code, offset);
    if (result != kResultOk)
        m_data.Close();
    return result;
}

int32_t CFtpSession::DataFailure(CConnection& connection) {
    m_data.Close();
    if (IsStopped())
        return kResultStopped;
    const int32_t error = connection.GetLastError();
    return error != 0 ? error : kResultDataConnectionClosed;
}

int32_t CFtpSession::OpenPassive(const std::string& command, int64_t offset, bool commandFirst,
                                 ILog* log) {
    std::string text;
    int32_t result = SendCommandExpect("PASV", log, &text, nullptr, 2);
    if (result != kResultOk)
        return result;
    uint32_t address = 0;
    int32_t port = 0;
    if (!ParsePasvAddress(text, address, port)) {
        if (log != nullptr)
            log->WriteMessage(kLogError, 49, "no address in the PASV reply");
        return kResultProtocolError;
    }
    result = SendRestartIfNeeded(offset, log);
    if (result != kResultOk)
        return result;
    if (commandFirst) {
        result = SendCommandLine(command, log);
        if (result != kResultOk)
            return result;
    }
    const std::string proxy = GetProxyUrl();
    bool connected = false;
    if (IsNoProxyText(proxy)) {
        // The server the control connection reached, whatever the reply names: a server must
        // not send us to another host (or scan one through us).
        if (address != m_controlPeer && log != nullptr)
            log->WriteFormat(kLogStatus, "PASV address %s ignored; connecting to %s:%d.",
                             FormatIpAddress(address), FormatIpAddress(m_controlPeer), port);
        connected = m_data.ConnectToAddress(m_controlPeer, port, "", log);
    } else {
        // Through the same proxy as the control connection, to the same host.
        connected =
            m_data.ConnectThroughProxy(m_targetHost, port, proxy, log, ProxyPasswordFor(proxy));
    }
    if (!connected) {
        result = DataFailure(m_data);
        // The server has had the command and said why it did not open: that answer, not the
        // refused connect, is the outcome (a missing file is no network failure to retry).
        if (commandFirst && result != kResultStopped) {
            int32_t code = 0;
            if (ReadReply(log, nullptr, &code) == kResultOk && code / 100 != 1)
                return JudgeTransferReply(code, offset);
            DropConnection();
        }
        return result;
    }
    if (log != nullptr)
        log->AddLine(kLogStatus, "PASV - data connection established.");
    if (!commandFirst) {
        result = SendCommandLine(command, log);
        if (result != kResultOk)
            return result;
    }
    return ReadTransferStart(offset, log);
}

int32_t CFtpSession::OpenActive(const std::string& command, int64_t offset, ILog* log) {
    uint32_t address = 0;
    int port = 0;
    if (!m_control.GetLocalAddress(address, port))
        return m_control.GetLastError();
    if (!m_listener.BindAndListen(address, 0, 1, log)) {
        m_listener.Close();
        return IsStopped() ? kResultStopped : m_listener.GetLastError();
    }
    int32_t result = kResultOk;
    if (!m_listener.GetLocalAddress(address, port))
        result = m_listener.GetLastError();
    if (result == kResultOk)
        result = SendCommandExpect(FormatPortCommand(address, port), log, nullptr, nullptr, 2);
    if (result == kResultOk)
        result = SendRestartIfNeeded(offset, log);
    if (result == kResultOk) {
        int32_t code = 0;
        result = SendCommand(command, log, nullptr, &code);
        if (result == kResultOk)
            result = JudgeTransferReply(code, offset);
    }
    if (result != kResultOk) {
        m_listener.Close();
        return result;
    }
    if (!m_listener.Accept(m_data, log)) {
        result = DataFailure(m_listener);
        m_listener.Close();
        // The server's answer to the command is still to come; the connection is out of step.
        DropConnection();
        return result;
    }
    m_listener.Close();
    return kResultOk;
}

int32_t CFtpSession::ReceiveBody(IByteStream& output, int64_t expected, bool stopAtExpected,
                                 ILog* log, bool listing, ITransferProgress* progress) {
    m_received = 0;
    const int64_t limit = stopAtExpected ? expected : -1;
    // A small known length takes a small block, but a read to the end no less than
    // kMinBodyBlockSize.
    int64_t blockSize = kBodyBlockSize;
    if (expected > 0)
        blockSize = std::max<int64_t>(expected, stopAtExpected ? 1 : kMinBodyBlockSize);
    blockSize = std::min<int64_t>(blockSize, kBodyBlockSize);
    std::vector<uint8_t> block(static_cast<size_t>(blockSize));
    m_data.SetTrafficObserver(GetTrafficObserver());
    int32_t result = kResultOk;
    for (;;) {
        if (IsStopped()) {
            result = kResultStopped;
            break;
        }
        int32_t want = static_cast<int32_t>(blockSize);
        if (limit >= 0)
            want = static_cast<int32_t>(std::min<int64_t>(want, limit - m_received));
        const int32_t count = m_data.Receive(block.data(), want);
        if (IsStopped()) {
            result = kResultStopped;
            break;
        }
        if (count == 0) {
            // A listing's length is only a cap: a shorter one came whole.
            if (expected >= 0 && m_received < expected && !listing) {
                if (log != nullptr)
                    log->WriteFormat(kLogError,
                                     "Transfer aborted: connection closed by server, bytes "
                                     "expected %" PRId64 ", received %" PRId64 ".",
                                     expected, m_received);
                result = kResultDataConnectionClosed;
            }
            break;
        }
        if (count < 0) {
            const int32_t error = m_data.GetLastError();
            if (log != nullptr) {
                if (error == kResultTimeout)
                    log->WriteMessage(kLogError, 38, "FTP recv body");
                else
                    log->WriteMessage(kLogError, 29, error);
            }
            result = error != 0 ? error : kResultDataConnectionClosed;
            break;
        }
        if (output.Write(block.data(), count) != count) {
            if (log != nullptr)
                log->AddLine(kLogError, "Transfer aborted: cannot write to file, no disk space.");
            result = kResultNoDiskSpace;
            break;
        }
        if (progress != nullptr)
            progress->Advance(count);
        if (listing && log != nullptr)
            LogListingBytes(block.data(), count, log);
        m_received += count;
        if (limit >= 0 && m_received >= limit)
            break;
    }
    m_data.SetTrafficObserver(nullptr);
    m_data.Close();
    if (result == kResultOk && progress != nullptr)
        progress->SetTotal(m_received);
    return result;
}

} // namespace tollaven
