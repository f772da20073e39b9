#include "core/codec/crc32.h"

#include <zlib.h>

#include <climits>

namespace tollaven {

uint32_t UpdateCrc32(const void* data, int64_t length, uint32_t crc) {
    if (data == nullptr || length < 1)
        return crc;
    // zlib's crc32 inverts on the way in and out, so the running value is passed inverted. Its
    // braided loop is several times faster than a byte-at-a-time table.
    auto bytes = static_cast<const Bytef*>(data);
    uLong value = ~crc & 0xFFFFFFFFu;
    while (length > 0) {
        uInt chunk = length > INT_MAX ? INT_MAX : static_cast<uInt>(length);
        value = crc32(value, bytes, chunk);
        bytes += chunk;
        length -= chunk;
    }
    return ~static_cast<uint32_t>(value);
}

} // namespace tollaven
