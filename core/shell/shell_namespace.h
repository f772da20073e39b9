#pragma once
// The shell namespace the walker's shell roots stand on. Two of its folders exist only here:
// "My Computer" lists the root folder, the home folder and the mount points of the real file
// systems, and "Network Places" lists nothing. "Desktop" is the user's desktop folder, which
// also lists the three special folders first; "My Documents" is the user's documents folder.

#include <string>
#include <string_view>
#include <vector>

#include "core/shell/item_id_list.h"

namespace tollaven {

inline constexpr char kShellRootNetworkPlaces[] = "Network Places";
inline constexpr char kShellRootMyDocuments[] = "My Documents";

// The mount table that "My Computer" reads; tests put a fake one in a temporary folder.
inline constexpr char kDefaultMountTable[] = "/proc/self/mounts";
void SetShellMountTable(std::string path);

// The documents folder: the XDG one, else ~/Documents.
std::string GetDocumentsFolder();

// The folders "My Computer" lists, in order and each once: "/", the home folder, then the mount
// points of file systems on devices ("/dev/...") as the mount table gives them.
std::vector<std::string> ListComputerFolders();
// The mount points of device file systems in a mount table's text; octal escapes ("\040") are
// decoded and lines that do not parse are skipped.
std::vector<std::string> ParseMountTable(std::string_view text);

// The list of a shell root by its name ("Desktop", "My Computer", "My Documents", "Network
// Places"); no list for any other name.
CItemIdList GetShellRoot(std::string_view name);

// The special folder an item list names ("My Computer", "My Documents", "Network Places"), or
// empty for any other.
std::string_view GetSpecialFolderName(const CItemIdList& item);

} // namespace tollaven
