#pragma once
// Which proxy a request goes through: the request's own proxy, else the one configured for its
// scheme, unless the host is local or on the skip list.

#include <cstdint>
#include <string>
#include <string_view>

namespace tollaven {

class CRemoteResource;

// A host that names no domain: no '.' at all, or only one at its very end ("intranet.").
bool IsLocalHostName(std::string_view host);

// What of a request decides its proxy, read in one go so that the choice itself (settings,
// skip-list masks, address parsing) runs without the request's lock.
struct SProxyQuery {
    int32_t scheme = 0;
    std::string host;
    bool hasOwnProxy = false;
    std::string ownProxy;
};
SProxyQuery ReadProxyQuery(const CRemoteResource& request);

// The proxy key of the request: the proxy's address with path, user name and password, or ""
// when the request goes direct. A proxy text that is empty or "no" in any letter case means
// direct; a text that is no address is returned as it is.
std::string ChooseProxy(const CRemoteResource& request);
std::string ChooseProxy(const SProxyQuery& query);

} // namespace tollaven
