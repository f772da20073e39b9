#pragma once
// The result of every file, socket and protocol operation. Results travel as signed 32-bit
// numbers and are kept in stored files and retry lists, so the numbers never change. A value
// may hold numbers that have no name here (they read "Error %d").

#include <cstdint>

namespace tollaven {

enum EResultCode : int32_t {
    kResultOk = 0,
    kResultStopped = 1,
    kResultStoppedByOwner = 2,

    // Local failures.
    kResultNotSupported = 100,
    kResultEmptyParameter = 101,
    kResultInvalidParameter = 102,
    kResultInvalidHandle = 103,
    kResultReadOnly = 104,
    kResultNoMoreHandles = 105,
    kResultNotFound = 106,
    kResultAlreadyExists = 107,
    kResultAccessDenied = 108,
    kResultNoDiskSpace = 109,
    kResultTimeout = 110,
    kResultPostFileShort = 112, // a POST body file could not be read to its end
    kResultCompressionFailed = 113,
    kResultDecompressionFailed = 114,

    // Remote and protocol failures.
    kResultRemoteUnavailable = 1000,
    kResultRemoteNotFound = 1001,
    kResultRemoteAlreadyExists = 1002,
    kResultRemoteAccessDenied = 1003,
    kResultRemoteNoDiskSpace = 1004,
    kResultRemoteNotSupported = 1005,
    kResultControlConnectionClosed = 1006,
    kResultDataConnectionClosed = 1007,
    kResultCannotResolveHost = 1008,
    kResultProtocolError = 1009,
    kResultTooManyRedirects = 1010, // also a folder walk that was cut short
    kResultHttp4xx = 1011,
    kResultHttp5xx = 1012,
    kResultHttpError = 1013,
    kResultHttpRedirectOutside = 1014,
    kResultFtp4xx = 1015,
    kResultFtp5xx = 1016,
    kResultFtpError = 1017,
    kResultFtpLoginNotSupported = 1018,
    kResultResumeNotHonoured = 1020, // the server ignored the requested resume offset
};

constexpr bool IsStoppedResult(int32_t code) {
    return code == kResultStopped || code == kResultStoppedByOwner;
}

} // namespace tollaven
