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

} // namespace tollaven
