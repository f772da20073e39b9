#pragma once
// Existence tests, folder creation, forced deletion and the paths of the system.
//
// Paths are local Linux paths joined with '/'; they compare exactly. Existence tests look
// through symbolic links (a download folder may well be one); removals never do.

#include <string>
#include <string_view>

#include "platform/kernel/shared_library.h"

namespace tollaven {

// True when something has that name; with `wildcard`, also when the last component, read as
// a mask, matches an entry of its folder.
bool PathExists(std::string_view path, bool wildcard);
// Exists and is not a folder. Empty paths give false.
bool FileExists(std::string_view path);
// Exists and is a folder. Empty paths give false.
bool FolderExists(std::string_view path);

// Creates every missing level of the folder path. Fails for an empty path and when a level
// exists as something other than a folder or cannot be created; a level that another thread
// or process creates at the same moment counts as created. True when the whole path stands.
bool CreateFolderPath(std::string_view path);
// Creates the folders of a file path (everything before its last '/'); true for a bare name.
bool CreateParentFolders(std::string_view filePath);
// Deletes a file (a symbolic link itself, never its target), clearing its read-only attribute
// first. False for an empty path, a path that does not exist, or a folder.
bool ForceDeleteFile(std::string_view path);

// The path without trailing '/' (Linux has no short or case-folded forms to resolve).
std::string GetLongPath(std::string_view path);
// $TMPDIR when set, else "/tmp", without a trailing '/'.
std::string GetTempFolder();
// The full path of the file a loaded library came from; null means the program.
std::string GetModuleFilePath(SharedLibraryHandle module);
std::string GetProgramFilePath();
// The folder of that file, without a trailing '/'.
std::string GetModuleFolder(SharedLibraryHandle module);
std::string GetProgramFolder();
// A path relative to the program's folder; an absolute path is returned unchanged. '\' in
// the relative path is read as a separator (such paths come from stored resources).
std::string MakeProgramPath(std::string_view relativePath);

} // namespace tollaven
