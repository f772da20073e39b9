// Gzip decoding of arbitrary bytes: whole files through GunzipToStream under the product's own
// limit on decoded output (with no floor, so that small inputs reach it), read in pieces and in
// one, and raw deflate data through InflateRawStream. Output is counted, not kept, and never
// passes the limit.
#include "net/encoding/gzip_reader.h"

#include <climits>
#include <cstddef>
#include <cstdint>
#include <string>

#include "core/codec/raw_inflate.h"
#include "fuzz/fuzz_support.h"
#include "net/encoding/decoded_size_limit.h"
#include "tests/net/support/test_streams.h"

using tollaven::fuzzing::Require;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string bytes(reinterpret_cast<const char*>(data), size);
    const int64_t limit = tollaven::GetDecodedSizeLimit(static_cast<int64_t>(size), 0);
    // How the source splits its reads changes nothing: members and trailers that straddle
    // input blocks decode as they do in one piece.
    int results[2];
    int64_t written[2];
    const int32_t pieces[2] = {4093, INT32_MAX};
    for (int i = 0; i < 2; ++i) {
        tollaven::testing::CStringSource source(bytes, pieces[i]);
        tollaven::testing::CCountingGzipSink sink;
        results[i] = tollaven::GunzipToStream(source, sink, limit);
        written[i] = sink.written;
        Require(sink.written <= limit);
    }
    Require(results[0] == results[1]);
    Require(results[0] == 0 || written[0] == written[1]);
    {
        tollaven::testing::CStringSource source(bytes);
        tollaven::testing::CCountingGzipSink sink;
        tollaven::InflateRawStream(source, sink, limit);
        Require(sink.written <= limit);
    }
    return 0;
}
