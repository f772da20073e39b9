/*
 * Derives a cache path from a server address and a remote path: a scheme folder, a site folder,
 * then the whole remote path flattened into one name. The name is escaped first and shortened
 * last, while its hash suffixes come from the raw remote path, so a query that was cut off still
 * tells names apart. Without a query the name depends on the resource alone; with one, the time
 * and a counter follow, and the disk is asked for the first free name.
 */
#include "net/resource/local_file_name.h"

#include <algorithm>
#include <cinttypes>
#include <ctime>

#include "core/files/file_system.h"
#include "core/files/local_path.h"
#include "core/files/safe_local_path.h"
#include "core/url/url_scheme.h"
#include "net/resource/server_address_url.h"
#include "platform/kernel/ascii.h"
#include "platform/kernel/format.h"

namespace tollaven {
namespace {

// Still four digits, so a tail measured with this counter is as long as the tail of every counter
// tried.
constexpr int kLastDynamicCounter = 9998;
// An extension longer than this is no extension worth keeping when a name is shortened.
constexpr size_t kMaxKeptExtension = 16;

std::string FormatDynamicTail(int64_t nowSeconds, int counter) {
    return FormatString("[%.4" PRId64 ".%.4d].xdat", nowSeconds, counter);
}

// "." and ".." would leave or name the folder itself; their dots are written escaped, which no
// literal name can give since '%' is escaped too.
void EscapeDotName(std::string& name) {
    if (name.empty() || name.find_first_not_of('.') != std::string::npos)
        return;
    name = PercentEscape(name, ".", '%');
}

// A name longer than `limit` becomes its prefix, '~', the hash of the whole name and its
// extension: long paths that share a beginning keep names of their own.
std::string FitFileName(std::string name, size_t limit) {
    if (name.size() <= limit)
        return name;
    std::string extension;
    size_t dot = name.rfind('.');
    if (dot != std::string::npos && name.size() - dot <= kMaxKeptExtension)
        extension = name.substr(dot);
    // The hash needs the name still whole, so the tail is built before the cut. With a limit of
    // 255 and the extension ".html" the tail takes 9 + 5 = 14 bytes and leaves 241 for the prefix.
    std::string tail = FormatString("~%.8X", HashText33(name)) + extension;
    size_t keep = limit > tail.size() ? limit - tail.size() : 0;
    // Never end the prefix inside a UTF-8 character.
    while (keep > 0 && (static_cast<unsigned char>(name[keep]) & 0xC0) == 0x80)
        --keep;
    name.resize(keep);
    name += tail;
    return name;
}

// "[user@]host[ port]": one folder per server and login.
std::string MakeSiteName(const CServerAddress& address, int defaultPort) {
    std::string site;
    if (!address.m_user.empty())
        site = address.m_user + "@";
    site += address.m_host;
    // -1 is "no port given", which means the default.
    if (address.m_port != defaultPort && address.m_port >= 0)
        AppendFormat(site, " %d", address.m_port);
    site = PercentEscape(site, kFileNameEscapes, '%');
    EscapeDotName(site);
    return FitFileName(std::move(site), kMaxFileNameBytes);
}

std::string MakeHashSuffix(const CServerAddress& address, std::string_view path) {
    // An upper-case letter anywhere, query included, adds two hashes, so paths that differ only in
    // case stay apart on a file system that ignores case. The query's hash follows after '.', or
    // after '_' when it stands alone: "/a?x=1" gives "_00020686".
    std::string suffix;
    if (std::any_of(path.begin(), path.end(), [](char c) { return IsAsciiUpper(c); })) {
        std::string keyed = ComposeAddressUrl(address, {}, true, true);
        keyed.append(path);
        suffix = FormatString("_%.8X%.8X", HashText33(keyed), HashText33(path));
    }
    size_t query = path.find('?');
    if (query != std::string_view::npos) {
        suffix.push_back(suffix.empty() ? '_' : '.');
        AppendFormat(suffix, "%.8X", HashText33(path.substr(query + 1)));
    }
    return suffix;
}

// The whole remote path as one file name; `dynamic` tells whether it had a query.
std::string MakeFlatName(const CServerAddress& address, std::string_view remotePath,
                         bool& dynamic) {
    std::string path(remotePath);
    if (path.empty() || path.back() == '/')
        path += "[default]";
    size_t query = path.find('?');
    dynamic = query != std::string::npos;
    if (dynamic)
        path.resize(query);
    std::string name = PercentEscape(path, kFileNameEscapes, '%');
    // Taken from remotePath, since path has lost its query by now. Inserted before the last '.',
    // it keeps the extension: "/a.php?x=1" becomes "%2Fa_00020686.php".
    std::string suffix = MakeHashSuffix(address, remotePath);
    size_t dot = name.rfind('.');
    name.insert(dot == std::string::npos ? name.size() : dot, suffix);
    EscapeDotName(name);
    return name;
}

} // namespace

uint32_t HashText33(std::string_view text) {
    uint32_t hash = 0;
    for (char c : text) {
        // Byte 0xE9 counts as -23, not 233; the unsigned sum then wraps modulo 2^32. Another
        // reading would rename files already in the cache.
        auto byte = static_cast<int32_t>(static_cast<int8_t>(c));
        hash = hash * 33u + static_cast<uint32_t>(byte);
    }
    return hash;
}

std::string PercentEscape(std::string_view text, std::string_view set, char prefix) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        if (set.find(c) == std::string_view::npos) {
            out.push_back(c);
            continue;
        }
        out.push_back(prefix);
        // Without the step through unsigned char, a byte from 0x80 up could be sign-extended and
        // print eight digits instead of two.
        AppendFormat(out, "%.2X", static_cast<unsigned>(static_cast<unsigned char>(c)));
    }
    return out;
}

std::string MakeLocalFileName(std::string_view folder, const CServerAddress& address,
                              std::string_view remotePath, int mode, int firstCounter) {
    return MakeLocalFileNameAt(folder, address, remotePath, mode, firstCounter,
                               static_cast<int64_t>(std::time(nullptr)));
}

std::string MakeLocalFileNameAt(std::string_view folder, const CServerAddress& address,
                                std::string_view remotePath, int mode, int firstCounter,
                                int64_t nowSeconds) {
    const CUrlSchemeRow* row = GetUrlSchemeRow(address.m_scheme);
    if (address.m_host.empty() || row == nullptr || address.m_scheme == kSchemeUnknown ||
        mode != kLocalNameFlat)
        return {};
    std::string_view schemeWord = row->prefix;
    while (!schemeWord.empty() &&
           std::string_view(":\\/?").find(schemeWord.back()) != std::string_view::npos)
        schemeWord.remove_suffix(1);

    bool dynamic = false;
    std::string name = MakeFlatName(address, remotePath, dynamic);
    // The dynamic tail is appended after the name has been fitted, so its room is set aside here:
    // a ten-digit time makes it 22 bytes, and 255 becomes 233.
    size_t limit = kMaxFileNameBytes;
    if (dynamic)
        limit -= FormatDynamicTail(nowSeconds, kLastDynamicCounter).size();
    std::string relative(schemeWord);
    relative += '/';
    relative += MakeSiteName(address, row->defaultPort);
    relative += '/';
    relative += FitFileName(std::move(name), limit);

    std::string base(folder);
    std::replace(base.begin(), base.end(), '\\', '/');
    std::string path = MakeAbsolutePath(base, MakeSafeRelativePath(relative));
    // A name without a query is returned whether or not the file exists, so a later call finds the
    // same file.
    if (!dynamic)
        return path;
    // A negative firstCounter starts at 0, and one above 9998 tries nothing and gives the empty
    // text. The free name is not reserved: until its file exists, another call in the same second
    // can return it too.
    for (int counter = std::max(firstCounter, 0); counter <= kLastDynamicCounter; ++counter) {
        std::string candidate = path + FormatDynamicTail(nowSeconds, counter);
        if (!PathExists(candidate, false))
            return candidate;
    }
    return {};
}

} // namespace tollaven
