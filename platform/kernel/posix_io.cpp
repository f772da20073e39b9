/*
 * Wraps the POSIX calls for whole files, retrying open, read and write when a signal interrupts
 * them. ReadBoundedFile relies on OpenRegularForReading for both the descriptor and the size, and
 * closes that descriptor itself; other callers of OpenRegularForReading own what they get.
 */
#include "platform/kernel/posix_io.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace tollaven {

bool WriteAllToHandle(int handle, std::string_view content) {
    while (!content.empty()) {
        const ssize_t written = ::write(handle, content.data(), content.size());
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        content.remove_prefix(static_cast<size_t>(written));
    }
    return true;
}

int OpenRegularForReading(const std::string& path, struct stat* info) {
    int handle = -1;
    do {
        handle = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    } while (handle < 0 && errno == EINTR);
    if (handle < 0)
        return -1;
    struct stat facts {};
    const bool looked = ::fstat(handle, &facts) == 0;
    if (!looked || !S_ISREG(facts.st_mode)) {
        // The reason is saved first, since close may overwrite errno before the caller reads it.
        const int error = looked ? EINVAL : errno;
        ::close(handle);
        errno = error;
        return -1;
    }
    // Reads of a regular file never wait anyway; the flag goes so that the descriptor is an
    // ordinary one for whoever reads it.
    const int flags = ::fcntl(handle, F_GETFL);
    if (flags >= 0)
        ::fcntl(handle, F_SETFL, flags & ~O_NONBLOCK);
    if (info != nullptr)
        *info = facts;
    return handle;
}

int ReadBoundedFile(const std::string& path, int64_t maxSize, std::vector<uint8_t>& bytes) {
    bytes.clear();
    struct stat info {};
    const int handle = OpenRegularForReading(path, &info);
    if (handle < 0)
        return errno == ENOENT ? 0 : -1;
    int result = -1;
    if (info.st_size >= 0 && info.st_size <= maxSize) {
        // The size seen at opening fixes how much is read; bytes added to the file later are left
        // out.
        bytes.resize(static_cast<size_t>(info.st_size));
        size_t done = 0;
        while (done < bytes.size()) {
            const ssize_t got = ::read(handle, bytes.data() + done, bytes.size() - done);
            if (got < 0 && errno == EINTR)
                continue;
            // End of file here means the file shrank after fstat: the result is -1, and `bytes`
            // keeps its full size with only `done` bytes read.
            if (got <= 0)
                break;
            done += static_cast<size_t>(got);
        }
        result = done == bytes.size() ? 1 : -1;
    }
    ::close(handle);
    return result;
}

std::string GetFolderOfPath(const std::string& path) {
    // "/a/b" gives "/a", "/a" gives "/", and "a/" gives "a".
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

} // namespace tollaven
