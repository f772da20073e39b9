#include "core/shell/shell_folder_items.h"

#include <sys/stat.h>

#include <cerrno>
#include <string>
#include <vector>

#include "core/base/result_code.h"
#include "core/files/file_system_internal.h"
#include "core/shell/shell_namespace.h"

namespace tollaven {
namespace {

constexpr uint32_t kFileSystemFolder = kShellItemFileSystem | kShellItemFolder;

struct CListedItem {
    CItemIdList item;
    std::string name;
    uint32_t attributes;
};

// The items of a folder that only the namespace has; none for any other list.
std::vector<CListedItem> VirtualFolderItems(const CItemIdList& folder) {
    std::vector<CListedItem> items;
    if (folder.IsEqual(CItemIdList::MyComputer())) {
        // Each folder is named by its path, which tells mount points apart.
        for (const std::string& path : ListComputerFolders())
            items.push_back({CItemIdList::FromPath(path), path, kFileSystemFolder});
    } else if (folder.IsEqual(CItemIdList::Desktop())) {
        items.push_back({CItemIdList::MyComputer(), kShellRootMyComputer, kShellItemFolder});
        items.push_back({CItemIdList::MyDocuments(), kShellRootMyDocuments, kFileSystemFolder});
        items.push_back({CItemIdList::NetworkPlaces(), kShellRootNetworkPlaces, kShellItemFolder});
    }
    return items;
}

// False when the listing is to end: stopped (`result` set) or ended by the receiver.
bool Hand(const CListedItem& entry, bool folders, bool nonFolders, IShellItemReceiver& receiver,
          IStopSignal* stop, int32_t& result) {
    if (stop != nullptr && stop->IsStopRequested()) {
        result = kResultStopped;
        return false;
    }
    if (!((entry.attributes & kShellItemFolder) != 0 ? folders : nonFolders))
        return true;
    return receiver.AddShellItem(entry.item, entry.name, entry.attributes);
}

} // namespace

int32_t EnumShellFolderItems(const CItemIdList& folder, bool folders, bool nonFolders,
                             IShellItemReceiver& receiver, IStopSignal* stop) {
    int32_t result = kResultOk;
    for (const CListedItem& entry : VirtualFolderItems(folder)) {
        if (!Hand(entry, folders, nonFolders, receiver, stop, result))
            return result;
    }
    if (!folder.GetVirtualName().empty()) {
        // "Network Places" lists nothing; an unknown virtual folder is no folder.
        return folder.IsEqual(CItemIdList::MyComputer()) ||
                       folder.IsEqual(CItemIdList::NetworkPlaces())
                   ? kResultOk
                   : kResultEmptyParameter;
    }
    std::string folderPath;
    if (!folder.GetItemPath(folderPath)) {
        return kResultEmptyParameter;
    }
    const std::optional<std::string> path = folder.BindToFolder();
    if (!path && folder.IsEqual(CItemIdList::Desktop())) {
        return result; // a desktop without its folder still has its special folders
    }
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
