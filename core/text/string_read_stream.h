#pragma once
// A read-only byte stream over text held in memory, so that code written for streams (the tag
// parser, decoders) reads a string the same way it reads a file.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "core/base/byte_stream.h"

namespace tollaven {

// Reads the text from its start. The text is not copied: it must outlive the stream.
class CStringReadStream : public IByteStream {
public:
    explicit CStringReadStream(std::string_view text) : m_text(text) {}

    // Copies up to `length` bytes from the current position; 0 at the end, -1 for a negative
    // length or a null buffer.
    int32_t Read(void* buffer, int32_t length) override;
    // The stream cannot be written or moved: both answer -1.
    int32_t Write(const void* buffer, int32_t length) override;
    int64_t Seek(int64_t offset, int origin) override;

private:
    std::string_view m_text;
    size_t m_position = 0;
};

} // namespace tollaven
