/*
 * Cuts addresses and local paths into host, path, file name, folder and extension by scanning the
 * text, without checking that an address is valid. View results point into the caller's text and
 * must not outlive it. The address scans first skip the scheme with DetectUrlScheme in its lenient
 * mode, so a bare host such as "h/p" works too. The file name and stored-name functions ask
 * IsLocalPathString first, so that a local path is not searched for a scheme.
 */
#include "core/url/url_parts.h"

#include <limits>

#include "core/files/local_path.h"
#include "core/url/url_scheme.h"
#include "platform/kernel/ascii.h"
#include "platform/kernel/number_text.h"

namespace tollaven {
namespace {

// The same four characters as IsAuthorityEnd in url_split.cpp. If the two sets differed,
// FindUrlHost and SplitUrlPieces would end the host of one address at different places.
bool IsPathStart(char c) {
    return c == '/' || c == '\\' || c == '?' || c == '#';
}

// Where the address behind the scheme begins: behind a prefix of the table, behind
// "<scheme name>://", else at the start.
size_t SkipSchemePrefix(std::string_view text) {
    EUrlScheme id = kSchemeUnknown;
    std::string_view rest = DetectUrlScheme(text, false, &id);
    return text.size() - rest.size();
}

} // namespace

size_t FindUrlPath(std::string_view text) {
    for (size_t i = SkipSchemePrefix(text); i < text.size(); ++i) {
        if (IsPathStart(text[i]))
            return i;
    }
    return std::string_view::npos;
}

std::string_view FindUrlHost(std::string_view text, size_t* offset) {
    if (text.empty()) {
        if (offset != nullptr)
            *offset = std::string_view::npos;
        return {};
    }
    size_t start = SkipSchemePrefix(text);
    size_t end = FindUrlPath(text);
    if (end == std::string_view::npos)
        end = text.size();
    // Only an '@' before the path separates a user: "h/p?mail=a@b" is on host "h".
    size_t at = text.substr(start, end - start).rfind('@');
    if (at != std::string_view::npos)
        start += at + 1;
    if (offset != nullptr)
        *offset = start;
    return text.substr(start, end - start);
}

std::string GetUrlHost(std::string_view text) {
    return std::string(FindUrlHost(text));
}

std::string_view GetHostDomain(std::string_view host) {
    size_t end = host.size();
    while (end > 0 && host[end - 1] == '.')
        --end;
    size_t last = host.substr(0, end).rfind('.');
    if (last == std::string_view::npos)
        return {};
    size_t before = last == 0 ? std::string_view::npos : host.substr(0, last).rfind('.');
    if (before == std::string_view::npos)
        return host;
    return host.substr(before + 1);
}

std::string_view GetFileNamePart(std::string_view text) {
    size_t from = 0;
    if (!IsLocalPathString(text)) {
        size_t path = FindUrlPath(text);
        from = path == std::string_view::npos ? 0 : path;
    }
    // The last character is never tested as a separator, because a name needs something behind it:
    // for "a/b/" the first test is on 'b' and the next finds the '/' before it. The lower bound
    // still lets the separator at `from` itself count.
    for (size_t i = text.size(); i-- > from + 1;) {
        if (IsPathSeparator(text[i - 1]))
            return text.substr(i);
    }
    return text.substr(from);
}

std::string_view GetFolderPart(std::string_view text) {
    std::string_view name = GetFileNamePart(text);
    if (name.size() == text.size())
        return text;
    return text.substr(0, text.size() - name.size());
}

std::string_view FindPathExtension(std::string_view text) {
    // One walk back from the end: the last dot counts only before a separator is met.
    for (size_t i = text.size(); i-- > 0;) {
        if (text[i] == '.')
            return text.substr(i);
        if (IsPathSeparator(text[i]))
            return {};
    }
    return {};
}

std::string GetDefaultLocalName(std::string_view address) {
    // The extension counts only inside the path: "http://example.com" names the site's root
    // folder, not a file of type ".com".
    std::string_view path = address;
    if (!IsLocalPathString(address)) {
        size_t start = FindUrlPath(address);
        path = start == std::string_view::npos ? std::string_view() : address.substr(start);
    }
    bool endsWithSeparator = !address.empty() && IsPathSeparator(address.back());
    if (!FindPathExtension(path).empty() && !endsWithSeparator)
        return std::string(address);
    while (!address.empty() && IsPathSeparator(address.back()))
        address.remove_suffix(1);
    std::string out(address);
    out.append("/[default]");
    if (!IsFtpFamily(GetUrlScheme(address, false)))
        out.append(".html");
    return out;
}

std::string NextNumberedFileName(std::string_view name) {
    if (name.empty())
        return "(1)";
    std::string_view extension = FindPathExtension(name);
    std::string_view stem = name.substr(0, name.size() - extension.size());
    int64_t number = 1;
    size_t open = stem.rfind('(');
    // The last test asks for at least one character between the parentheses, so "a()" is no
    // counter and becomes "a()(1)".
    if (stem.size() >= 3 && stem.back() == ')' && open != std::string_view::npos &&
        open + 2 < stem.size()) {
        std::string_view digits = stem.substr(open + 1, stem.size() - open - 2);
        bool allDigits = true;
        for (char c : digits)
            allDigits = allDigits && IsAsciiDigit(c);
        if (allDigits) {
            int64_t value = 0;
            ReadDecimalPrefix(digits, value);
            // A counter beyond int stays at the largest one rather than wrapping.
            constexpr int64_t kLargest = std::numeric_limits<int>::max();
            number = value >= kLargest ? kLargest : value + 1;
            // The old counter is cut off with its '(' so that the new one replaces it. When the
            // parentheses hold anything but digits the stem stays whole: "a(b)" becomes "a(b)(1)".
            stem = stem.substr(0, open);
        }
    }
    std::string out(stem);
    out.push_back('(');
    out.append(FormatInt64Text(number));
    out.push_back(')');
    out.append(extension);
    return out;
}

} // namespace tollaven
