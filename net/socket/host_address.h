#pragma once
// Host texts to IPv4 addresses: the program's own dotted-quad reader, the resolver with its log
// lines, and the dotted text of an address. Addresses are in network order throughout (the first
// octet is the lowest-addressed byte).

#include <cstdint>
#include <string>
#include <string_view>

namespace tollaven {

class ILog;

// What ParseDottedQuad gives for a text that is not a dotted quad.
constexpr uint32_t kNotDottedQuad = 0xFFFFFFFF;

// Starts the socket layer; every connect, bind, listen, accept and handshake calls it first.
// Linux needs no start-up (and sends carry MSG_NOSIGNAL instead of a SIGPIPE handler), so it
// only answers true.
bool InitSockets();

// Up to four decimal octets of 0..255 separated by '.', missing octets counting as 0 ("10.1"
// is 10.1.0.0). The whole text must be read: "1.2.3.4.example.com" and "1.2.3.4.5" are not
// dotted quads, so such a host goes to the resolver instead of being connected to 1.2.3.4.
// 0.0.0.0 and 255.255.255.255 give kNotDottedQuad as well.
uint32_t ParseDottedQuad(std::string_view text);
bool IsDottedQuad(std::string_view text);

// The address of a dotted quad, else of the resolver's answer, which it asks after writing
// message 5 to the log (when given). False (address kNotDottedQuad or 0) for an empty host, a
// host holding a NUL, or a name that does not resolve.
bool ResolveHost(const std::string& host, uint32_t& address, ILog* log);

std::string FormatIpAddress(uint32_t address);

} // namespace tollaven
