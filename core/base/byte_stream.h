#pragma once
// A stream of bytes that decoders, logs, the gzip reader and the protocol sessions read and
// write through: files, memory buffers, strings and archives implement it.

#include <cstdint>

namespace tollaven {

enum ESeekOrigin : int { kSeekFromStart = 0, kSeekFromCurrent = 1, kSeekFromEnd = 2 };

class IByteStream {
public:
    virtual ~IByteStream() = default;
    // The number of bytes read, 0 at the end, -1 on failure.
    virtual int32_t Read(void* buffer, int32_t length) = 0;
    // The number of bytes taken, -1 on failure.
    virtual int32_t Write(const void* buffer, int32_t length) = 0;
    // The new position, -1 on failure. `origin` is an ESeekOrigin.
    virtual int64_t Seek(int64_t offset, int origin) = 0;
};

} // namespace tollaven
