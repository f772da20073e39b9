#include "core/files/failed_load_guard.h"

#include <cerrno>
#include <cstdio>

namespace tollaven {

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
    if (stamp == m_failedStamp)
        return false;
    if (::rename(path.c_str(), (path + ".bad").c_str()) != 0 && errno != ENOENT)
        return false;
    m_failedPath.clear();
    return true;
}

} // namespace tollaven
