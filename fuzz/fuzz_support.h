#pragma once
// Checks shared by the fuzz targets: a broken invariant ends the run at once, so libFuzzer (or
// the corpus replay under CTest) reports the input that broke it.

#include <cstdlib>
#include <string>
#include <string_view>

#include "core/files/byte_buffer_append.h"

namespace tollaven::fuzzing {

inline void Require(bool condition) {
    if (!condition)
        std::abort();
}

inline void Append(CByteBuffer& buffer, std::string_view bytes) {
    Require(AppendBytes(buffer, bytes));
}

inline std::string Text(const CByteBuffer& buffer) {
    return std::string(GetBufferText(buffer));
}

} // namespace tollaven::fuzzing
