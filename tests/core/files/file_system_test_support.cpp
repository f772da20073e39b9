/*
 * Builds and clears the temporary folders of the file tests and tells the kind of an entry without
 * following links. The destructor first opens up the folders that a test has closed and then
 * removes the whole tree.
 */
#include "tests/core/files/file_system_test_support.h"

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

namespace tollaven::testing {

// mkdtemp fills in the X characters in place, so the pattern becomes the real path. It creates the
// folder with mode 0700, which the chmod widens for other users.
CTempFolder::CTempFolder() {
    const char* base = std::getenv("TMPDIR");
    std::string pattern =
        std::string(base != nullptr && *base != '\0' ? base : "/tmp") + "/tollaven_files_XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr)
        ADD_FAILURE() << "mkdtemp: " << std::strerror(errno);
    ::chmod(pattern.c_str(), 0755);
    m_path = pattern;
}

CTempFolder::~CTempFolder() {
    // Permission tests may leave folders that even their owner may not enter.
    std::error_code error;
    for (auto it = std::filesystem::recursive_directory_iterator(
             m_path, std::filesystem::directory_options::skip_permission_denied, error);
         !error && it != std::filesystem::recursive_directory_iterator(); it.increment(error)) {
        // The mode is repaired before the iterator moves on and enters the folder. Links are left
        // out because chmod would change their target, which may lie outside.
        if (it->is_directory(error) && !it->is_symlink(error))
            ::chmod(it->path().c_str(), 0755);
    }
    ::chmod(m_path.c_str(), 0755);
    std::filesystem::remove_all(m_path, error);
}

std::string CTempFolder::operator/(std::string_view name) const {
    return m_path + "/" + std::string(name);
}

bool IsRegularFile(const std::string& path) {
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

bool IsSymbolicLink(const std::string& path) {
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0 && S_ISLNK(info.st_mode);
}

} // namespace tollaven::testing
