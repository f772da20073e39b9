#pragma once
// Socket failures carry the Windows Sockets error numbers: result codes, the transfer retry
// lists and stored queue files all use them, and Linux's errno values would collide with the
// program's own result codes (ETIMEDOUT is 110, which already means "timeout").

namespace tollaven {

constexpr int kSocketErrorInterrupted = 10004; // also: the socket was closed by another thread
constexpr int kSocketErrorBadDescriptor = 10009;
constexpr int kSocketErrorAccessDenied = 10013;
constexpr int kSocketErrorBadAddress = 10014;
constexpr int kSocketErrorInvalidArgument = 10022;
constexpr int kSocketErrorTooManyOpen = 10024;
constexpr int kSocketErrorWouldBlock = 10035;
constexpr int kSocketErrorInProgress = 10036;
constexpr int kSocketErrorAlready = 10037;
constexpr int kSocketErrorNotSocket = 10038;
constexpr int kSocketErrorDestinationRequired = 10039;
constexpr int kSocketErrorMessageSize = 10040;
constexpr int kSocketErrorProtocolType = 10041;
constexpr int kSocketErrorNoProtocolOption = 10042;
constexpr int kSocketErrorProtocolNotSupported = 10043;
constexpr int kSocketErrorSocketTypeNotSupported = 10044;
constexpr int kSocketErrorOperationNotSupported = 10045;
constexpr int kSocketErrorFamilyNotSupported = 10046;
constexpr int kSocketErrorAddressFamilyNotSupported = 10047;
constexpr int kSocketErrorAddressInUse = 10048;
constexpr int kSocketErrorAddressNotAvailable = 10049;
constexpr int kSocketErrorNetworkDown = 10050;
constexpr int kSocketErrorNetworkUnreachable = 10051;
constexpr int kSocketErrorNetworkReset = 10052;
constexpr int kSocketErrorConnectionAborted = 10053;
constexpr int kSocketErrorConnectionReset = 10054;
constexpr int kSocketErrorNoBufferSpace = 10055;
constexpr int kSocketErrorAlreadyConnected = 10056;
constexpr int kSocketErrorNotConnected = 10057;
constexpr int kSocketErrorShutDown = 10058;
constexpr int kSocketErrorTooManyReferences = 10059;
constexpr int kSocketErrorTimedOut = 10060;
constexpr int kSocketErrorConnectionRefused = 10061;
constexpr int kSocketErrorLoop = 10062;
constexpr int kSocketErrorNameTooLong = 10063;
constexpr int kSocketErrorHostDown = 10064;
constexpr int kSocketErrorHostUnreachable = 10065;
constexpr int kSocketErrorSystemCallFailure = 10107; // an errno with no counterpart

// The Windows Sockets number of an errno value; 0 gives 0. EPIPE (the peer tore the connection
// down under a send) reads as a reset, the number such a send gives on Windows.
int MapSocketErrno(int error);

} // namespace tollaven
