#pragma once
// Raw deflate data (no zlib or gzip wrapper) inflated with zlib. The gzip reader builds its
// member loop on CRawInflater; image decoders inflate their collected data with
// InflateRawStream.

#include <zlib.h>

#include <cstddef>
#include <cstdint>

#include "core/base/byte_stream.h"

namespace tollaven {

enum class EInflateStatus {
    kProgress,  // more input or more output room is needed
    kStreamEnd, // the deflate data ended cleanly
    kError,     // the data is corrupt (or zlib could not start)
};

class CRawInflater {
public:
    CRawInflater();
    ~CRawInflater();
    CRawInflater(const CRawInflater&) = delete;
    CRawInflater& operator=(const CRawInflater&) = delete;

    // False when zlib could not be initialised; every Inflate then reports an error.
    bool IsReady() const { return m_ready; }
    // Starts a new deflate stream (the next gzip member).
    void Reset();

    // Inflates from `input` into `output`, moving both pointers and lowering both counts by
    // what was taken and produced.
    EInflateStatus Inflate(const uint8_t*& input, size_t& inputSize, uint8_t*& output,
                           size_t& outputRoom);

private:
    z_stream m_stream{};
    bool m_ready = false;
};

// The size of the blocks in which streams are read and written.
constexpr int32_t kInflateBlockSize = 16384;

// Inflates the raw deflate data that starts at the source's current position into the
// destination. 1 at the clean end of the deflate data, 0 on a read error, corrupt data, a short
// write, or when the output would pass `maxOutput` bytes (-1: no limit), so that a small
// malicious input cannot fill the disk or memory.
int InflateRawStream(IByteStream& source, IByteStream& destination, int64_t maxOutput = -1);

} // namespace tollaven
