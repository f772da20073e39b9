#pragma once
// The public suffix list (libpsl, with the system's copy of the list when there is one): which
// domains are suffixes under which anybody may register a name ("com", "co.uk", "github.io"),
// and the site a domain belongs to.

#include <string>
#include <string_view>

namespace tollaven {

// Whether a host is an IPv4 address (digits and dots only): no domain, and a site of its own.
bool IsAddressHost(std::string_view host);

// Whether a lower-case domain is a public suffix. A domain of a top-level name the list does
// not know counts as one too ("test", "invalid"), as the list's default rule says.
bool IsPublicSuffix(std::string_view domain);

// The registrable domain (a public suffix and one label more) of a lower-case domain:
// "www.example.co.uk" gives "example.co.uk". A domain that is a public suffix itself, or an
// address, gives itself.
std::string GetRegistrableDomain(std::string_view domain);

} // namespace tollaven
