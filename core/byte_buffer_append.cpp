/*
 * Appends one byte, reserving room first and returning false before any write if that fails.
 */
#include "core/byte_buffer_append.h"

namespace tollaven {

bool AppendByte(CByteBuffer& buffer, uint8_t byte) {
    if (!buffer.Reserve(1))
        return false;
    int32_t length = buffer.GetLength();
    buffer.GetData()[length] = byte;
    buffer.SetLength(length + 1);
    return true;
}

} // namespace tollaven
