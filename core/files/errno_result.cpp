#include "core/files/errno_result.h"

#include <cerrno>

namespace tollaven {

EResultCode ErrnoToResultCode(int error) {
    switch (error) {
    case 0:
        return kResultOk;
    case ENOENT:
    case ENOTDIR: // a folder of the path is missing or is a file: the path is not there
        return kResultNotFound;
    case EBADF:
        return kResultInvalidHandle;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
        return kResultReadOnly;
    case EEXIST:
        return kResultAlreadyExists;
    case EMFILE:
    case ENFILE:
        return kResultNoMoreHandles;
    case ENOSPC:
    case EDQUOT: // a quota is a full disk to the user
        return kResultNoDiskSpace;
    default:
        return kResultInvalidParameter;
    }
}

} // namespace tollaven
