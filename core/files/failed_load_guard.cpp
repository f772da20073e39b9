/*
 * Holds back saves over a file whose load failed, or renames that file to a free name first.
 * NoteLoad remembers one path and stamp, and PrepareSave compares the save with them. An empty
 * remembered path lets saves through.
 */
#include "core/files/failed_load_guard.h"

#include <sys/stat.h>

#include <cerrno>

#include "core/files/file_copy.h"

namespace tollaven {
namespace {

constexpr int32_t kLastBadCopy = 999;

} // namespace

bool MoveAsideAsBad(const std::string& path, std::string* movedTo) {
    const std::string firstTarget = path + ".bad";
    for (int32_t next = 1; next <= kLastBadCopy; ++next) {
        // For data.bin the names run data.bin.bad, data.bin(2).bad, data.bin(3).bad and so on up
        // to 999.
        const std::string target =
            next == 1 ? firstTarget : MakeUniqueFileName(firstTarget, next, kLastBadCopy);
        if (target.empty())
            return false;
        if (MoveLocalFile(path, target)) {
            if (movedTo != nullptr)
                *movedTo = target;
            return true;
        }
        // Another copy may take the free name first: then try the next one.
        if (errno != EEXIST)
            return false;
    }
    return false;
}

void CFailedLoadGuard::NoteLoad(const std::string& path, bool failed, uint32_t stamp) {
    if (failed) {
        m_failedPath = path;
        m_failedStamp = stamp;
    } else {
        m_failedPath.clear();
    }
}

bool CFailedLoadGuard::PrepareSave(const std::string& path, uint32_t stamp) {
    if (m_failedPath.empty() || m_failedPath != path)
        return true;
    struct stat info {};
    // lstat does not follow links, so a dangling link counts as present, as does a path that fails
    // with an error other than ENOENT.
    const bool gone = ::lstat(path.c_str(), &info) != 0 && errno == ENOENT;
    if (!gone) {
        // When the move fails the path stays remembered, so the next save of a changed store tries
        // again.
        if (stamp == m_failedStamp || !MoveAsideAsBad(path))
            return false;
    }
    m_failedPath.clear();
    return true;
}

} // namespace tollaven
