/*
 * Serves a text in memory as a forward-only stream, with one position that each successful read
 * moves on.
 */
#include "core/text/string_read_stream.h"

#include <algorithm>
#include <cstring>

namespace tollaven {

int32_t CStringReadStream::Read(void* buffer, int32_t length) {
    if (length < 0 || (buffer == nullptr && length > 0))
        return -1;
    // The position never passes the end of the text, so this subtraction cannot wrap.
    size_t count = std::min(static_cast<size_t>(length), m_text.size() - m_position);
    if (count > 0)
        std::memcpy(buffer, m_text.data() + m_position, count);
    m_position += count;
    return static_cast<int32_t>(count);
}

int32_t CStringReadStream::Write(const void*, int32_t) {
    return -1;
}

int64_t CStringReadStream::Seek(int64_t, int) {
    return -1;
}

} // namespace tollaven
