#include "core/files/file_copy.h"

#include <fcntl.h>
#include <limits.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <utility>
#include <vector>

#include "core/files/file_system.h"
#include "core/files/file_system_internal.h"
#include "platform/kernel/format.h"
#include "platform/kernel/posix_io.h"

namespace tollaven {

namespace {

constexpr int kCopyChunk = 1 << 16;
constexpr int kMaxIntermediateNames = 10000;

// Keeps errno across the clean-up calls that follow a failure.
class CErrnoKeeper {
public:
    CErrnoKeeper() : m_error(errno) {}
    ~CErrnoKeeper() { errno = m_error; }

private:
    int m_error;
};

bool CopyByReading(int from, int to) {
    char buffer[kCopyChunk];
    for (;;) {
        const ssize_t count = ::read(from, buffer, sizeof buffer);
        if (count < 0 && errno == EINTR)
            continue;
        if (count <= 0)
            return count == 0;
        if (!WriteAllToHandle(to, std::string_view(buffer, static_cast<size_t>(count))))
            return false;
    }
}

// The kernel copies inside the file system where it can (reflinks, server-side copies).
bool CopyContents(int from, int to) {
    for (;;) {
        const ssize_t count = ::copy_file_range(from, nullptr, to, nullptr, size_t{1} << 30, 0);
        if (count == 0)
            return true;
        if (count > 0)
            continue;
        if (errno == EINTR)
            continue;
        if (errno == EXDEV || errno == ENOSYS || errno == EINVAL || errno == EOPNOTSUPP ||
            errno == EPERM)
            return CopyByReading(from, to);
        return false;
    }
}

bool CopyRegularFile(const std::string& source, const std::string& target) {
    struct stat info {};
    const int from = OpenRegularForReading(source, &info);
    if (from < 0) {
        // A pipe, device or folder is not a file that can be copied.
        if (errno == EINVAL)
            errno = EISDIR;
        return false;
    }
    // O_EXCL also refuses a symbolic link at the target, dangling or not.
    const int to = ::open(target.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (to < 0) {
        CErrnoKeeper keep;
        ::close(from);
        return false;
    }
    const struct timespec times[2] = {info.st_atim, info.st_mtim};
    bool ok = CopyContents(from, to) && ::fchmod(to, info.st_mode & 0777) == 0 &&
              ::futimens(to, times) == 0;
    CErrnoKeeper keep;
    if (::close(to) != 0)
        ok = false;
    ::close(from);
    if (!ok)
        ::unlink(target.c_str());
    return ok;
}

// A move across file systems: copy, then delete the source; the copy goes again when the
// source cannot be deleted, so that the file is never in both places.
bool MoveAcrossFileSystems(const std::string& source, const std::string& target) {
    struct stat info {};
    if (::lstat(source.c_str(), &info) != 0)
        return false;
    if (S_ISLNK(info.st_mode)) {
        char link[PATH_MAX];
        const ssize_t length = ::readlink(source.c_str(), link, sizeof link - 1);
        if (length < 0)
            return false;
        link[length] = '\0';
        if (::symlink(link, target.c_str()) != 0)
            return false;
    } else if (!S_ISREG(info.st_mode)) {
        errno = EXDEV; // folders move within one file system only
        return false;
    } else if (!CopyRegularFile(source, target)) {
        return false;
    }
    if (::unlink(source.c_str()) == 0)
        return true;
    CErrnoKeeper keep;
    ::unlink(target.c_str());
    return false;
}

// For file systems without RENAME_NOREPLACE: a hard link fails on an existing target by itself.
bool RenameWithoutNoReplace(const std::string& source, const std::string& target) {
    struct stat info {};
    if (::lstat(source.c_str(), &info) != 0)
        return false;
    if (!S_ISDIR(info.st_mode)) {
        if (::link(source.c_str(), target.c_str()) == 0) {
            ::unlink(source.c_str());
            return true;
        }
        if (errno == EEXIST || (errno != EPERM && errno != EOPNOTSUPP && errno != EXDEV))
            return false;
    }
    // Last resort, with a small window between test and rename.
    if (::lstat(target.c_str(), &info) == 0) {
        errno = EEXIST;
        return false;
    }
    return ::rename(source.c_str(), target.c_str()) == 0;
}

bool RenameNoReplace(const std::string& source, const std::string& target) {
    if (::renameat2(AT_FDCWD, source.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) == 0)
        return true;
    if (errno == EXDEV)
        return MoveAcrossFileSystems(source, target);
    if (errno == EINVAL || errno == ENOSYS)
        return RenameWithoutNoReplace(source, target);
    return false;
}

bool NameIsFree(const std::string& path) {
    struct stat info {};
    return ::lstat(path.c_str(), &info) != 0 && (errno == ENOENT || errno == ENOTDIR);
}

bool MoveIntoOwnSubFolder(const std::string& source, const std::string& target) {
    std::string intermediate;
    for (int number = 0;; ++number) {
        if (number == kMaxIntermediateNames) {
            errno = EEXIST;
            return false;
        }
        intermediate = FormatString("%s_%d", source, number);
        if (NameIsFree(intermediate))
            break;
    }
    if (!RenameNoReplace(source, intermediate))
        return false;
    // The target's folders start at the source's own name, which is free now; those made here
    // are taken away again when the move fails, or the folder could not go back.
    std::vector<std::string> made;
    for (std::string_view folder = fs_detail::GetParentPart(target);
         folder.size() >= source.size() && NameIsFree(std::string(folder));
         folder = fs_detail::GetParentPart(folder))
        made.emplace_back(folder);
    CreateParentFolders(target);
    if (RenameNoReplace(intermediate, target))
        return true;
    CErrnoKeeper keep;
    for (const std::string& folder : made)
        ::rmdir(folder.c_str());
    RenameNoReplace(intermediate, source);
    return false;
}

// The length of a "(digits)" ending of `stem`, or 0.
size_t NumberSuffixLength(std::string_view stem) {
    if (stem.size() < 3 || stem.back() != ')')
        return 0;
    size_t i = stem.size() - 1;
    while (i > 0 && stem[i - 1] >= '0' && stem[i - 1] <= '9')
        --i;
    if (i == stem.size() - 1 || i == 0 || stem[i - 1] != '(')
        return 0;
    return stem.size() - (i - 1);
}

} // namespace

bool CopyLocalFile(std::string_view source, std::string_view target) {
    if (source.empty() || target.empty()) {
        errno = EINVAL;
        return false;
    }
    CreateParentFolders(target);
    return CopyRegularFile(std::string(source), std::string(target));
}

bool MoveLocalFile(std::string_view sourcePath, std::string_view targetPath) {
    const std::string source(fs_detail::CutTrailingSeparators(sourcePath));
    const std::string target(fs_detail::CutTrailingSeparators(targetPath));
    struct stat info {};
    if (source.empty() || target.empty() || ::lstat(source.c_str(), &info) != 0)
        return false;
    fs_detail::ClearReadOnlyOf(source, info);
    // Case matters and the prefix must end at a separator: "/a/b" is not inside "/a/bc".
    const bool intoItself =
        target.size() > source.size() && target.starts_with(source) && target[source.size()] == '/';
    if (intoItself)
        return MoveIntoOwnSubFolder(source, target);
    return RenameNoReplace(source, target);
}

std::string MakeUniqueFileName(std::string_view name, int32_t first, int32_t last) {
    if (name.empty())
        return {};
    const size_t slash = name.rfind('/');
    size_t dot = name.rfind('.');
    if (dot != std::string_view::npos && slash != std::string_view::npos && dot < slash)
        dot = std::string_view::npos;
    std::string_view stem = name.substr(0, dot);
    const std::string_view extension =
        dot == std::string_view::npos ? std::string_view() : name.substr(dot);
    stem.remove_suffix(NumberSuffixLength(stem));
    if (first > last)
        std::swap(first, last);
    for (int64_t number = first; number <= last; ++number) {
        std::string candidate(stem);
        candidate += '(';
        candidate += std::to_string(number);
        candidate += ')';
        candidate.append(extension);
        if (NameIsFree(candidate))
            return candidate;
    }
    return {};
}

} // namespace tollaven
