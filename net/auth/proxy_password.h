#pragma once
// The password a proxy handshake sends. A proxy address may carry its user name alone; the
// password then comes from the password store, under the proxy's address without path and
// password ("socks5://user@host:port"), the key the Proxy page writes.

#include <string>
#include <string_view>

namespace tollaven {

class CPasswordStore;

// The store key of a proxy address that names its user and no password: the address without path
// and password. "" for any other address, or one that does not parse.
std::string GetProxyPasswordKey(std::string_view proxyAddress);

// The address's own password when it has one; else, when it has a user name, the password
// stored for it (in `store`, or the process's store when null); else "". An address that does
// not parse gives "".
std::string LookupProxyPassword(std::string_view proxyAddress, CPasswordStore* store = nullptr);

} // namespace tollaven
