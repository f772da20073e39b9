// Dotted quads of arbitrary text, as a host name from a page or a typed address reaches them.
// A text that reads as an address is made of digits and at most three dots, and the address
// written back as text reads as the same address.
#include "net/socket/host_address.h"

#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz/fuzz_support.h"

using tollaven::fuzzing::Require;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const uint32_t address = tollaven::ParseDottedQuad(text);
    Require(tollaven::IsDottedQuad(text) == (address != tollaven::kNotDottedQuad));
    if (address == tollaven::kNotDottedQuad)
        return 0;
    int dots = 0;
    for (char c : text) {
        Require(c == '.' || (c >= '0' && c <= '9'));
        dots += c == '.';
    }
    Require(dots <= 3);
    const std::string written = tollaven::FormatIpAddress(address);
    Require(tollaven::ParseDottedQuad(written) == address);
    return 0;
}
