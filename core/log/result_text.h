#pragma once
// The texts of result codes, as the transfer queue and the link views show them.

#include <cstdint>
#include <string>

namespace tollaven {

// The code's text, or "Error <code>" for a code that has none.
std::string GetResultText(int32_t code);

} // namespace tollaven
