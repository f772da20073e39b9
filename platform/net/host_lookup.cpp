/*
 * Turns a host name into an IPv4 address through getaddrinfo, and such an address into dotted
 * text. Both functions keep the address in network order, so the result of one can go straight
 * into the other.
 */
#include "platform/net/host_lookup.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>

namespace tollaven {

bool LookUpIpv4Address(const std::string& host, uint32_t& address) {
    address = 0;
    if (host.empty())
        return false;
    addrinfo hints{};
    // Without the socket type the resolver may list the same address once for each type.
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (::getaddrinfo(host.c_str(), nullptr, &hints, &found) != 0 || found == nullptr)
        return false;
    bool ok = false;
    // The list must be freed on success too, so a match ends the loop through ok instead of
    // returning.
    for (addrinfo* entry = found; entry != nullptr && !ok; entry = entry->ai_next) {
        if (entry->ai_family == AF_INET && entry->ai_addr != nullptr) {
            address = reinterpret_cast<const sockaddr_in*>(entry->ai_addr)->sin_addr.s_addr;
            ok = true;
        }
    }
    ::freeaddrinfo(found);
    return ok;
}

std::string FormatIpv4Address(uint32_t address) {
    in_addr value{};
    value.s_addr = address;
    char text[INET_ADDRSTRLEN] = {};
    if (::inet_ntop(AF_INET, &value, text, sizeof(text)) == nullptr)
        return std::string();
    return text;
}

} // namespace tollaven
