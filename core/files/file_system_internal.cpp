/*
 * Joins and splits path text, turns stat results into attribute bits and local times, and reads a
 * folder into a sorted list. ReadFolderEntries opens the folder once, passes each name through
 * MatchFolderMask and returns an errno, which ListingErrorToResult turns into a listing code. The
 * functions share no state. CutTrailingSeparators and GetParentPart return views into the caller's
 * text, which must outlive them.
 */
#include "core/files/file_system_internal.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "core/base/result_code.h"
#include "core/files/find_file.h"
#include "platform/kernel/ascii.h"

namespace tollaven::fs_detail {

std::string JoinPath(std::string_view folder, std::string_view name) {
    std::string path(folder);
    if (!path.empty() && path.back() != '/')
        path += '/';
    path.append(name);
    return path;
}

std::string_view CutTrailingSeparators(std::string_view path) {
    while (path.size() > 1 && path.back() == '/')
        path.remove_suffix(1);
    return path;
}

// Trailing separators are cut first, so they never count as an empty last name: "a//b/" becomes
// "a//b", the last '/' is at 2, and the remaining "a/" is cut to "a". The root is its own parent.
std::string_view GetParentPart(std::string_view path) {
    path = CutTrailingSeparators(path);
    const size_t slash = path.rfind('/');
    if (slash == std::string_view::npos)
        return {};
    if (slash == 0)
        return path.substr(0, 1);
    return CutTrailingSeparators(path.substr(0, slash));
}

uint32_t AttributesOf(const struct stat& info) {
    uint32_t attributes = 0;
    if (S_ISDIR(info.st_mode))
        attributes |= kFileAttributeDirectory;
    else if (S_ISLNK(info.st_mode))
        attributes |= kFileAttributeReparsePoint;
    if ((info.st_mode & S_IWUSR) == 0 && !S_ISLNK(info.st_mode))
        attributes |= kFileAttributeReadOnly;
    return attributes == 0 ? kFileAttributeNormal : attributes;
}

CDateTime LocalTimeOf(const struct timespec& time) {
    return CDateTime::FromUnixSeconds(static_cast<int64_t>(time.tv_sec)).UtcToLocal();
}

bool MatchFolderMask(std::string_view name, std::string_view mask) {
    if (mask.empty() || mask == "*" || mask == "*.*")
        return true;
    // Greedy match that returns to the last '*' on a mismatch: linear for masks with one star,
    // and never worse than name times mask.
    size_t n = 0, m = 0;
    size_t starMask = std::string_view::npos, starName = 0;
    while (n < name.size()) {
        // The star is tested before the literal compare, since a '*' inside the name would
        // otherwise use it up as one ordinary character.
        if (m < mask.size() && mask[m] == '*') {
            starMask = m++;
            starName = n;
        } else if (m < mask.size() &&
                   (mask[m] == '?' || ToAsciiLower(mask[m]) == ToAsciiLower(name[n]))) {
            ++m;
            ++n;
        } else if (starMask != std::string_view::npos) {
            // The last star takes one more byte and the rest of the mask starts over. For
            // "a.b.txt" and "*.txt" the '.' at 1 matches but 'b' is not 't'; the retry from 2
            // fails and the one from 3 matches ".txt".
            m = starMask + 1;
            n = ++starName;
        } else {
            return false;
        }
    }
    while (m < mask.size() && mask[m] == '*')
        ++m;
    return m == mask.size();
}

int ReadFolderEntries(const std::string& folder, bool followFolder, std::string_view mask,
                      bool wantInfo, std::vector<CFolderEntry>& entries) {
    entries.clear();
    const int flags = O_RDONLY | O_DIRECTORY | O_CLOEXEC | (followFolder ? 0 : O_NOFOLLOW);
    const int descriptor = ::open(folder.c_str(), flags);
    if (descriptor < 0)
        return errno;
    // Once this succeeds the stream owns the descriptor and closedir releases both, so only the
    // failure branch closes it by hand.
    DIR* directory = ::fdopendir(descriptor);
    if (directory == nullptr) {
        const int error = errno;
        ::close(descriptor);
        return error;
    }
    int error = 0;
    for (;;) {
        // readdir returns null both at the end and on failure, and only errno tells them apart. A
        // failed fstatat in an earlier round may have left a value there, so it is zeroed before
        // each call.
        errno = 0;
        const dirent* item = ::readdir(directory);
        if (item == nullptr) {
            error = errno;
            break;
        }
        if (std::strcmp(item->d_name, ".") == 0 || std::strcmp(item->d_name, "..") == 0)
            continue;
        if (!MatchFolderMask(item->d_name, mask))
            continue;
        CFolderEntry entry;
        entry.name = item->d_name;
        // Some file systems leave d_type as DT_UNKNOWN; the entry is then described even when the
        // caller did not ask, because isFolder depends on it.
        if (wantInfo || item->d_type == DT_UNKNOWN) {
            if (::fstatat(::dirfd(directory), item->d_name, &entry.info, AT_SYMLINK_NOFOLLOW) != 0)
                continue; // gone since the folder was read
            entry.isFolder = S_ISDIR(entry.info.st_mode);
        } else {
            entry.isFolder = item->d_type == DT_DIR;
        }
        entries.push_back(std::move(entry));
    }
    ::closedir(directory);
    if (error != 0) {
        entries.clear();
        return error;
    }
    std::sort(entries.begin(), entries.end(),
              [](const CFolderEntry& a, const CFolderEntry& b) { return a.name < b.name; });
    return 0;
}

int32_t ListingErrorToResult(int error) {
    switch (error) {
    case 0:
        return kResultOk;
    case ENOENT:
    case ENOTDIR:
        return kResultNotFound;
    case EACCES:
    case EPERM:
        return kResultAccessDenied;
    default:
        return kResultTooManyRedirects; // 1010 is also the code of a listing that failed otherwise
    }
}

// Only the permission bits of st_mode go to chmod, without the file type: 0444 becomes 0644.
void ClearReadOnlyOf(const std::string& path, const struct stat& info) {
    if (S_ISLNK(info.st_mode) || (info.st_mode & S_IWUSR) != 0)
        return;
    ::chmod(path.c_str(), (info.st_mode & 07777) | S_IWUSR);
}

} // namespace tollaven::fs_detail
