/*
 * Answers what exists at a path, creates chains of folders, deletes files, and finds the temporary
 * folder and the running program's own location. Nothing is cached, so an answer describes only
 * the moment of the call. Folder creation works from the top level down and leaves the reason for
 * a failure in errno. The program paths build on each other: the executable's link gives the file,
 * its parent part the folder, and relative paths are joined to that.
 */
#include "core/files/file_system.h"

#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "core/files/file_system_internal.h"
#include "core/files/find_file.h"

namespace tollaven {

namespace {

bool IsFolder(const std::string& path) {
    // stat follows links, so a link to a folder counts as a folder.
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// One level of a folder path: there already, or made now by us or by someone else.
bool EnsureFolderLevel(const std::string& level) {
    struct stat info {};
    if (::stat(level.c_str(), &info) == 0) {
        if (S_ISDIR(info.st_mode))
            return true;
        errno = ENOTDIR;
        return false;
    }
    // Only a missing level may be created; any other failure, such as a denied search, goes to the
    // caller with errno untouched.
    if (errno != ENOENT)
        return false;
    if (::mkdir(level.c_str(), 0777) == 0)
        return true;
    // Another thread or process may have made it between the test and the mkdir.
    const int error = errno;
    if (error == EEXIST && IsFolder(level))
        return true;
    // IsFolder calls stat, which may have overwritten the errno that mkdir left.
    errno = error;
    return false;
}

} // namespace

bool PathExists(std::string_view path, bool wildcard) {
    if (path.empty())
        return false;
    const std::string name(path);
    // lstat reads the attributes of the name itself: it succeeds wherever stat does, and also
    // for a link whose target is gone, so one call answers for both.
    struct stat info {};
    if (::lstat(name.c_str(), &info) == 0)
        return true;
    // A search finds a mask match where nothing has the exact name.
    CFindFile find;
    return wildcard && find.Find(path);
}

bool FileExists(std::string_view path) {
    if (path.empty())
        return false;
    struct stat info {};
    // Anything but a folder counts, devices and pipes included. A link whose target is gone does
    // not, though PathExists accepts it.
    return ::stat(std::string(path).c_str(), &info) == 0 && !S_ISDIR(info.st_mode);
}

bool FolderExists(std::string_view path) {
    return !path.empty() && IsFolder(std::string(path));
}

bool CreateFolderPath(std::string_view path) {
    const std::string full(fs_detail::CutTrailingSeparators(path));
    if (full.empty()) {
        errno = EINVAL;
        return false;
    }
    if (IsFolder(full))
        return true;
    // Starting at 1 skips the root, and only the first of several separators ends a level:
    // "/a//b/c" ensures "/a", then "/a//b", and the full path after the loop.
    for (size_t i = 1; i < full.size(); ++i) {
        if (full[i] == '/' && full[i - 1] != '/' && !EnsureFolderLevel(full.substr(0, i)))
            return false;
    }
    return EnsureFolderLevel(full);
}

bool CreateParentFolders(std::string_view filePath) {
    const std::string_view folder = fs_detail::GetParentPart(filePath);
    // A bare file name has no parent part, so there is nothing to create and that is success.
    return folder.empty() || CreateFolderPath(folder);
}

bool ForceDeleteFile(std::string_view path) {
    if (path.empty())
        return false;
    const std::string name(path);
    struct stat info {};
    // lstat looks at a link itself, so a link to a folder gets past the folder test below and
    // unlink removes the link, not its target.
    if (::lstat(name.c_str(), &info) != 0)
        return false;
    if (S_ISDIR(info.st_mode)) {
        errno = EISDIR;
        return false;
    }
    fs_detail::ClearReadOnlyOf(name, info);
    return ::unlink(name.c_str()) == 0;
}

std::string GetLongPath(std::string_view path) {
    return std::string(fs_detail::CutTrailingSeparators(path));
}

std::string GetTempFolder() {
    const char* folder = std::getenv("TMPDIR");
    if (folder == nullptr || *folder == '\0')
        folder = "/tmp";
    return GetLongPath(folder);
}

std::string GetProgramFilePath() {
    char buffer[PATH_MAX];
    const ssize_t length = ::readlink("/proc/self/exe", buffer, sizeof buffer);
    // readlink adds no terminator and cuts a long path silently, so a completely filled buffer is
    // taken as cut off and gives an empty result.
    if (length <= 0 || static_cast<size_t>(length) >= sizeof buffer)
        return {};
    return std::string(buffer, static_cast<size_t>(length));
}

std::string GetModuleFilePath(SharedLibraryHandle module) {
    return module == nullptr ? GetProgramFilePath() : GetSharedLibraryPath(module);
}

std::string GetModuleFolder(SharedLibraryHandle module) {
    return std::string(fs_detail::GetParentPart(GetModuleFilePath(module)));
}

std::string GetProgramFolder() {
    return GetModuleFolder(nullptr);
}

std::string MakeProgramPath(std::string_view relativePath) {
    std::string relative(relativePath);
    for (char& c : relative) {
        if (c == '\\')
            c = '/';
    }
    // Tested after the backslashes are turned, so "\data" also counts as absolute and is returned
    // without the program folder.
    if (!relative.empty() && relative.front() == '/')
        return relative;
    std::string_view rest(relative);
    // The lone "/" case handles what is left of doubled separators: ".//data" becomes "/data",
    // then "data". A leading "../" stays.
    while (rest.starts_with("./") || rest.starts_with("/"))
        rest.remove_prefix(rest.front() == '.' ? 2 : 1);
    return fs_detail::JoinPath(GetProgramFolder(), rest);
}

} // namespace tollaven
