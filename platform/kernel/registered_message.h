#pragma once
// Message numbers agreed on by name, so that separate windows (and separate running copies of
// the program, which make the same calls in the same order) can share a message without a
// fixed number.

#include <cstdint>
#include <string_view>

namespace tollaven {

inline constexpr uint32_t kFirstRegisteredMessage = 0xC000;
inline constexpr uint32_t kLastRegisteredMessage = 0xFFFF;

// The number for the name: the same for every call with that name (compared exactly) in this
// process, counting up from kFirstRegisteredMessage. 0 for an empty name or when the range is
// used up. Safe from any thread.
uint32_t RegisterWindowMessage(std::string_view name);

} // namespace tollaven
