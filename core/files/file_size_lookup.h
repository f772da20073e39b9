#pragma once
// The sizes of many files looked up as one run. The names a walk gives new addresses are
// mostly of files that are not there yet (a URL mask's thousands of addresses into an empty
// folder): the files of a folder that does not exist are not looked at one by one, and a folder
// with few entries beside many names is listed once instead.
//
// The run is taken as one moment: a name missing from its folder's listing, or in a folder that
// is missing, counts as no file, as a look at the name itself would have found at the moment of
// the listing. A look a little later could find only a file that appeared in between, which no
// caller can tell from one that appeared just after its own look. Some file systems find a file
// by a name that is not the one listed (another case, a short alias with '~', another Unicode
// form): a name the listing holds in another ASCII case, or one with a '~' or a byte above
// ASCII, is looked at all the same.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace tollaven {

// The fewest names of one folder for which the folder is opened and listed rather than each
// name looked at: a listing costs a few calls of its own.
inline constexpr size_t kMinNamesForListing = 16;
// A listing gives up past this many entries for each name asked: a large folder is looked up
// name by name.
inline constexpr size_t kMaxListedEntriesPerName = 4;

// The size of what `path` names (a symbolic link followed), -1 when nothing is there.
int64_t GetFileSizeAt(const std::string& path);

// sizes[i] becomes the size of what `paths[i]` names (a symbolic link followed), -1 when
// nothing is there. Paths that are not absolute and normal (IsNormalAbsolutePath) are looked at
// one by one. `sizes` has the length of `paths`.
void GetFileSizes(std::span<const std::string_view> paths, std::span<int64_t> sizes);

} // namespace tollaven
