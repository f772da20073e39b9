#pragma once
// Taking an address apart into scheme, user, password, host, port and path, and writing one
// from those parts.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/url/server_address.h"

namespace tollaven {

// Where the parts of an address lie in its text; the resolver rewrites the path of an absolute
// link without touching the rest.
struct CUrlLayout {
    size_t start = 0;        // behind leading white space
    size_t authority = 0;    // behind the scheme prefix
    size_t authorityEnd = 0; // the first '/', '\\', '?' or '#' behind it, or the end
};

// The parts of an address as views into its text: host and user as written (not lower-cased),
// the host trimmed as SplitUrl trims it.
struct CUrlPieces {
    int32_t scheme = kSchemeUnknown;
    std::string_view user;
    std::string_view password;
    std::string_view host;
    int32_t port = -1;
    CUrlLayout layout;
};

// SplitUrl's rules without copying anything: for callers that only compare or recompose parts.
bool SplitUrlPieces(std::string_view text, bool strict, CUrlPieces& pieces);
// The same for an address that is asked about again and again (the page whose links are being
// resolved): the last one split on this thread is remembered. The views point into this
// thread's copy of the text and hold until the thread's next call.
bool SplitRepeatedUrlPieces(std::string_view text, bool strict, CUrlPieces& pieces);

// Splits `text` (leading white space skipped) into `address` and, when asked, the path: the
// text from the first '/', '\\', '?' or '#' behind the host to the end, query and fragment
// included ("/" is put before a path that would start with '?' or '#'). Host and user are
// lower-cased; the password may hold ':'. Fails (false) for an unknown scheme, an empty host, a
// ':' left in the host, a port outside 0..65535, or a control character (CR, LF, NUL, tab ...)
// anywhere in the user, password, host or port, which could otherwise reach a request head or
// an FTP command.
// `address` and `path` are reset first, whatever the result. `layout`, when given, tells where
// the parts lie in the text.
bool SplitUrl(std::string_view text, CServerAddress& address, std::string* path, bool strict,
              CUrlLayout* layout = nullptr);

// Writes prefix, "user[:password]@" (only with a user), host, ":port" when the port is not the
// scheme's default, and the path with a '/' before it when it has none. An unknown scheme or a
// blank host gives an empty text. Prefix and user are written in lower case, and so is the host.
std::string ComposeUrl(int scheme, std::string_view host, std::string_view path, int port,
                       std::string_view user, std::string_view password);
// Appends ComposeUrl's path part: nothing for an empty path, else the path with a '/' before it
// when it has none.
void AppendUrlPath(std::string& out, std::string_view path);

} // namespace tollaven
