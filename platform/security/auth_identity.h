#pragma once
// An explicit login for the security provider: user, domain and password as UTF-8 text. The
// NTLM messages carry them as UTF-16LE, exactly as given (servers compare the domain exactly).

#include <string>

namespace tollaven {

struct CAuthIdentity {
    std::string user;
    std::string domain;
    std::string password;
};

} // namespace tollaven
