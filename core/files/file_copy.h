#pragma once
// Copying, moving and numbering local files. None of them ever replaces an existing target.

#include <cstdint>
#include <string>
#include <string_view>

namespace tollaven {

// Creates the target's folders and copies a regular file with its permissions and modified
// time. Fails when either path is empty, the source is not a regular file or the target exists;
// a failed copy leaves no partial target behind.
bool CopyLocalFile(std::string_view source, std::string_view target);

// Renames a file or folder; clears the source's read-only attribute first. Never replaces an
// existing target. A file moves between file systems by copy and delete. A folder moved into
// one of its own sub-folders goes through a free intermediate name "<source>_<n>" beside it.
bool MoveLocalFile(std::string_view source, std::string_view target);

// The first of "stem(n).ext" for n from `first` to `last` (either order) of which nothing
// exists, where a "(digits)" ending of the name's stem is replaced; empty when the name is
// empty or every number is taken.
std::string MakeUniqueFileName(std::string_view name, int32_t first, int32_t last);

} // namespace tollaven
