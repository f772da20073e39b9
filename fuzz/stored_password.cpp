// Arbitrary text as a scrambled password: decoding never reads past the text, never grows it,
// and a password read back scrambles to text that decodes to the same password.
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz/fuzz_support.h"
#include "net/auth/stored_password_codec.h"
#include "platform/kernel/ascii.h"

using tollaven::fuzzing::Require;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const std::string password = tollaven::DecodeStoredPassword(text);
    Require(password.size() <= text.size());
    Require(password.find('\0') == std::string::npos);
    const std::string again = tollaven::EncodeStoredPassword(password);
    for (char c : again)
        Require(tollaven::IsAsciiAlnum(c) || c == '\\');
    Require(tollaven::DecodeStoredPassword(again) == password);
    return 0;
}
