#pragma once
// Shortcuts are symbolic links here: a link to a folder is a folder shortcut, and resolving a
// shortcut gives the path its link leads to. Shortcut files of other systems are never read.

#include <string>
#include <string_view>

namespace tollaven {

class CItemIdList;

// True when the item is a symbolic link that leads to a folder.
bool IsFolderShortcut(const CItemIdList& item);
// The canonical path the symbolic link leads to. `target` is emptied first; false when the
// file is no symbolic link or the link leads nowhere.
bool ResolveShortcut(std::string_view linkFile, std::string& target);

} // namespace tollaven
