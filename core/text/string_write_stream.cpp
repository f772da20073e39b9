/*
 * Gathers written bytes in a string that grows with each write; there is no position, so bytes
 * always land at the end.
 */
#include "core/text/string_write_stream.h"

namespace tollaven {

int32_t CStringWriteStream::Read(void*, int32_t) {
    return -1;
}

int32_t CStringWriteStream::Write(const void* buffer, int32_t length) {
    // A null buffer is accepted with length 0 and answers 0.
    if (length < 0 || (buffer == nullptr && length > 0))
        return -1;
    m_text.append(static_cast<const char*>(buffer), static_cast<size_t>(length));
    return length;
}

int64_t CStringWriteStream::Seek(int64_t, int) {
    return -1;
}

} // namespace tollaven
