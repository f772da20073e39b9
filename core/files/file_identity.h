#pragma once
// Files compared as files, not as the texts of their paths.

#include <string>

namespace tollaven {

// Whether both paths name one existing file (the same device and inode): a symbolic or hard
// link, "./" or a trailing '/' name the same file by another text.
bool IsSameFile(const std::string& a, const std::string& b);

} // namespace tollaven
