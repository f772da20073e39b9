#pragma once
// Which proxy a request goes through: the request's own proxy, else the one configured for its
// scheme, unless the host is local or on the skip list.

#include <string>
#include <string_view>

namespace tollaven {

class CRemoteResource;

// A host that names no domain: no '.' at all, or only one at its very end ("intranet.").
bool IsLocalHostName(std::string_view host);

// The proxy key of the request: the proxy's address with path, user name and password, or ""
// when the request goes direct. A proxy text that is empty or "no" in any letter case means
// direct; a text that is no address is returned as it is.
std::string ChooseProxy(const CRemoteResource& request);

} // namespace tollaven
