#pragma once
// IPv4 addresses of host names through the system's resolver, and their dotted text.

#include <cstdint>
#include <string>

namespace tollaven {

// The first IPv4 address of `host` in network order. False when the name is unknown or the
// lookup failed. getaddrinfo is safe to call from several threads at once, unlike the older
// resolver calls.
bool LookUpIpv4Address(const std::string& host, uint32_t& address);

// "a.b.c.d" of an address in network order.
std::string FormatIpv4Address(uint32_t address);

} // namespace tollaven
