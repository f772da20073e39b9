/*
 * Classifies, splits and joins local path texts by looking at their characters alone; no function
 * here touches the file system or keeps state between calls. Input may mix both separators, so
 * most tests accept either, while joined paths and converted file addresses are built with '/'.
 * SplitLocalPath differs: it works with '\\' and ends its roots with one.
 */
#include "core/files/local_path.h"

#include "platform/kernel/ascii.h"

namespace tollaven {
namespace {

size_t SkipSeparators(std::string_view text, size_t pos) {
    while (pos < text.size() && IsPathSeparator(text[pos]))
        ++pos;
    return pos;
}

std::string WithForwardSlashes(std::string_view text) {
    std::string out;
    AppendWithForwardSlashes(out, text);
    return out;
}

} // namespace

bool StartsWithDriveLetter(std::string_view text) {
    return text.size() >= 2 && IsAsciiAlpha(text[0]) && text[1] == ':';
}

void AppendWithForwardSlashes(std::string& out, std::string_view text) {
    for (char c : text)
        out.push_back(c == '\\' ? '/' : c);
}

bool IsLocalPath(std::string_view text) {
    if (text.empty())
        return false;
    return text[0] == '\\' || StartsWithDriveLetter(text) || StartsWithNoCase(text, "file:");
}

bool IsLocalPathString(std::string_view text) {
    return IsLocalPath(text) || text.starts_with('/') || text.starts_with("~/");
}

int IsUncPath(std::string_view text) {
    if (text.size() < 3 || !IsPathSeparator(text[0]) || !IsPathSeparator(text[1]) ||
        IsPathSeparator(text[2]))
        return 0;
    // The character at 2 is already known to be part of the server name, so the search starts
    // behind it. In "\\\\srv\\" the separator is at 5 and nothing follows, giving 1; "\\\\srv\\s"
    // has a character at 6, giving 2.
    size_t separator = 3;
    while (separator < text.size() && !IsPathSeparator(text[separator]))
        ++separator;
    return separator + 1 < text.size() ? 2 : 1;
}

bool IsDriveRoot(std::string_view text) {
    if (!StartsWithDriveLetter(text))
        return false;
    return text.size() == 2 || (text.size() == 3 && text[2] == '\\');
}

bool SplitLocalPath(std::string_view path, std::string& root, std::string& rest) {
    root.clear();
    rest.clear();
    if (path.size() < 2 || path == "\\")
        return false;
    // Swapping separators one for one and trimming only the end keeps every offset found in the
    // copy valid in `path`, from which restBehind cuts.
    std::string copy(path);
    for (char& c : copy) {
        if (c == '/')
            c = '\\';
    }
    while (!copy.empty() && copy.back() == '\\')
        copy.pop_back();
    auto restBehind = [&](size_t pos) {
        while (pos < path.size() && path[pos] == '\\')
            ++pos;
        return std::string(path.substr(pos));
    };
    if (path[1] == ':') {
        root = copy.substr(0, 2) + "\\";
        rest = restBehind(2);
        return true;
    }
    if (path[0] != '\\' || path[1] != '\\')
        return false;
    size_t afterServer = copy.find('\\', 2);
    if (afterServer == std::string::npos)
        return false;
    size_t afterShare = copy.find('\\', afterServer + 1);
    // Trailing separators are gone from the copy, so "\\\\srv\\share\\" arrives here too and gets
    // its single closing '\\' back, with `rest` left empty.
    if (afterShare == std::string::npos) {
        root = copy + "\\";
        return true;
    }
    root = copy.substr(0, afterShare + 1);
    rest = restBehind(afterShare + 1);
    return true;
}

bool IsNormalAbsolutePath(std::string_view path) {
    if (path == "/")
        return true;
    if (!path.starts_with('/') || path.ends_with('/'))
        return false;
    // For "/a//b" the part starting at 3 is empty and the path is refused. The last part sets
    // `end` to the size, so `start` passes it and the loop ends.
    for (size_t start = 1; start <= path.size();) {
        size_t end = path.find('/', start);
        if (end == std::string_view::npos)
            end = path.size();
        const std::string_view part = path.substr(start, end - start);
        if (part.empty() || part == "." || part == "..")
            return false;
        start = end + 1;
    }
    return true;
}

std::string MakeAbsolutePath(std::string_view base, std::string_view path) {
    if (path.starts_with('/'))
        return std::string(path);
    // Repeated prefixes go as well, so "././a" becomes "a"; "../a" is kept, as its second
    // character is no separator.
    while (path.size() >= 2 && path[0] == '.' && IsPathSeparator(path[1]))
        path.remove_prefix(2);
    path.remove_prefix(SkipSeparators(path, 0));
    if (base.empty())
        return std::string(path);
    // The root folder "/" keeps its separator.
    while (base.size() > 1 && IsPathSeparator(base.back()))
        base.remove_suffix(1);
    // After the trimming only a base that is a lone separator still ends in one; starting empty
    // then gives "/a" instead of "//a".
    std::string out(IsPathSeparator(base.back()) ? std::string_view() : base);
    out.push_back('/');
    out.append(path);
    return out;
}

std::string LocalPathFromFileUrl(std::string_view text) {
    if (!StartsWithNoCase(text, "file:"))
        return WithForwardSlashes(text);
    std::string_view rest = text.substr(5);
    size_t body = SkipSeparators(rest, 0);
    rest.remove_prefix(body);
    // "file:x" names a relative path; after "file:/" the path is absolute unless it is a
    // drive path.
    std::string out;
    if (body > 0 && !StartsWithDriveLetter(rest))
        out.push_back('/');
    AppendWithForwardSlashes(out, rest);
    return out;
}

} // namespace tollaven
