#pragma once
// CRC-32 of the ISO-HDLC kind that zlib, gzip and PNG use.

#include <cstddef>
#include <cstdint>

namespace tollaven {

// Folds `length` bytes into the running value `crc` without inverting it before or after: start
// with 0xFFFFFFFF and invert the end value to get the standard checksum. A length below 1
// returns `crc` unchanged.
uint32_t UpdateCrc32(const void* data, int64_t length, uint32_t crc);

} // namespace tollaven
