#include "core/shell/shell_folder_items.h"

#include <sys/stat.h>

#include <cerrno>
#include <string>
#include <vector>

#include "core/base/result_code.h"
#include "core/files/file_system_internal.h"

namespace tollaven {

int32_t EnumShellFolderItems(const CItemIdList& folder, bool folders, bool nonFolders,
                             IShellItemReceiver& receiver, IStopSignal* stop) {
    std::string folderPath;
    if (!folder.GetItemPath(folderPath)) {
        return kResultEmptyParameter;
    }
    const std::optional<std::string> path = folder.BindToFolder();
    if (!path) {
        struct stat info {};
        // A folder that is gone is a different failure from an item that never was one.
        return ::stat(folderPath.c_str(), &info) != 0 ? fs_detail::ListingErrorToResult(errno)
                                                      : kResultEmptyParameter;
    }
    std::vector<fs_detail::CFolderEntry> entries;
    const int error = fs_detail::ReadFolderEntries(*path, true, "*", true, entries);
    if (error != 0) {
        return fs_detail::ListingErrorToResult(error);
    }
    for (const fs_detail::CFolderEntry& entry : entries) {
        if (stop != nullptr && stop->IsStopRequested()) {
            return kResultStopped;
        }
        if (!(entry.isFolder ? folders : nonFolders)) {
            continue;
        }
        uint32_t attributes = kShellItemFileSystem;
        if (entry.isFolder) {
            attributes |= kShellItemFolder;
        } else if (S_ISLNK(entry.info.st_mode)) {
            attributes |= kShellItemLink;
        }
        const CItemIdList item = CItemIdList::FromPath(fs_detail::JoinPath(folderPath, entry.name));
        if (!receiver.AddShellItem(item, entry.name, attributes)) {
            break;
        }
    }
    return kResultOk;
}

} // namespace tollaven
