#pragma once
// Checks shared by the fuzz targets: a broken invariant ends the run at once, so libFuzzer (or
// the corpus replay under CTest) reports the input that broke it.

#include <cstdlib>
#include <string>
#include <string_view>

#include "core/base/byte_stream.h"
#include "core/files/byte_buffer_append.h"

namespace tollaven::fuzzing {

inline void Require(bool condition) {
    if (!condition)
        std::abort();
}

inline void Append(CByteBuffer& buffer, std::string_view bytes) {
    Require(AppendBytes(buffer, bytes));
}

// The next field of an input, up to a zero byte (or its end), taken off the input.
inline std::string_view NextField(std::string_view& input) {
    const size_t end = input.find('\0');
    const std::string_view field = input.substr(0, end);
    input.remove_prefix(end == std::string_view::npos ? input.size() : end + 1);
    return field;
}

inline std::string Text(const CByteBuffer& buffer) {
    return std::string(GetBufferText(buffer));
}

// Ends an owner's reference to a reference-counted object, for std::unique_ptr.
struct SRelease {
    template <class T>
    void operator()(T* object) const {
        object->Release();
    }
};

// An output that counts what it is given and keeps nothing; a write of no bytes is a fault of
// the writer.
class CCountingStream : public IByteStream {
public:
    int32_t Read(void*, int32_t) override { return -1; }
    int32_t Write(const void*, int32_t length) override {
        Require(length > 0);
        written += length;
        return length;
    }
    int64_t Seek(int64_t, int) override { return -1; }
    int64_t written = 0;
};

} // namespace tollaven::fuzzing
