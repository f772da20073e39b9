#pragma once
// Small POSIX file helpers shared by the writers of whole files.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tollaven {

// Writes all of `content` to the descriptor, going on after short writes and EINTR. False on any
// other error, with errno set.
bool WriteAllToHandle(int handle, std::string_view content);

// Reads a whole regular file of at most `maxSize` bytes into `bytes`: 1 read, 0 no file there,
// -1 a file that cannot be read, is no regular file or is larger (nothing is allocated for it).
int ReadBoundedFile(const std::string& path, int64_t maxSize, std::vector<uint8_t>& bytes);

// The folder part of a path: "." for a bare name, "/" for a name in the root folder.
std::string GetFolderOfPath(const std::string& path);

} // namespace tollaven
