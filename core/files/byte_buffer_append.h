#pragma once
// Appending single bytes to a CByteBuffer: the proxy handshakes, the sessions, the FTP listing
// parser, the password store and the text viewers build their texts a byte at a time.

#include <cstdint>
#include <string_view>

#include "core/files/byte_buffer.h"

namespace tollaven {

// Stores the byte at the end, growing a full buffer first (by at least its growth step, and at
// least by half its capacity, so a buffer whose step is 0 grows too). False, with the buffer
// unchanged, when no memory is left or the buffer is at its 32-bit limit.
bool AppendByte(CByteBuffer& buffer, uint8_t byte);
// Appends the bytes at the end; false (and the buffer unchanged) when it cannot grow.
bool AppendBytes(CByteBuffer& buffer, std::string_view bytes);
// The buffer's bytes from its start to its length.
std::string_view GetBufferText(const CByteBuffer& buffer);

} // namespace tollaven
