/*
 * Adds bytes behind a buffer's length in a fixed order: Reserve, store at the old length, then
 * SetLength, so a failed Reserve changes nothing.
 */
#include "core/files/byte_buffer_append.h"

#include <cstring>

namespace tollaven {

bool AppendByte(CByteBuffer& buffer, uint8_t byte) {
    if (!buffer.Reserve(1))
        return false;
    int32_t length = buffer.GetLength();
    // GetData must come after Reserve, which may have moved the bytes to a new block.
    buffer.GetData()[length] = byte;
    buffer.SetLength(length + 1);
    return true;
}

bool AppendBytes(CByteBuffer& buffer, std::string_view bytes) {
    if (bytes.empty())
        return true;
    if (bytes.size() > static_cast<size_t>(INT32_MAX - buffer.GetLength()) ||
        !buffer.Reserve(static_cast<int32_t>(bytes.size())))
        return false;
    int32_t length = buffer.GetLength();
    std::memcpy(buffer.GetData() + length, bytes.data(), bytes.size());
    buffer.SetLength(length + static_cast<int32_t>(bytes.size()));
    return true;
}

// The view points into the buffer's block and goes stale once the buffer grows or is freed.
std::string_view GetBufferText(const CByteBuffer& buffer) {
    if (buffer.GetData() == nullptr)
        return {};
    return std::string_view(reinterpret_cast<const char*>(buffer.GetData()),
                            static_cast<size_t>(buffer.GetLength()));
}

} // namespace tollaven
