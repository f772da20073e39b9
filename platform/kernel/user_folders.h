#pragma once
// The current user's folders: home, the XDG base folders and the XDG user folders (documents,
// desktop, downloads) of ~/.config/user-dirs.dirs. Every path comes back without a trailing '/';
// an empty text means the folder is not known.

#include <string>
#include <string_view>

namespace tollaven {

// $HOME when it is an absolute path, else the home folder of the password database.
std::string GetHomeFolder();
// $XDG_CONFIG_HOME, $XDG_DATA_HOME and $XDG_CACHE_HOME when absolute (the XDG rules ignore a
// relative one), else ~/.config, ~/.local/share and ~/.cache.
std::string GetXdgConfigHome();
std::string GetXdgDataHome();
std::string GetXdgCacheHome();
// The folder that user-dirs.dirs in the XDG config home gives for `name` ("DOCUMENTS",
// "DESKTOP", "DOWNLOAD"); empty when the file has no usable entry for it.
std::string GetXdgUserFolder(std::string_view name);

// Reads the text of a user-dirs.dirs file: the last line XDG_<name>_DIR="..." whose value is
// "$HOME", "$HOME/..." or an absolute path ("\\" escapes the next character), with $HOME
// replaced by `home`. False when no line qualifies.
bool ParseUserDirsText(std::string_view text, std::string_view name, std::string_view home,
                       std::string& path);

// Creates every missing level of an absolute folder path with mode 0700, as the XDG rules ask
// of the base folders and as the program's own data folders need. True when the whole path
// stands as a folder.
bool CreatePrivateFolderPath(std::string_view path);

} // namespace tollaven
