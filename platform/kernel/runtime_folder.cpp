#include "platform/kernel/runtime_folder.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace tollaven {

std::string GetRuntimeFolderPath() {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime != nullptr && runtime[0] == '/')
        return std::string(runtime) + "/Tollaven";
    return "/tmp/Tollaven-" + std::to_string(::getuid());
}

bool PrepareRuntimeFolder(const std::string& path, std::string& why) {
    if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) {
        why = std::string("cannot be made: ") + std::strerror(errno);
        return false;
    }
    struct stat info {};
    // lstat: a link planted in place of the folder must not lead us somewhere else.
    if (::lstat(path.c_str(), &info) != 0) {
        why = std::string("cannot be read: ") + std::strerror(errno);
        return false;
    }
    if (S_ISLNK(info.st_mode)) {
        why = "is a symbolic link";
        return false;
    }
    if (!S_ISDIR(info.st_mode)) {
        why = "is not a folder";
        return false;
    }
    if (info.st_uid != ::geteuid()) {
        why = "belongs to another user";
        return false;
    }
    if ((info.st_mode & 077) != 0) {
        why = "is open to other users";
        return false;
    }
    // Locks and sockets are made in it: a folder the user may not write is of no use either.
    if ((info.st_mode & 0777) != 0700) {
        why = "does not have mode 0700";
        return false;
    }
    return true;
}

} // namespace tollaven
