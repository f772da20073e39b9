#pragma once
// The items of a shell folder, as a shell view lists them.

#include <cstdint>

#include "core/base/stop_signal.h"
#include "core/shell/item_id_list.h"

namespace tollaven {

// What a listed item is. A symbolic link is a link and never a folder, whatever it leads to,
// so nobody walks out of the folder through it.
enum EShellItemAttribute : uint32_t {
    kShellItemFolder = 0x1,
    kShellItemLink = 0x2,
    kShellItemFileSystem = 0x4, // every item here; a view asks it before reading file facts
};

class IShellItemReceiver {
public:
    virtual ~IShellItemReceiver() = default;
    // The entry's list (one item: the folder's path joined with the name), its name and its
    // EShellItemAttribute bits. False ends the listing.
    virtual bool AddShellItem(const CItemIdList& item, std::string_view name,
                              uint32_t attributes) = 0;
};

// Hands the folder's entries to the receiver in name order: folders with `folders`, every other
// entry (links included) with `nonFolders`. The stop signal, when given, is asked before each
// entry. 0 when all were listed or the receiver ended it; 1 when stopped; 101 for an item that
// is no folder (or no receiver); 106 for a folder that does not exist, 108 for one that may not
// be read, 1010 for any other failure.
int32_t EnumShellFolderItems(const CItemIdList& folder, bool folders, bool nonFolders,
                             IShellItemReceiver& receiver, IStopSignal* stop);

} // namespace tollaven
