/*
 * Empties, splits and writes server addresses, handing the text work to SplitUrl and ComposeUrl.
 * The composer adds a cache for runs of addresses on one server: it keeps the finished text before
 * the path and appends each path to it.
 */
#include "net/resource/server_address_url.h"

#include "core/url/url_split.h"

namespace tollaven {

void ClearServerAddress(CServerAddress& address) {
    address = CServerAddress();
}

bool SplitUrlToAddress(std::string_view text, CServerAddress& address, std::string& path,
                       bool strict) {
    return SplitUrl(text, address, &path, strict);
}

std::string ComposeAddressUrl(const CServerAddress& address, std::string_view path, bool withUser,
                              bool withPassword) {
    std::string_view user = withUser ? std::string_view(address.m_user) : std::string_view();
    std::string_view password =
        withPassword ? std::string_view(address.m_password) : std::string_view();
    return ComposeUrl(address.m_scheme, address.m_host, path, address.m_port, user, password);
}

void CAddressUrlComposer::Compose(const CServerAddress& address, std::string_view path,
                                  bool withUser, std::string& out) {
    // The user name counts only when it is written, so with withUser false a change of user keeps
    // the prefix. The password is neither compared nor copied, as it never reaches the text.
    if (!m_known || address.m_scheme != m_address.m_scheme || address.m_port != m_address.m_port ||
        address.m_host != m_address.m_host || withUser != m_withUser ||
        (withUser && address.m_user != m_address.m_user)) {
        m_address.m_scheme = address.m_scheme;
        m_address.m_port = address.m_port;
        m_address.m_host = address.m_host;
        m_address.m_user = address.m_user;
        m_withUser = withUser;
        m_prefix = ComposeAddressUrl(m_address, {}, withUser, false);
        m_known = true;
    }
    out.assign(m_prefix);
    // An address that does not compose is empty whatever its path.
    if (!m_prefix.empty())
        AppendUrlPath(out, path);
}

} // namespace tollaven
