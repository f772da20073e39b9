#pragma once
// The schemes an address can have. The id is the row of the table and is stored in queue files
// and protocol masks, so the order never changes.

#include <cstdint>
#include <string_view>

namespace tollaven {

enum EUrlScheme : int32_t {
    kSchemeUnknown = 0,
    kSchemeHttp = 1,
    kSchemeHttps = 2,
    kSchemeFtp = 3,
    kSchemeFtps = 4,
    kSchemeFtpSsl = 5,
    kSchemeFtpTls = 6,
    kSchemeSftp = 7,
    kSchemeSocks4 = 8,
    kSchemeSocks5 = 9,
    kSchemeMailto = 10,
    kSchemeJavascript = 11,
};

constexpr int kUrlSchemeCount = 12;

struct CUrlSchemeRow {
    std::string_view prefix; // "http://"
    std::string_view name;   // "HTTP", as the option pages show it
    EUrlScheme id;
    int defaultPort; // -1 for the unknown scheme
};

// The row of an id; null outside 0..11.
const CUrlSchemeRow* GetUrlSchemeRow(int id);
// The default port of an id; -1 outside the table.
int GetDefaultPort(int id);
// The id whose display name ("HTTP") or prefix ("http://") equals the text, ignoring case;
// kSchemeUnknown when none does.
EUrlScheme FindUrlSchemeByName(std::string_view text);
// Ids 3 to 6 share the FTP session.
constexpr bool IsFtpFamily(int id) {
    return id >= kSchemeFtp && id <= kSchemeFtpTls;
}

// Whether `text`, after any leading blanks, starts with a scheme name as RFC 3986 writes it and
// its ':' ("gopher:", "data:", "vbscript:") that names none of the table's schemes: an absolute
// address in a scheme this program does not speak, never a path relative to a page. A single
// letter before the ':' is a drive ("c:"), not a scheme.
bool StartsWithForeignScheme(std::string_view text);

// Recognises the scheme at the start of `text` and returns the text behind it.
//  - A prefix of the table (any case) gives its id ("unknown://" gives 0).
//  - Otherwise, strict: id 0 and the whole text.
//  - Otherwise, when the text starts with a scheme name followed by "://": id 0 and the text
//    behind "://".
//  - Otherwise the text is a bare host: FTP when the host part (behind the last '@' before the
//    first separator) starts with "ftp", else HTTP; the whole text is returned.
// An empty text gives id 0 and an empty result.
std::string_view DetectUrlScheme(std::string_view text, bool strict, EUrlScheme* id = nullptr);
EUrlScheme GetUrlScheme(std::string_view text, bool strict);

} // namespace tollaven
