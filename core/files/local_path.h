#pragma once
// Questions about local paths. Local paths join with '/'; a '\\' that a caller gives (stored
// data, links written for the other platform) is read as a separator.

#include <string>
#include <string_view>

namespace tollaven {

// '/' and '\' both separate the parts of a path given by a caller (stored data may use '\').
constexpr bool IsPathSeparator(char c) {
    return c == '/' || c == '\\';
}
// Whether the text starts with a Windows drive such as "C:".
bool StartsWithDriveLetter(std::string_view text);
// Appends the text with every '\' turned into '/'.
void AppendWithForwardSlashes(std::string& out, std::string_view text);

// A link found in a page that names a local file: "file:" (any case), a leading '\\' or a drive
// letter with ':'. A leading '/' is not local here: on a web page "/img/a.gif" is a path on the
// page's host.
bool IsLocalPath(std::string_view text);
// A typed start address or stored site item that names a local file: IsLocalPath, or a leading
// '/' or "~/".
bool IsLocalPathString(std::string_view text);

// 0 unless the text starts with two separators ('\\' or '/') and a third character that is not
// one; then 1 for a server only ("\\\\srv" or "\\\\srv\\"), 2 for server and share.
int IsUncPath(std::string_view text);
// A drive letter with ':' alone or followed by one '\\'.
bool IsDriveRoot(std::string_view text);
// Splits a drive path ("C:\\a\\b": root "C:\\", rest "a\\b") or a share path ("\\\\srv\\share\\a":
// root "\\\\srv\\share\\", rest "a"); false for anything else.
bool SplitLocalPath(std::string_view path, std::string& root, std::string& rest);

// `path` under `base`: an absolute path (leading '/') is returned unchanged; otherwise leading
// "./" and separators go and the rest is joined to the base with '/'. An empty base gives the
// relative path alone rather than a path under the root folder.
std::string MakeAbsolutePath(std::string_view base, std::string_view path);
// Whether the path is absolute with no empty, "." or ".." part ("/" is): a path that names the
// same file however its folders are reached.
bool IsNormalAbsolutePath(std::string_view path);

// The local path of a "file:" address: "file:///home/u/a" gives "/home/u/a", "file://C:/x"
// gives "C:/x"; '\\' becomes '/'. A text without "file:" comes back with '\\' made '/'.
std::string LocalPathFromFileUrl(std::string_view text);

} // namespace tollaven
