// "deflate" bodies of arbitrary bytes, zlib-wrapped or bare, read in uneven pieces. Output is
// counted and capped, not kept.
#include "net/deflate_body.h"

#include <cstddef>
#include <cstdint>
#include <string>

#include "tests/net/test_streams.h"

namespace {

constexpr int64_t kOutputLimit = 1 << 20;

class CCountingStream : public tollaven::IByteStream {
public:
    int32_t Read(void*, int32_t) override { return -1; }
    int32_t Write(const void*, int32_t length) override {
        written += length;
        return length;
    }
    int64_t Seek(int64_t, int) override { return -1; }
    int64_t written = 0;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string bytes(reinterpret_cast<const char*>(data), size);
    tollaven::testing::CStringSource source(bytes, 4093);
    CCountingStream sink;
    if (tollaven::InflateDeflateBody(source, sink, kOutputLimit) == 1 &&
        sink.written > kOutputLimit)
        __builtin_trap();
    return 0;
}
