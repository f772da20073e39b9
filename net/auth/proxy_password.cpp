/*
 * Finds the password for a proxy login by splitting the address once for its own password and once
 * more, in GetProxyPasswordKey, for a store key.
 */
#include "net/auth/proxy_password.h"

#include "core/url/server_address.h"
#include "core/url/url_split.h"
#include "net/auth/password_store.h"

namespace tollaven {

std::string GetProxyPasswordKey(std::string_view proxyAddress) {
    CServerAddress address;
    if (!SplitUrl(proxyAddress, address, nullptr, false) || !address.m_password.empty() ||
        address.m_user.empty())
        return {};
    return ComposeUrl(address.m_scheme, address.m_host, "", address.m_port, address.m_user, "");
}

std::string LookupProxyPassword(std::string_view proxyAddress, CPasswordStore* store) {
    CServerAddress address;
    if (!SplitUrl(proxyAddress, address, nullptr, false))
        return {};
    const std::string key = GetProxyPasswordKey(proxyAddress);
    // No key means the address brings its own password or names no user; its password field
    // answers both cases without asking the store.
    if (key.empty())
        return address.m_password;
    std::string password;
    (store != nullptr ? store : GetPasswordStore())->Lookup(key, password);
    return password;
}

} // namespace tollaven
