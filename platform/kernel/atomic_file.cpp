/*
 * Both public overloads turn their content into views and pass them to ReplaceFile, which fills a
 * uniquely named temporary beside the target, flushes, closes and renames it, then syncs the
 * folder. The first errno met is kept in one variable; once set, it skips the later steps except
 * closing and removing the temporary.
 */
#include "platform/kernel/atomic_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <vector>

#include "platform/kernel/posix_io.h"

namespace tollaven {
namespace {

// The rename itself lives in the folder: without this a power cut may bring back the old file.
void SyncFolder(const std::string& path) {
    const int handle = ::open(GetFolderOfPath(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (handle >= 0) {
        ::fsync(handle);
        ::close(handle);
    }
}

bool Fail(int* error, int code) {
    if (error != nullptr)
        *error = code;
    return false;
}

bool ReplaceFile(const std::string& path, std::span<const std::string_view> pieces, unsigned mode,
                 int* error) {
    if (path.empty() || path.back() == '/')
        return Fail(error, EINVAL);
    std::string temporary = path + ".XXXXXX";
    // Fills in the X's in place, so `temporary` then holds the real name that the rename and the
    // unlink need.
    const int handle = ::mkostemp(temporary.data(), O_CLOEXEC);
    if (handle < 0)
        return Fail(error, errno);
    int code = 0;
    if (::fchmod(handle, mode) != 0)
        code = errno;
    for (size_t i = 0; code == 0 && i < pieces.size(); ++i) {
        if (!WriteAllToHandle(handle, pieces[i]))
            code = errno;
    }
    // Must come before the rename, or a power cut could leave the new name on data that never
    // reached the disk.
    if (code == 0 && ::fsync(handle) != 0)
        code = errno;
    if (::close(handle) != 0 && code == 0)
        code = errno;
    if (code == 0 && ::rename(temporary.c_str(), path.c_str()) != 0)
        code = errno;
    if (code != 0) {
        ::unlink(temporary.c_str());
        return Fail(error, code);
    }
    // The new file is already in place, so a failed folder sync is not reported.
    SyncFolder(path);
    return true;
}

} // namespace

bool WriteFileAtomically(const std::string& path, std::string_view content, unsigned mode,
                         int* error) {
    const std::string_view pieces[] = {content};
    return ReplaceFile(path, pieces, mode, error);
}

bool WriteFileAtomically(const std::string& path, std::span<const std::string> pieces,
                         unsigned mode, int* error) {
    std::vector<std::string_view> views(pieces.begin(), pieces.end());
    return ReplaceFile(path, views, mode, error);
}

} // namespace tollaven
