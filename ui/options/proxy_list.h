#pragma once
// "Proxy/All": the Proxy page's list of mappings, each saying that one protocol goes through one
// proxy, kept as one text of "<protocol>-><proxy address>;" pieces in list order.
//
// The list is split at ';' and at the first "->" of a piece, so an address that held either
// (a user name may) would come back as bogus mappings. Writing therefore percent-encodes '%',
// ';' and '>' in the address, and reading decodes exactly those three. Pieces that do not read
// as a known protocol and an address the address parser takes are skipped, never shown as
// entries with an empty server. Nothing here needs a window.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tollaven {

struct SProxyMapping {
    int32_t protocol = 0; // scheme id: HTTP, HTTPS or FTP
    std::string address;  // the proxy address as "Proxy/HTTP" ... hold it
};

// The address with '%', ';' and '>' written as "%25", "%3B" and "%3E".
std::string EncodeProxyListAddress(std::string_view address);
// The reverse; any other '%' stays as it is.
std::string DecodeProxyListAddress(std::string_view text);

// The pieces of a stored list that name HTTP, HTTPS or FTP (by display name or prefix, as
// earlier lists were written) and hold an address that parses, in order.
std::vector<SProxyMapping> ReadProxyList(std::string_view text);
// "<display name>-><encoded address>;" for each mapping; "" for none.
std::string WriteProxyList(const std::vector<SProxyMapping>& mappings);

// The protocols the page offers, by scheme id: HTTP, HTTPS and FTP.
bool IsProxiedProtocol(int32_t scheme);

} // namespace tollaven
