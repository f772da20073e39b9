/*
 * Splits an address into scheme, user, password, host and port, and composes one from such parts.
 * SplitUrlPieces does the parsing and reports where the parts lie; SplitRepeatedUrlPieces puts a
 * one-entry cache per thread before it, and SplitUrl copies its result into a CServerAddress.
 * ComposeUrl goes the other way and shares the default ports of the scheme table with the parser,
 * so a port left out on writing is filled in again on reading.
 */
#include "core/url/url_split.h"

#include <charconv>

#include "core/text/text_split.h"
#include "platform/kernel/ascii.h"
#include "platform/kernel/number_text.h"

namespace tollaven {
namespace {

constexpr int kHighestPort = 65535;

bool IsAuthorityEnd(char c) {
    return c == '/' || c == '\\' || c == '?' || c == '#';
}

// White space and dots come off the end together, so that "host. " and "host ." both give
// "host" and a composed address splits back to the same host.
std::string_view TrimHost(std::string_view host) {
    size_t begin = 0;
    while (begin < host.size() && IsAsciiSpace(host[begin]))
        ++begin;
    size_t end = host.size();
    while (end > begin && (IsAsciiSpace(host[end - 1]) || host[end - 1] == '.'))
        --end;
    return host.substr(begin, end - begin);
}

// The port behind the host's last ':', read as atoi would (blanks, a sign, leading digits; no
// digits give 0); false outside 0..65535.
bool ReadPort(std::string_view text, int32_t& port) {
    int64_t value = 0;
    ReadDecimalPrefix(text, value);
    if (value < 0 || value > kHighestPort)
        return false;
    port = static_cast<int32_t>(value);
    return true;
}

} // namespace

// Only a true result makes `pieces` usable: on a bad port or host the user and password may
// already be filled in while the rest is still at its defaults. With `strict` the text must start
// with a prefix of the scheme table; otherwise a bare host is accepted as well.
bool SplitUrlPieces(std::string_view text, bool strict, CUrlPieces& pieces) {
    pieces = CUrlPieces{};
    size_t start = 0;
    while (start < text.size() && IsAsciiSpace(text[start]))
        ++start;
    if (start >= text.size())
        return false;

    EUrlScheme scheme = kSchemeUnknown;
    std::string_view rest = DetectUrlScheme(text.substr(start), strict, &scheme);
    if (scheme == kSchemeUnknown)
        return false;
    size_t authority = text.size() - rest.size();
    size_t authorityEnd = authority;
    while (authorityEnd < text.size() && !IsAuthorityEnd(text[authorityEnd]))
        ++authorityEnd;
    std::string_view part = text.substr(authority, authorityEnd - authority);
    // CR, LF, NUL and the other control characters would reach a request head or an FTP
    // command; they are refused before trimming could hide them.
    if (HasControlCharacter(part))
        return false;

    // The first ':' ends the user and the last '@' ends the password, so a password may hold both
    // characters: "u:p@q@h:81" gives user "u", password "p@q", host "h" and port 81. In "u@h:81"
    // the first ':' lies behind the '@' and belongs to the port.
    size_t firstColon = part.find(':');
    size_t at = part.rfind('@');
    size_t hostStart = 0;
    if (at != std::string_view::npos) {
        if (firstColon < at) {
            pieces.user = part.substr(0, firstColon);
            pieces.password = part.substr(firstColon + 1, at - firstColon - 1);
        } else {
            pieces.user = part.substr(0, at);
        }
        hostStart = at + 1;
    }
    std::string_view host = part.substr(hostStart);
    // The scheme's default stands unless a ':' follows in the host part; ReadPort then overwrites
    // it.
    int32_t port = GetDefaultPort(scheme);
    size_t lastColon = host.rfind(':');
    if (lastColon != std::string_view::npos) {
        if (!ReadPort(host.substr(lastColon + 1), port))
            return false;
        host = host.substr(0, lastColon);
    }
    host = TrimHost(host);
    // A ':' still in the host could not be written back without being read as a port.
    if (host.empty() || host.find(':') != std::string_view::npos)
        return false;

    pieces.scheme = scheme;
    pieces.host = host;
    pieces.port = port;
    pieces.layout = CUrlLayout{start, authority, authorityEnd};
    return true;
}

// Gives the same answer as SplitUrlPieces but remembers the last text on each thread, failures
// included. A call with another text or another `strict` replaces the entry, so whatever in an
// earlier result refers to the kept text must not be used after that.
bool SplitRepeatedUrlPieces(std::string_view text, bool strict, CUrlPieces& pieces) {
    struct SLastSplit {
        std::string text;
        bool strict = false;
        bool valid = false;
        bool split = false;
        CUrlPieces pieces;
    };
    thread_local SLastSplit last;
    if (!last.valid || last.strict != strict || last.text != text) {
        last.text.assign(text);
        last.strict = strict;
        last.valid = true;
        // The kept copy is split, not the caller's text, so that the remembered pieces do not
        // depend on how long the caller's text lives. The layout offsets fit both, as the two are
        // equal.
        last.split = SplitUrlPieces(last.text, strict, last.pieces);
    }
    pieces = last.pieces;
    return last.split;
}

// `text` must not be a view into `address` or `path`, since both are cleared before it is read.
// `layout` is written only on success. Host and user are lower-cased here while the password keeps
// its case.
bool SplitUrl(std::string_view text, CServerAddress& address, std::string* path, bool strict,
              CUrlLayout* layout) {
    address = CServerAddress{};
    if (path != nullptr)
        path->clear();
    CUrlPieces pieces;
    if (!SplitUrlPieces(text, strict, pieces))
        return false;
    address.m_scheme = pieces.scheme;
    address.m_host = ToAsciiLower(pieces.host);
    address.m_user = ToAsciiLower(pieces.user);
    address.m_password = pieces.password;
    address.m_port = pieces.port;
    const size_t authorityEnd = pieces.layout.authorityEnd;
    if (path != nullptr && authorityEnd < text.size()) {
        if (text[authorityEnd] == '?' || text[authorityEnd] == '#')
            path->push_back('/');
        path->append(text.substr(authorityEnd));
    }
    if (layout != nullptr)
        *layout = pieces.layout;
    return true;
}

std::string ComposeUrl(int scheme, std::string_view host, std::string_view path, int port,
                       std::string_view user, std::string_view password) {
    std::string_view trimmedHost = TrimWhiteSpace(host);
    const CUrlSchemeRow* row = GetUrlSchemeRow(scheme);
    if (trimmedHost.empty() || row == nullptr || scheme == kSchemeUnknown)
        return {};
    std::string out;
    // Room for the port's ":65535" too: one allocation for the whole address.
    out.reserve(row->prefix.size() + user.size() + password.size() + trimmedHost.size() +
                path.size() + 8);
    out.append(row->prefix);
    if (!user.empty()) {
        out.append(user);
        // Lower-cases the prefix and the user, which is all that `out` holds so far. This has to
        // come before the password is appended, because case matters there; the host is
        // lower-cased separately from `hostAt` for the same reason.
        MakeAsciiLower(out);
        if (!password.empty()) {
            out.push_back(':');
            out.append(password);
        }
        out.push_back('@');
    }
    size_t hostAt = out.size();
    out.append(trimmedHost);
    for (size_t i = hostAt; i < out.size(); ++i)
        out[i] = ToAsciiLower(out[i]);
    if (port != row->defaultPort) {
        char digits[16];
        const auto written = std::to_chars(digits, digits + sizeof(digits), port);
        out.push_back(':');
        out.append(digits, written.ptr);
    }
    AppendUrlPath(out, path);
    return out;
}

// Adds a '/' before a path that lacks a leading separator, so "?q" becomes "/?q" and cannot run
// into the host. An empty path adds nothing, not even a '/'.
void AppendUrlPath(std::string& out, std::string_view path) {
    if (path.empty())
        return;
    if (path[0] != '/' && path[0] != '\\')
        out.push_back('/');
    out.append(path);
}

} // namespace tollaven
