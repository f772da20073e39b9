/*
 * Passes reads and writes to the archive side the stream was built with, and turns the archive's
 * exceptions into -1.
 */
#include "links/site/archive_stream.h"

#include <algorithm>
#include <cstring>

namespace tollaven {

int32_t CArchiveStream::Read(void* buffer, int32_t length) {
    if (m_reader == nullptr || length < 0 || (buffer == nullptr && length > 0))
        return -1;
    try {
        // Asking for no more than is left gives a short read at the end: with 3 bytes left, a
        // request for 10 returns 3 and the next one 0.
        const size_t count = std::min(static_cast<size_t>(length), m_reader->Remaining());
        const std::span<const uint8_t> bytes = m_reader->ReadBytes(count);
        if (count > 0)
            std::memcpy(buffer, bytes.data(), count);
        return static_cast<int32_t>(count);
    } catch (const CArchiveException&) {
        return -1;
    }
}

int32_t CArchiveStream::Write(const void* buffer, int32_t length) {
    if (m_writer == nullptr || length < 0 || (buffer == nullptr && length > 0))
        return -1;
    try {
        m_writer->WriteBytes(buffer, static_cast<size_t>(length));
        return length;
    } catch (const CArchiveException&) {
        return -1;
    }
}

int64_t CArchiveStream::Seek(int64_t, int) {
    return -1;
}

} // namespace tollaven
