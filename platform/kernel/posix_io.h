#pragma once
// Small POSIX file helpers shared by the writers of whole files.

#include <string>
#include <string_view>

namespace tollaven {

// Writes all of `content` to the descriptor, going on after short writes and EINTR. False on any
// other error, with errno set.
bool WriteAllToHandle(int handle, std::string_view content);

// The folder part of a path: "." for a bare name, "/" for a name in the root folder.
std::string GetFolderOfPath(const std::string& path);

} // namespace tollaven
