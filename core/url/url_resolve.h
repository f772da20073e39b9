#pragma once
// Resolving a link against the page or folder it was found in, and the same-site test.

#include <string>
#include <string_view>

namespace tollaven {

// The absolute address or local path of `link` found in `base` (a page's address or a local
// file or folder; with `baseIsFolder` the base's last part is a folder, not a file).
//  - An empty link gives the base; a "file://" link its local path.
//  - An absolute link (a scheme of the table that splits) stays as written but for its path.
//  - "//host/p" takes the base's scheme; "?q" replaces the base's query; "#f" its fragment.
//  - "." and ".." segments are removed as a browser does and never climb above the root.
//  - Against an address the result is composed from the base's scheme, user (not password),
//    host and port; the link's query and fragment stay as written.
// An empty text means the link cannot be resolved: a base that is not an address or local
// path, a root-relative link against a local base, a "//" link that does not split.
std::string ResolveUrl(std::string_view base, std::string_view link, bool baseIsFolder);

// Whether `second` lies on the same site as `first`: for addresses, the same host ignoring case
// (with `sameDomain`, the same last two labels); for local paths, `second` local too, and with
// `subtree` inside `first`. Scheme and port are not compared. False for an empty argument.
bool CompareUrls(std::string_view first, std::string_view second, bool subtree, bool sameDomain);

// Whether a name that a folder listing gave (FTP or local) names an entry of that folder once
// resolved against the folder's address: not empty, "." or "..", and no '/', no '\' (which
// ResolveUrl reads as '/', so "x\..\.." would climb out) and no NUL.
bool IsPlainEntryName(std::string_view name);

} // namespace tollaven
