/*
 * Holds the lock through one open descriptor: Take stores it in m_fd only once flock has
 * succeeded, and Release closes it, after which Take may be called again.
 */
#include "platform/kernel/instance_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>

namespace tollaven {

ELockResult CInstanceLock::Take(const std::string& path) {
    if (m_fd >= 0)
        return ELockResult::kTaken;
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0)
        return ELockResult::kFailed;
    int result;
    do
        result = ::flock(fd, LOCK_EX | LOCK_NB);
    while (result != 0 && errno == EINTR);
    if (result != 0) {
        // Read before close, which may itself change errno.
        const bool held = errno == EWOULDBLOCK;
        ::close(fd);
        return held ? ELockResult::kHeldByOther : ELockResult::kFailed;
    }
    m_fd = fd;
    return ELockResult::kTaken;
}

void CInstanceLock::Release() {
    if (m_fd < 0)
        return;
    ::close(m_fd); // closing the last descriptor drops the flock
    m_fd = -1;
}

} // namespace tollaven
