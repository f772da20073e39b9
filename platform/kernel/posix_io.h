#pragma once
// Small POSIX file helpers shared by the writers of whole files.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

struct stat;

namespace tollaven {

// Writes all of `content` to the descriptor, going on after short writes and EINTR. False on any
// other error, with errno set.
bool WriteAllToHandle(int handle, std::string_view content);

// Opens `path` for reading only when it is a regular file; the descriptor, or -1 with errno set
// (EINVAL for a pipe, device, socket or folder). The open itself never waits: a FIFO opened for
// reading would wait for a writer that may never come. `info`, when given, gets the file's facts.
int OpenRegularForReading(const std::string& path, struct stat* info = nullptr);

// Reads a whole regular file of at most `maxSize` bytes into `bytes`: 1 read, 0 no file there,
// -1 a file that cannot be read, is no regular file or is larger (nothing is allocated for it).
int ReadBoundedFile(const std::string& path, int64_t maxSize, std::vector<uint8_t>& bytes);

// The folder part of a path: "." for a bare name, "/" for a name in the root folder.
std::string GetFolderOfPath(const std::string& path);

} // namespace tollaven
