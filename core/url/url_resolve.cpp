#include "core/url/url_resolve.h"

#include <algorithm>

#include "core/files/local_path.h"
#include "core/url/url_parts.h"
#include "core/url/url_split.h"
#include "platform/kernel/ascii.h"

namespace tollaven {
namespace {

// The length of the path part of an address's path: up to its query or fragment.
size_t PathPartLength(std::string_view path) {
    size_t end = 0;
    while (end < path.size() && path[end] != '?' && path[end] != '#')
        ++end;
    return end;
}

// Removes "." and ".." segments of a path as a browser does, reading '\\' as '/' and writing
// '/'. A leading separator stays, ".." never climbs above the start (so a relative path stays
// relative), and a path that ends in "/", "/." or "/.." keeps a trailing '/'.
void AppendWithoutDotSegments(std::string& out, std::string_view path) {
    out.reserve(out.size() + path.size() + 1);
    size_t start = 0;
    if (!path.empty() && IsPathSeparator(path[0])) {
        out.push_back('/');
        start = 1;
    }
    const size_t root = out.size();
    size_t segments = 0;
    bool trailingSlash = false;
    for (;;) {
        size_t end = start;
        while (end < path.size() && !IsPathSeparator(path[end]))
            ++end;
        std::string_view segment = path.substr(start, end - start);
        trailingSlash = segment == "." || segment == "..";
        if (segment == "..") {
            if (segments > 0) {
                out.resize(--segments == 0 ? root : out.rfind('/'));
            }
        } else if (segment != ".") {
            if (segments++ > 0)
                out.push_back('/');
            out.append(segment);
        }
        if (end >= path.size())
            break;
        start = end + 1;
    }
    if (trailingSlash && segments > 0)
        out.push_back('/');
}

// An address path ('\\' read as '/') without dot segments; its query and fragment unchanged.
void AppendNormalizedAddressPath(std::string& out, std::string_view path) {
    size_t partLength = PathPartLength(path);
    AppendWithoutDotSegments(out, path.substr(0, partLength));
    out.append(path.substr(partLength));
}

// A local path ('/'-separated) without dot segments, keeping a drive prefix as its root.
std::string NormalizeLocalPath(std::string_view path) {
    std::string out;
    if (StartsWithDriveLetter(path)) {
        out.append(path.substr(0, 2));
        path.remove_prefix(2);
    }
    AppendWithoutDotSegments(out, path);
    return out;
}

// An absolute link as written (leading white space aside), with only its path normalised.
std::string RewriteAbsolute(std::string_view link, const CUrlLayout& layout) {
    std::string out(link.substr(layout.start, layout.authorityEnd - layout.start));
    std::string_view path = link.substr(layout.authorityEnd);
    if (path.empty() || path[0] == '?' || path[0] == '#')
        out.append(path);
    else
        AppendNormalizedAddressPath(out, path);
    return out;
}

std::string ResolveLocal(std::string_view base, std::string_view link, bool baseIsFolder) {
    // "\\x.html" names the root of an unknown drive; "/x" a path on a web host.
    bool shareLink = link.size() >= 2 && link[0] == '\\' && link[1] == '\\';
    if (IsPathSeparator(link[0]) && !shareLink)
        return {};
    if (IsLocalPath(link))
        return NormalizeLocalPath(LocalPathFromFileUrl(link));
    std::string folder = LocalPathFromFileUrl(base);
    std::string relative;
    AppendWithForwardSlashes(relative, link);
    if (!baseIsFolder && !folder.ends_with('/')) {
        size_t slash = folder.rfind('/');
        if (slash != std::string::npos)
            folder.resize(slash);
    }
    while (!folder.empty() && folder.back() == '/')
        folder.pop_back();
    folder.push_back('/');
    folder.append(relative);
    return NormalizeLocalPath(folder);
}

// Appends the new path of a relative link against the base's path; it always starts with '/'.
void AppendMergedPath(std::string& out, std::string_view basePath, std::string_view link,
                      bool baseIsFolder) {
    bool folder = baseIsFolder || basePath.empty() || IsPathSeparator(basePath.back());
    size_t basePartLength = PathPartLength(basePath);
    if (basePartLength < basePath.size())
        folder = false;
    std::string_view basePart = basePath.substr(0, basePartLength);
    // Every link of a page is merged on the page's thread: one buffer serves them all.
    thread_local std::string merged;
    merged.clear();
    if (link[0] == '?' || link[0] == '#') {
        // Only the query (or only the fragment) changes; a fragment keeps the base's query.
        size_t keep = link[0] == '#' ? basePath.find('#') : basePartLength;
        merged.assign(basePath.substr(0, keep == std::string_view::npos ? basePath.size() : keep));
        if (merged.empty())
            merged.push_back('/');
        merged.append(link);
        AppendNormalizedAddressPath(out, merged);
        return;
    }
    if (!IsPathSeparator(link[0])) {
        merged.assign(basePart);
        std::replace(merged.begin(), merged.end(), '\\', '/');
        if (!folder) {
            size_t slash = merged.rfind('/');
            merged.resize(slash == std::string::npos ? 0 : slash);
        }
        while (!merged.empty() && merged.back() == '/')
            merged.pop_back();
        merged.push_back('/');
    }
    merged.append(link);
    AppendNormalizedAddressPath(out, merged);
}

} // namespace

std::string ResolveUrl(std::string_view base, std::string_view link, bool baseIsFolder) {
    if (link.empty())
        return std::string(base);
    if (StartsWithNoCase(link, "file://"))
        return NormalizeLocalPath(LocalPathFromFileUrl(link));
    CUrlPieces pieces;
    if (SplitUrlPieces(link, true, pieces)) {
        // "mailto:" and "javascript:" texts have no path to clean.
        if (pieces.scheme == kSchemeMailto || pieces.scheme == kSchemeJavascript)
            return std::string(link.substr(pieces.layout.start));
        return RewriteAbsolute(link, pieces.layout);
    }
    if (IsLocalPathString(base))
        return ResolveLocal(base, link, baseIsFolder);

    if (!SplitRepeatedUrlPieces(base, true, pieces))
        return {};
    if (link.size() >= 2 && IsPathSeparator(link[0]) && IsPathSeparator(link[1])) {
        // A network-path link names another host under the base's scheme.
        std::string absolute(GetUrlSchemeRow(pieces.scheme)->prefix);
        absolute.append(link.substr(2));
        if (!SplitUrlPieces(absolute, true, pieces))
            return {};
        return RewriteAbsolute(absolute, pieces.layout);
    }
    // The base's path as SplitUrl gives it: a '/' goes before a bare query or fragment.
    std::string_view basePath = base.substr(pieces.layout.authorityEnd);
    std::string rootedPath;
    if (!basePath.empty() && (basePath[0] == '?' || basePath[0] == '#')) {
        rootedPath.assign("/").append(basePath);
        basePath = rootedPath;
    }
    // The merged path starts with '/', so it follows the composed server part as it is.
    std::string out = ComposeUrl(pieces.scheme, pieces.host, {}, pieces.port, pieces.user, {});
    if (out.empty())
        return {};
    AppendMergedPath(out, basePath, link, baseIsFolder);
    return out;
}

bool CompareUrls(std::string_view first, std::string_view second, bool subtree, bool sameDomain) {
    if (first.empty() || second.empty())
        return false;
    bool secondIsFileUrl = StartsWithNoCase(second, "file://");
    bool secondIsLocal = secondIsFileUrl || IsLocalPathString(second);
    if (IsLocalPathString(first)) {
        if (!secondIsLocal)
            return false;
        std::string secondPath;
        if (secondIsFileUrl)
            secondPath = LocalPathFromFileUrl(second);
        else
            AppendWithForwardSlashes(secondPath, second);
        if (!subtree)
            return IsLocalPathString(secondPath);
        // Local paths compare exactly: two names that differ in case are two files here.
        return secondPath.starts_with(LocalPathFromFileUrl(first));
    }
    if (secondIsLocal)
        return false;
    CUrlPieces a;
    CUrlPieces b;
    // `first` is most often the page whose links are being compared with it.
    if (!SplitRepeatedUrlPieces(first, true, a) || !SplitUrlPieces(second, true, b))
        return false;
    std::string_view hostA = a.host;
    std::string_view hostB = b.host;
    if (sameDomain) {
        if (std::string_view domain = GetHostDomain(hostA); !domain.empty())
            hostA = domain;
        if (std::string_view domain = GetHostDomain(hostB); !domain.empty())
            hostB = domain;
    }
    return EqualsNoCase(hostA, hostB);
}

bool IsPlainEntryName(std::string_view name) {
    return !name.empty() && name != "." && name != ".." &&
           name.find_first_of(std::string_view("/\\\0", 3)) == std::string_view::npos;
}

} // namespace tollaven
