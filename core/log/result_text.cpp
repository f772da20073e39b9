/*
 * Turns a result code into a short display text by scanning a constant table, and falls back to
 * the number itself when no row matches. Nothing here is written after start-up, so calls from
 * several threads need no lock.
 */
#include "core/log/result_text.h"

#include "core/base/result_code.h"
#include "platform/kernel/format.h"

namespace tollaven {
namespace {

// One row of the table. The text must not be null, since the lookup builds a std::string straight
// from the pointer.
struct CResultText {
    int32_t code;
    const char* text;
};

// Codes without a row (1010, 1020, 112 ...) read "Error %d".
constexpr CResultText kResultTexts[] = {
    {kResultOk, "none"},
    {kResultStopped, "stopped"},
    {kResultStoppedByOwner, "stopped"},
    {kResultNotSupported, "not supported"},
    {kResultEmptyParameter, "empty parameter"},
    {kResultInvalidParameter, "invalid parameter"},
    {kResultInvalidHandle, "invalid handle"},
    {kResultReadOnly, "is read only"},
    {kResultNoMoreHandles, "no more handles in system"},
    {kResultNotFound, "not found"},
    {kResultAlreadyExists, "already exists"},
    {kResultAccessDenied, "access denied"},
    {kResultNoDiskSpace, "no disk space"},
    {kResultTimeout, "timeout"},
    {kResultCompressionFailed, "compression failed"},
    {kResultDecompressionFailed, "decompression failed"},
    {kResultRemoteUnavailable, "remote resource temporary unavailable"},
    {kResultRemoteNotFound, "remote file not found"},
    {kResultRemoteAlreadyExists, "remote file already exists"},
    {kResultRemoteAccessDenied, "access denied to remote file"},
    {kResultRemoteNoDiskSpace, "no disk space on remote"},
    {kResultRemoteNotSupported, "remote operation is not supported"},
    {kResultControlConnectionClosed, "control connection closed"},
    {kResultDataConnectionClosed, "data connection closed"},
    {kResultCannotResolveHost, "cannot resolve hostname"},
    {kResultProtocolError, "protocol error"},
    {kResultHttp4xx, "HTTP 4xx error"},
    {kResultHttp5xx, "HTTP 5xx error"},
    {kResultHttpError, "HTTP error"},
    {kResultHttpRedirectOutside, "HTTP redirect outside"},
    {kResultFtp4xx, "FTP 4xx error"},
    {kResultFtp5xx, "FTP 5xx error"},
    {kResultFtpError, "FTP error"},
    {kResultFtpLoginNotSupported, "FTP login type not supported"},
};

} // namespace

// Two codes may share a text, as both stopped codes do, so a text cannot be turned back into its
// code. Code that has to tell results apart must compare the codes.
std::string GetResultText(int32_t code) {
    // The first match wins, so a second row for the same code would never be reached.
    for (const CResultText& row : kResultTexts) {
        if (row.code == code)
            return row.text;
    }
    return FormatString("Error %d", code);
}

} // namespace tollaven
