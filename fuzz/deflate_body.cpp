// "deflate" bodies of arbitrary bytes, zlib-wrapped or bare, read in uneven pieces, under the
// product's own limit on decoded output (with no floor, so that small inputs reach it). Output
// is counted, not kept: the decode never writes past the limit, and one that succeeds stayed
// within it.
#include "net/encoding/deflate_body.h"

#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/fuzz_support.h"
#include "net/encoding/decoded_size_limit.h"
#include "tests/net/support/test_streams.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string bytes(reinterpret_cast<const char*>(data), size);
    const int64_t limit = tollaven::GetDecodedSizeLimit(static_cast<int64_t>(size), 0);
    tollaven::testing::CStringSource source(bytes, 4093);
    tollaven::testing::CCountingGzipSink sink;
    tollaven::InflateDeflateBody(source, sink, limit);
    tollaven::fuzzing::Require(sink.written <= limit);
    return 0;
}
