/*
 * Tells symbolic links from other files with lstat, which looks at the link itself, and then
 * follows the link with stat or realpath to learn where it leads.
 */
#include "core/shell/shortcut.h"

#include <sys/stat.h>

#include <cstdlib>
#include <memory>

#include "core/shell/item_id_list.h"

namespace tollaven {
namespace {

bool IsSymbolicLink(const std::string& path) {
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0 && S_ISLNK(info.st_mode);
}

} // namespace

bool IsFolderShortcut(const CItemIdList& item) {
    std::string path;
    if (!item.GetItemPath(path) || !IsSymbolicLink(path)) {
        return false;
    }
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool ResolveShortcut(std::string_view linkFile, std::string& target) {
    target.clear();
    const std::string path(linkFile);
    if (path.empty() || !IsSymbolicLink(path)) {
        return false;
    }
    // Given no buffer, realpath allocates its result with malloc, so free must release it; a
    // dangling link gives null.
    const std::unique_ptr<char, decltype(&std::free)> resolved(::realpath(path.c_str(), nullptr),
                                                               &std::free);
    if (resolved == nullptr) {
        return false;
    }
    target = resolved.get();
    return true;
}

} // namespace tollaven
