#pragma once
// Reading the fixed-size fields of image files: whole reads through a stream, little-endian
// numbers, and a buffered byte reader for formats that go one byte at a time.
#include <cstdint>

namespace tollaven {

class IByteStream;

// Reads up to `length` bytes, fewer only where the stream ends or fails; the count read.
int32_t ReadUpTo(IByteStream* stream, void* buffer, int32_t length);
// Reads exactly `length` bytes; false when the stream ends or fails first.
inline bool ReadExact(IByteStream* stream, void* buffer, int32_t length) {
    return ReadUpTo(stream, buffer, length) == length;
}

inline uint16_t LoadLe16(const uint8_t* bytes) {
    return static_cast<uint16_t>(bytes[0] | bytes[1] << 8);
}
inline uint32_t LoadLe32(const uint8_t* bytes) {
    return uint32_t{bytes[0]} | uint32_t{bytes[1]} << 8 | uint32_t{bytes[2]} << 16 |
           uint32_t{bytes[3]} << 24;
}

// Hands out a stream's bytes one at a time from a block read ahead, so that run-length data
// costs no stream call per byte. It reads past what it hands out: the stream's position is
// not kept.
class CStreamByteReader {
public:
    explicit CStreamByteReader(IByteStream* stream) : m_stream(stream) {}
    // False at the end of the stream or on a read failure.
    bool Next(uint8_t& value) {
        if (m_position == m_length && !Refill())
            return false;
        value = m_block[m_position++];
        return true;
    }

private:
    bool Refill();

    IByteStream* m_stream;
    int32_t m_position = 0;
    int32_t m_length = 0;
    uint8_t m_block[4096];
};

} // namespace tollaven
