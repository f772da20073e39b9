/*
 * Follows symbolic links with stat and compares device and inode; a path stat cannot read matches
 * nothing, even itself.
 */
#include "core/files/file_identity.h"

#include <sys/stat.h>

namespace tollaven {

bool IsSameFile(const std::string& a, const std::string& b) {
    struct stat first {};
    struct stat second {};
    return ::stat(a.c_str(), &first) == 0 && ::stat(b.c_str(), &second) == 0 &&
           first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

} // namespace tollaven
