/*
 * Turns a host text into an IPv4 address by reading it as a dotted quad first and asking the
 * resolver only when that fails.
 */
#include "net/socket/host_address.h"

#include "core/log/log.h"
#include "platform/net/host_lookup.h"

namespace tollaven {

bool InitSockets() {
    return true;
}

uint32_t ParseDottedQuad(std::string_view text) {
    if (text.empty())
        return kNotDottedQuad;
    uint32_t result = 0;
    uint32_t octet = 0;
    int index = 0;
    for (char c : text) {
        if (c == '.') {
            if (index == 3)
                return kNotDottedQuad;
            // The first octet lands in the lowest byte: "10.1" gives 10 | 1 << 8 = 266. An empty
            // octet counts as 0, so "10..1" reads as 10.0.1.0.
            result |= octet << (8 * index);
            octet = 0;
            ++index;
        } else if (c >= '0' && c <= '9') {
            octet = octet * 10 + static_cast<uint32_t>(c - '0');
            // Tested after each digit, so octet never gets past 255 * 10 + 9 = 2559 and a long run
            // of digits cannot overflow it.
            if (octet > 255)
                return kNotDottedQuad;
        } else {
            return kNotDottedQuad;
        }
    }
    result |= octet << (8 * index);
    return result == 0 ? kNotDottedQuad : result;
}

bool IsDottedQuad(std::string_view text) {
    return ParseDottedQuad(text) != kNotDottedQuad;
}

bool ResolveHost(const std::string& host, uint32_t& address, ILog* log) {
    address = kNotDottedQuad;
    if (host.empty() || host.find('\0') != std::string::npos)
        return false;
    address = ParseDottedQuad(host);
    if (address == kNotDottedQuad) {
        if (log != nullptr)
            log->WriteMessage(kLogStatus, 5, host);
        if (!LookUpIpv4Address(host, address))
            address = 0;
    }
    return address != kNotDottedQuad && address != 0;
}

std::string FormatIpAddress(uint32_t address) {
    return FormatIpv4Address(address);
}

} // namespace tollaven
