#include "core/files/file_size_lookup.h"

#include <dirent.h>
#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/vfs.h>

#include <algorithm>
#include <cerrno>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/files/local_path.h"
#include "platform/kernel/ascii.h"

namespace tollaven {
namespace {

std::string_view FolderOf(std::string_view path) {
    return path.substr(0, path.rfind('/'));
}

// Whether a listing can tell that no file answers to `name`. Some file systems find a file by
// more than its listed name: ignoring case (FAT, NTFS, case-folding folders; listings are
// compared in ASCII lower case for this), by a short alias with a '~' (FAT, NTFS), or by
// another Unicode form of a name (normalizing file systems); names that could be such aliases
// are always looked at.
bool IsListableName(std::string_view name) {
    for (const char c : name) {
        if (c == '~' || static_cast<unsigned char>(c) >= 0x80)
            return false;
    }
    return true;
}

// Whether the file system of an open folder finds a file only by its listed name, up to ASCII
// case: others find files by names no listing shows (FAT drops trailing dots and may give short
// aliases without a '~'; network and user-space file systems may do anything), so their folders
// are never taken as listed.
bool FindsOnlyListedNames(DIR* dir) {
    struct statfs info {};
    if (::fstatfs(::dirfd(dir), &info) != 0)
        return false;
    switch (static_cast<unsigned long>(info.f_type)) {
    case TMPFS_MAGIC:
    case EXT4_SUPER_MAGIC: // also ext2 and ext3
    case XFS_SUPER_MAGIC:
    case BTRFS_SUPER_MAGIC:
    case F2FS_SUPER_MAGIC:
        return true;
    default:
        return false;
    }
}

// The names in `folder` in ASCII lower case, sorted; false when the folder is not listed (it could
// not be read, its file system finds files by other names, or it holds more than `limit` entries)
// and `missing` when it does not exist.
bool ListFolder(std::string_view folder, size_t limit, std::vector<std::string>& names,
                bool& missing) {
    missing = false;
    const std::string path = folder.empty() ? std::string("/") : std::string(folder);
    DIR* dir = ::opendir(path.c_str());
    if (dir == nullptr) {
        // Anything else (a folder that may not be read, say) leaves its names to be looked at
        // one by one.
        missing = errno == ENOENT || errno == ENOTDIR;
        return false;
    }
    bool complete = FindsOnlyListedNames(dir);
    while (complete) {
        // readdir gives null both at the end and on a failure: only the end makes a listing
        // whole.
        errno = 0;
        const dirent* entry = ::readdir(dir);
        if (entry == nullptr) {
            complete = errno == 0;
            break;
        }
        if (names.size() >= limit) {
            complete = false;
            break;
        }
        names.push_back(ToAsciiLower(entry->d_name));
    }
    ::closedir(dir);
    std::sort(names.begin(), names.end());
    return complete;
}

// Looks up the names of one folder, `run` being indexes into `paths`.
void GetFolderFileSizes(std::span<const std::string_view> paths, std::span<const size_t> run,
                        std::span<int64_t> sizes) {
    std::vector<std::string> names;
    bool missing = false;
    const bool listed = run.size() >= kMinNamesForListing &&
                        ListFolder(FolderOf(paths[run.front()]),
                                   run.size() * kMaxListedEntriesPerName, names, missing);
    for (const size_t i : run) {
        const std::string_view path = paths[i];
        const std::string_view name = path.substr(path.rfind('/') + 1);
        const bool absent = listed && IsListableName(name) &&
                            !std::binary_search(names.begin(), names.end(), ToAsciiLower(name));
        sizes[i] = missing || absent ? -1 : GetFileSizeAt(std::string(path));
    }
}

} // namespace

int64_t GetFileSizeAt(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 ? static_cast<int64_t>(info.st_size) : -1;
}

void GetFileSizes(std::span<const std::string_view> paths, std::span<int64_t> sizes) {
    // The paths of each folder in the order given; a folder's paths mostly come one after
    // another, so a folder is looked for in the table only where it changes.
    std::vector<std::vector<size_t>> runs;
    std::unordered_map<std::string_view, size_t> runOf;
    std::string_view lastFolder;
    size_t lastRun = 0;
    for (size_t i = 0; i < paths.size(); ++i) {
        if (paths[i] == "/" || !IsNormalAbsolutePath(paths[i])) {
            sizes[i] = GetFileSizeAt(std::string(paths[i]));
            continue;
        }
        const std::string_view folder = FolderOf(paths[i]);
        if (runs.empty() || folder != lastFolder) {
            const auto [found, added] = runOf.try_emplace(folder, runs.size());
            if (added)
                runs.emplace_back();
            lastRun = found->second;
            lastFolder = folder;
        }
        runs[lastRun].push_back(i);
    }
    for (const std::vector<size_t>& run : runs)
        GetFolderFileSizes(paths, run, sizes);
}

} // namespace tollaven
