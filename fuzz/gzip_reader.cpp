// Gzip decoding of arbitrary bytes: whole files through GunzipToStream and raw deflate data
// through InflateRawStream. Output is counted, not kept.
#include "net/gzip_reader.h"

#include <cstddef>
#include <cstdint>
#include <string>

#include "core/raw_inflate.h"
#include "tests/net/test_streams.h"

namespace {

class CCountingSink : public tollaven::IGzipSink {
public:
    int32_t Read(void*, int32_t) override { return -1; }
    int32_t Write(const void*, int32_t length) override {
        written += length;
        return length;
    }
    int64_t Seek(int64_t, int) override { return -1; }
    bool BeginMember(std::string_view, const tollaven::CDateTime&, int64_t) override {
        return true;
    }
    int64_t written = 0;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string bytes(reinterpret_cast<const char*>(data), size);
    {
        tollaven::testing::CStringSource source(bytes, 4093);
        CCountingSink sink;
        tollaven::GunzipToStream(source, sink);
    }
    {
        tollaven::testing::CStringSource source(bytes);
        CCountingSink sink;
        if (tollaven::InflateRawStream(source, sink, 1 << 20) == 1 && sink.written > (1 << 20))
            __builtin_trap();
    }
    return 0;
}
