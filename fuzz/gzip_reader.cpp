// Gzip decoding of arbitrary bytes: whole files through GunzipToStream and raw deflate data
// through InflateRawStream. Output is counted, not kept.
#include "net/encoding/gzip_reader.h"

#include <cstddef>
#include <cstdint>
#include <string>

#include "core/codec/raw_inflate.h"
#include "tests/net/support/test_streams.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string bytes(reinterpret_cast<const char*>(data), size);
    {
        tollaven::testing::CStringSource source(bytes, 4093);
        tollaven::testing::CCountingGzipSink sink;
        tollaven::GunzipToStream(source, sink);
    }
    {
        tollaven::testing::CStringSource source(bytes);
        tollaven::testing::CCountingGzipSink sink;
        if (tollaven::InflateRawStream(source, sink, 1 << 20) == 1 && sink.written > (1 << 20))
            __builtin_trap();
    }
    return 0;
}
