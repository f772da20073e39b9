// "deflate" bodies of arbitrary bytes, zlib-wrapped or bare, read in uneven pieces. Output is
// counted and capped, not kept.
#include "net/encoding/deflate_body.h"

#include <cstddef>
#include <cstdint>
#include <string>

#include "tests/net/support/test_streams.h"

namespace {

constexpr int64_t kOutputLimit = 1 << 20;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string bytes(reinterpret_cast<const char*>(data), size);
    tollaven::testing::CStringSource source(bytes, 4093);
    tollaven::testing::CCountingGzipSink sink;
    if (tollaven::InflateDeflateBody(source, sink, kOutputLimit) == 1 &&
        sink.written > kOutputLimit)
        __builtin_trap();
    return 0;
}
