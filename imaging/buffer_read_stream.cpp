/*
 * Serves reads from a view of the caller's bytes through an inner reader. Seek replaces that
 * reader with one over the remaining bytes, while Read advances m_position by what was delivered,
 * so relative seeks start from the right place.
 */
#include "imaging/buffer_read_stream.h"

#include <limits>

namespace tollaven {

CBufferReadStream::CBufferReadStream(const void* data, size_t length)
    : m_bytes(static_cast<const char*>(data), data != nullptr ? length : 0), m_reader(m_bytes) {}

int32_t CBufferReadStream::Read(void* buffer, int32_t length) {
    if (length < 1)
        return 0;
    const int32_t count = m_reader.Read(buffer, length);
    if (count > 0)
        m_position += static_cast<size_t>(count);
    return count;
}

int32_t CBufferReadStream::Write(const void*, int32_t) {
    return -1;
}

int64_t CBufferReadStream::Seek(int64_t offset, int origin) {
    // This limit also keeps the sum of base and offset below from overflowing.
    if (offset < std::numeric_limits<int32_t>::min() ||
        offset > std::numeric_limits<int32_t>::max())
        return -1;
    int64_t base = 0;
    switch (origin) {
    case kSeekFromStart:
        break;
    case kSeekFromCurrent:
        base = static_cast<int64_t>(m_position);
        break;
    case kSeekFromEnd:
        base = static_cast<int64_t>(m_bytes.size());
        break;
    default:
        return -1;
    }
    const int64_t target = base + offset;
    // A target equal to the length is valid: substr then gives an empty view instead of throwing.
    if (target < 0 || target > static_cast<int64_t>(m_bytes.size()))
        return -1;
    m_position = static_cast<size_t>(target);
    m_reader = CStringReadStream(m_bytes.substr(m_position));
    return target;
}

} // namespace tollaven
