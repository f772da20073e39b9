#pragma once
// Where a download or a saved copy goes on this machine: the file name proposed for an
// address, and the question for a local target (a file or a folder) that starts where the user
// last chose one.

#include <string>
#include <string_view>

class QWidget;

namespace tollaven {

// The file name proposed for a download of the address: the file name of its default local
// name (GetDefaultLocalName), made one safe name of this machine. The characters that no name
// of the other platform may hold ("<>*?\"|:"), both separators and every control character
// (NUL included) become '_', a name longer than a file system takes is cut, and "." or ".."
// (or nothing) becomes "[default].html" ("[default]" for the FTP family), so the name never
// climbs out of or names the folder it is joined to.
std::string MakeProposedLocalName(std::string_view address);

// Asks the user for a local target and remembers its folder in "Misc/Last Opened Folder".
// In folder mode the folder dialog answers a folder ending in '/'; otherwise the open or save
// dialog (with `filter`, and with the overwrite question when `overwritePrompt`) proposes the
// name of `pathOrAddress`. Both start in the remembered folder, or, when that is gone, at the
// local path given. Empty, and the setting unchanged, when the user cancelled.
std::string MakeLocalTargetPath(bool folderMode, std::string_view pathOrAddress, bool save,
                                QWidget* parent, const std::string& filter, bool overwritePrompt);

} // namespace tollaven
