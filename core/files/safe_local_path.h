#pragma once
// The one way a name that comes from a server becomes part of a local path. Every place that
// makes a local file name from an address passes the address's path through here and then
// joins the result under the download folder (MakeAbsolutePath), so that no address can write
// outside that folder.

#include <cstddef>
#include <string>
#include <string_view>

namespace tollaven {

// The longest file name (one path segment) in bytes that Linux file systems take.
constexpr size_t kMaxFileNameBytes = 255;

// A relative local path made from an address path: '/' and '\\' separate segments; empty and
// "." segments go; ".." removes the segment before it and never climbs above the start; control
// characters (NUL, CR, LF ...) become '_'; a segment longer than kMaxFileNameBytes is cut (its
// extension kept, UTF-8 characters never split). The result has no leading or trailing '/' and
// may be empty. Percent escapes are not decoded, so "%2e%2e" stays a plain name.
std::string MakeSafeRelativePath(std::string_view urlPath);

} // namespace tollaven
