#pragma once
// Base64 of RFC 4648 §4: the standard alphabet, '=' padding, no line breaks. Authentication
// headers carry their tokens and credentials in it.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tollaven {

std::string Base64Encode(std::span<const uint8_t> bytes);
std::string Base64Encode(std::string_view text);

// False, with `bytes` empty, for a character outside the alphabet, padding anywhere but at the
// end, or a length that no encoding has. Missing padding at the end is accepted.
bool Base64Decode(std::string_view text, std::vector<uint8_t>& bytes);

} // namespace tollaven
