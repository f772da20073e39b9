#include "net/encoding/deflate_body.h"

#include <zlib.h>

#include <cstdint>
#include <vector>

#include "core/codec/raw_inflate.h"

namespace tollaven {
namespace {

// A zlib header: deflate with a window of at most 32 KiB, no preset dictionary, and a check
// value that makes the two bytes a multiple of 31.
bool IsZlibHeader(const uint8_t* data, size_t size) {
    if (size < 2)
        return false;
    unsigned first = data[0];
    unsigned second = data[1];
    return (first & 0x0F) == 8 && (first >> 4) <= 7 && (second & 0x20) == 0 &&
           (first * 256 + second) % 31 == 0;
}

class CInflateStream {
public:
    explicit CInflateStream(bool zlibForm) {
        m_ready = inflateInit2(&m_stream, zlibForm ? MAX_WBITS : -MAX_WBITS) == Z_OK;
    }
    ~CInflateStream() {
        if (m_ready)
            inflateEnd(&m_stream);
    }
    CInflateStream(const CInflateStream&) = delete;
    CInflateStream& operator=(const CInflateStream&) = delete;

    bool IsReady() const { return m_ready; }
    z_stream& Get() { return m_stream; }

private:
    z_stream m_stream{};
    bool m_ready = false;
};

} // namespace

int InflateDeflateBody(IByteStream& source, IByteStream& destination, int64_t maxOutput) {
    int64_t written = 0;
    std::vector<uint8_t> input(kInflateBlockSize);
    std::vector<uint8_t> output(kInflateBlockSize);
    int32_t count = source.Read(input.data(), kInflateBlockSize);
    if (count <= 0)
        return 0;
    CInflateStream inflater(IsZlibHeader(input.data(), static_cast<size_t>(count)));
    if (!inflater.IsReady())
        return 0;
    z_stream& stream = inflater.Get();
    stream.next_in = input.data();
    stream.avail_in = static_cast<uInt>(count);
    for (;;) {
        stream.next_out = output.data();
        stream.avail_out = static_cast<uInt>(output.size());
        int status = inflate(&stream, Z_NO_FLUSH);
        if (status != Z_OK && status != Z_STREAM_END && status != Z_BUF_ERROR)
            return 0;
        auto produced = static_cast<int32_t>(output.size() - stream.avail_out);
        written += produced;
        if (maxOutput >= 0 && written > maxOutput)
            return 0;
        if (produced > 0 && destination.Write(output.data(), produced) != produced)
            return 0;
        if (status == Z_STREAM_END)
            return 1;
        // A full output block may hide more output: drain it before asking for input.
        if (stream.avail_out == 0)
            continue;
        if (stream.avail_in == 0) {
            count = source.Read(input.data(), kInflateBlockSize);
            // The input ended (or failed) before the deflate data did.
            if (count <= 0)
                return 0;
            stream.next_in = input.data();
            stream.avail_in = static_cast<uInt>(count);
        } else if (produced == 0) {
            return 0; // no progress although input and room are there
        }
    }
}

} // namespace tollaven
