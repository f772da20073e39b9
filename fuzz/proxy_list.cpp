// Reads hand-edited "Proxy/All" texts as the Proxy page does: every mapping read names a
// protocol the page offers and an address that parses, and writing the mappings and reading
// them again gives the same mappings, whatever separators the addresses hold.
#include "ui/options/proxy_list.h"

#include <cstdint>
#include <string_view>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "net/resource/remote_resource.h"

using tollaven::fuzzing::Require;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const std::vector<tollaven::SProxyMapping> mappings = tollaven::ReadProxyList(text);
    for (const tollaven::SProxyMapping& mapping : mappings) {
        Require(tollaven::IsProxiedProtocol(mapping.protocol));
        tollaven::CRemoteResource parsed;
        Require(parsed.SetUrl(mapping.address));
    }
    const std::vector<tollaven::SProxyMapping> again =
        tollaven::ReadProxyList(tollaven::WriteProxyList(mappings));
    Require(again.size() == mappings.size());
    for (size_t i = 0; i < again.size(); ++i)
        Require(again[i].protocol == mappings[i].protocol &&
                again[i].address == mappings[i].address);
    // An address made of the list's own characters survives its encoding.
    const std::string address(text.substr(0, 256));
    Require(tollaven::DecodeProxyListAddress(tollaven::EncodeProxyListAddress(address)) == address);
    return 0;
}
