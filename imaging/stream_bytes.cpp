/*
 * Repeats short stream reads until the wanted length is in, and reloads the block that Next hands
 * bytes out of.
 */
#include "imaging/stream_bytes.h"

#include "core/base/byte_stream.h"

namespace tollaven {

int32_t ReadUpTo(IByteStream* stream, void* buffer, int32_t length) {
    auto* bytes = static_cast<uint8_t*>(buffer);
    int32_t total = 0;
    while (total < length) {
        const int32_t count = stream->Read(bytes + total, length - total);
        if (count <= 0)
            break;
        total += count;
    }
    return total;
}

// On failure the position still equals the length, so a later Next asks the stream again.
bool CStreamByteReader::Refill() {
    const int32_t count = m_stream->Read(m_block, static_cast<int32_t>(sizeof(m_block)));
    if (count <= 0)
        return false;
    m_position = 0;
    m_length = count;
    return true;
}

} // namespace tollaven
