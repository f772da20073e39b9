#pragma once
// A read-only stream over bytes the caller holds (a resource image, a test fixture), which a
// decoder can read and rewind.
//
// Unlike the network layer's memory stream, which clamps a seek into the buffer, a seek here
// that leaves 0..length fails and leaves the position where it was: the decoder dispatcher
// relies on a failed seek being reported.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "core/base/byte_stream.h"
#include "core/text/string_read_stream.h"

namespace tollaven {

class CBufferReadStream : public IByteStream {
public:
    // The bytes are not copied: they must outlive the stream.
    CBufferReadStream(const void* data, size_t length);

    // Copies up to `length` bytes from the position; 0 for a length below 1 or at the end.
    int32_t Read(void* buffer, int32_t length) override;
    // -1: the stream is read-only.
    int32_t Write(const void* buffer, int32_t length) override;
    // The new position, or -1 (position unchanged) for an offset outside the signed 32-bit
    // range, an unknown origin, or a target below 0 or beyond the length.
    int64_t Seek(int64_t offset, int origin) override;

private:
    std::string_view m_bytes;
    size_t m_position = 0;
    // Reads the bytes from m_position on; rebuilt at each seek.
    CStringReadStream m_reader;
};

} // namespace tollaven
