#include "core/url/url_scheme.h"

#include <array>

#include "platform/kernel/ascii.h"

namespace tollaven {
namespace {

constexpr std::array<CUrlSchemeRow, kUrlSchemeCount> kSchemeTable = {{
    {"unknown://", "UNKNOWN", kSchemeUnknown, -1},
    {"http://", "HTTP", kSchemeHttp, 80},
    {"https://", "HTTPS", kSchemeHttps, 443},
    {"ftp://", "FTP", kSchemeFtp, 21},
    {"ftps://", "FTPS", kSchemeFtps, 990},
    {"ftpssl://", "FTPSSL", kSchemeFtpSsl, 21},
    {"ftptls://", "FTPTLS", kSchemeFtpTls, 21},
    {"sftp://", "SFTP", kSchemeSftp, 22},
    {"socks4://", "SOCKS4", kSchemeSocks4, 1080},
    {"socks5://", "SOCKS5", kSchemeSocks5, 1080},
    {"mailto:", "SMTP", kSchemeMailto, 25},
    {"javascript:", "JAVASCRIPT", kSchemeJavascript, 0},
}};

// True when `text` is a scheme name as RFC 3986 writes it: a letter, then letters, digits,
// '+', '-' or '.'. Only such a name before "://" makes an address with an unknown scheme, so
// that a bare host with "://" in its query ("host/?u=http://x") still reads as a host.
bool IsSchemeName(std::string_view text) {
    if (text.empty() || !IsAsciiAlpha(text[0]))
        return false;
    for (char c : text) {
        if (!IsAsciiAlnum(c) && c != '+' && c != '-' && c != '.')
            return false;
    }
    return true;
}

EUrlScheme GuessBareHostScheme(std::string_view text) {
    std::string_view authority = text.substr(0, text.find_first_of("/\\"));
    size_t at = authority.rfind('@');
    std::string_view host = at == std::string_view::npos ? authority : authority.substr(at + 1);
    return StartsWithNoCase(host, "ftp") ? kSchemeFtp : kSchemeHttp;
}

} // namespace

const CUrlSchemeRow* GetUrlSchemeRow(int id) {
    if (id < 0 || id >= kUrlSchemeCount)
        return nullptr;
    return &kSchemeTable[static_cast<size_t>(id)];
}

int GetDefaultPort(int id) {
    const CUrlSchemeRow* row = GetUrlSchemeRow(id);
    return row == nullptr ? -1 : row->defaultPort;
}

EUrlScheme FindUrlSchemeByName(std::string_view text) {
    for (const CUrlSchemeRow& row : kSchemeTable) {
        if (EqualsNoCase(text, row.name) || EqualsNoCase(text, row.prefix))
            return row.id;
    }
    return kSchemeUnknown;
}

bool StartsWithForeignScheme(std::string_view text) {
    while (!text.empty() && IsAsciiSpace(text.front()))
        text.remove_prefix(1);
    const size_t colon = text.find(':');
    if (colon == std::string_view::npos || colon < 2 || !IsSchemeName(text.substr(0, colon)))
        return false;
    // "http:x" and "mailto:x" are the table's, whatever follows the ':'.
    const std::string_view named = text.substr(0, colon + 1);
    for (const CUrlSchemeRow& row : kSchemeTable) {
        if (row.id != kSchemeUnknown && StartsWithNoCase(row.prefix, named))
            return false;
    }
    return true;
}

std::string_view DetectUrlScheme(std::string_view text, bool strict, EUrlScheme* id) {
    EUrlScheme found = kSchemeUnknown;
    std::string_view rest = text;
    if (!text.empty()) {
        bool matched = false;
        // Most texts asked about are relative links: the first letter rules nearly every row
        // out without a compare of the whole prefix (every prefix starts lower-case).
        const char first = ToAsciiLower(text.front());
        for (const CUrlSchemeRow& row : kSchemeTable) {
            if (row.prefix.front() == first && StartsWithNoCase(text, row.prefix)) {
                found = row.id;
                rest = text.substr(row.prefix.size());
                matched = true;
                break;
            }
        }
        if (!matched && !strict) {
            size_t marker = text.find("://");
            if (marker != std::string_view::npos && IsSchemeName(text.substr(0, marker)))
                rest = text.substr(marker + 3);
            else
                found = GuessBareHostScheme(text);
        }
    }
    if (id != nullptr)
        *id = found;
    return rest;
}

EUrlScheme GetUrlScheme(std::string_view text, bool strict) {
    EUrlScheme id = kSchemeUnknown;
    DetectUrlScheme(text, strict, &id);
    return id;
}

} // namespace tollaven
