#pragma once
// Helpers shared by the file-system functions: joining local paths, reading folders without
// following symbolic links, file attributes and the folder-listing result codes.

#include <sys/stat.h>

#include <cstdint>
#include <ctime>
#include <string>
#include <string_view>
#include <vector>

#include "platform/kernel/date_time.h"

namespace tollaven::fs_detail {

// `folder` and `name` with one '/' between them.
std::string JoinPath(std::string_view folder, std::string_view name);
// The path without trailing '/', except that a root stays "/".
std::string_view CutTrailingSeparators(std::string_view path);
// The text before the last '/' ("/" for a name in the root); empty for a bare name.
std::string_view GetParentPart(std::string_view path);

// The attributes a listing reports for an entry described by lstat or stat.
uint32_t AttributesOf(const struct stat& info);
// A file time as a local date-and-time (whole seconds).
CDateTime LocalTimeOf(const struct timespec& time);

// A name matches a mask of '*' (any run) and '?' (any one byte), ASCII case folded. "*.*" and
// an empty mask match every name, as the folder searches of the stored program did.
bool MatchFolderMask(std::string_view name, std::string_view mask);

struct CFolderEntry {
    std::string name;
    bool isFolder = false; // a real folder, never a symbolic link to one
    struct stat info {};   // of the entry itself (lstat); zero when not asked for
};

// The entries of `folder` except "." and "..", that match `mask`, sorted by name. The folder
// itself is opened through a symbolic link only with `followFolder`. With `wantInfo` every
// entry is described by lstat. 0 or the errno of the failure.
int ReadFolderEntries(const std::string& folder, bool followFolder, std::string_view mask,
                      bool wantInfo, std::vector<CFolderEntry>& entries);

// The listing result of an errno: 0; ENOENT, ENOTDIR 106; EACCES, EPERM 108; others 1010.
int32_t ListingErrorToResult(int error);

// Adds the owner's write permission when it is missing (the read-only attribute cleared);
// nothing for symbolic links, whose mode cannot be changed without changing their target.
void ClearReadOnlyOf(const std::string& path, const struct stat& info);

} // namespace tollaven::fs_detail
