#pragma once
// The parts of an address that name a server: what SplitUrl fills and ComposeUrl reads.

#include <cstdint>
#include <string>

#include "core/url/url_scheme.h"

namespace tollaven {

struct CServerAddress {
    std::string m_host;     // lower case, no trailing dots
    std::string m_user;     // lower case
    std::string m_password; // as written
    int32_t m_port = -1;    // the scheme's default port when the address names none
    int32_t m_scheme = kSchemeUnknown;
};

} // namespace tollaven
