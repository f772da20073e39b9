/*
 * Turns an errno value into the Windows Sockets number that socket callers receive. Zero and
 * EWOULDBLOCK are settled first, then a constant table is searched row by row, and a catch-all
 * number answers for whatever is left. No state is kept, so threads may call it at the same time.
 */
#include "platform/net/socket_error.h"

#include <cerrno>

namespace tollaven {
namespace {

struct SErrnoPair {
    int errnoValue;
    int socketError;
};

// Several errno values may share a number: EMFILE and ENFILE both give 10024. The first matching
// row wins, so a second row for the same errno would have no effect.
constexpr SErrnoPair kErrnoPairs[] = {
    {EINTR, kSocketErrorInterrupted},
    {EBADF, kSocketErrorBadDescriptor},
    {EACCES, kSocketErrorAccessDenied},
    {EPERM, kSocketErrorAccessDenied},
    {EFAULT, kSocketErrorBadAddress},
    {EINVAL, kSocketErrorInvalidArgument},
    {EMFILE, kSocketErrorTooManyOpen},
    {ENFILE, kSocketErrorTooManyOpen},
    {EAGAIN, kSocketErrorWouldBlock},
    {EINPROGRESS, kSocketErrorInProgress},
    {EALREADY, kSocketErrorAlready},
    {ENOTSOCK, kSocketErrorNotSocket},
    {EDESTADDRREQ, kSocketErrorDestinationRequired},
    {EMSGSIZE, kSocketErrorMessageSize},
    {EPROTOTYPE, kSocketErrorProtocolType},
    {ENOPROTOOPT, kSocketErrorNoProtocolOption},
    {EPROTONOSUPPORT, kSocketErrorProtocolNotSupported},
    {ESOCKTNOSUPPORT, kSocketErrorSocketTypeNotSupported},
    {EOPNOTSUPP, kSocketErrorOperationNotSupported},
    {EPFNOSUPPORT, kSocketErrorFamilyNotSupported},
    {EAFNOSUPPORT, kSocketErrorAddressFamilyNotSupported},
    {EADDRINUSE, kSocketErrorAddressInUse},
    {EADDRNOTAVAIL, kSocketErrorAddressNotAvailable},
    {ENETDOWN, kSocketErrorNetworkDown},
    {ENETUNREACH, kSocketErrorNetworkUnreachable},
    {ENETRESET, kSocketErrorNetworkReset},
    {ECONNABORTED, kSocketErrorConnectionAborted},
    {ECONNRESET, kSocketErrorConnectionReset},
    {EPIPE, kSocketErrorConnectionReset},
    {ENOBUFS, kSocketErrorNoBufferSpace},
    {ENOMEM, kSocketErrorNoBufferSpace},
    {EISCONN, kSocketErrorAlreadyConnected},
    {ENOTCONN, kSocketErrorNotConnected},
    {ESHUTDOWN, kSocketErrorShutDown},
    {ETOOMANYREFS, kSocketErrorTooManyReferences},
    {ETIMEDOUT, kSocketErrorTimedOut},
    {ECONNREFUSED, kSocketErrorConnectionRefused},
    {ELOOP, kSocketErrorLoop},
    {ENAMETOOLONG, kSocketErrorNameTooLong},
    {EHOSTDOWN, kSocketErrorHostDown},
    {EHOSTUNREACH, kSocketErrorHostUnreachable},
};

} // namespace

int MapSocketErrno(int error) {
    if (error == 0)
        return 0;
    // On Linux this is the same value as EAGAIN, but POSIX lets the two differ, so it is tested
    // apart from the table.
    if (error == EWOULDBLOCK)
        return kSocketErrorWouldBlock;
    for (const SErrnoPair& pair : kErrnoPairs) {
        if (pair.errnoValue == error)
            return pair.socketError;
    }
    // A nonzero errno without a row, such as ENOSPC, becomes 10107, so a failure cannot come back
    // as 0 and read as success.
    return kSocketErrorSystemCallFailure;
}

} // namespace tollaven
