#pragma once
// Small questions about the parts of an address or path: where its path and host lie, its file
// name, folder and extension, and the names under which it is stored locally. Results that are
// views point into the text given.

#include <cstddef>
#include <string>
#include <string_view>

namespace tollaven {

// Where the path part starts: the first '/', '\\', '?' or '#' behind the scheme prefix (behind
// "://" after an unknown scheme name; from the start when there is neither); npos when there
// is none.
size_t FindUrlPath(std::string_view text);
// The host part with any port written behind it: behind the prefix and behind the last '@' of
// the user part, up to the path part. Its offset goes to `offset` (npos with an empty result
// for an empty text).
std::string_view FindUrlHost(std::string_view text, size_t* offset = nullptr);
std::string GetUrlHost(std::string_view text);
// The last two labels of a host name (trailing dots aside): "www.example.com" gives
// "example.com", "example.com" itself; empty for a name without a dot. This makes all of
// "co.uk" one site, which the same-site test accepts.
std::string_view GetHostDomain(std::string_view host);

// The part behind the last '/' or '\\' that has something behind it (so "a/b/" gives "b/"); of
// an address only its path part counts. The whole text when there is no such separator.
std::string_view GetFileNamePart(std::string_view text);
// The text before GetFileNamePart; the whole text when the file name is the whole.
std::string_view GetFolderPart(std::string_view text);
// The extension with its dot: the last '.' behind the last '/' or '\\'; empty when none.
std::string_view FindPathExtension(std::string_view text);

// The name under which an address is stored: unchanged when its path has an extension and no
// trailing separator, else the folder with "/[default].html" ("/[default]" for the FTP family).
std::string GetDefaultLocalName(std::string_view address);
// "a.txt" -> "a(1).txt", "a(9).txt" -> "a(10).txt", "a" -> "a(1)", "" -> "(1)".
std::string NextNumberedFileName(std::string_view name);

} // namespace tollaven
