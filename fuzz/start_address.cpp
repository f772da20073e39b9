// Reads hostile typed start addresses: a password never stays in the address unless it is the
// "$" marker, and the key it is stored under never holds one.
#include "ui/main/start_address.h"

#include <cstdint>
#include <string>

#include "fuzz/fuzz_support.h"
#include "net/resource/remote_resource.h"

using tollaven::fuzzing::Require;

namespace {

std::string PasswordIn(const std::string& address) {
    tollaven::CRemoteResource resource;
    return resource.SetUrl(address) ? resource.GetPassword() : std::string();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The address bar takes at most 1024 characters.
    if (size > 4096)
        return 0;
    const std::string typed(reinterpret_cast<const char*>(data), size);
    std::string address = typed;
    std::optional<tollaven::SStartPassword> password;
    if (!tollaven::PrepareRemoteStartAddress(address, password)) {
        Require(address == typed && !password);
        return 0;
    }
    const std::string left = PasswordIn(address);
    Require(left.empty() || left == "$");
    if (password) {
        Require(!password->password.empty() && PasswordIn(password->key).empty());
    }
    return 0;
}
