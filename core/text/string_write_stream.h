#pragma once
// A write-only byte stream that collects what is written in memory, so that a data file is built
// whole before it replaces the old one on the disk.

#include <cstdint>
#include <string>

#include "core/base/byte_stream.h"

namespace tollaven {

class CStringWriteStream : public IByteStream {
public:
    // The stream cannot be read or moved: both answer -1.
    int32_t Read(void* buffer, int32_t length) override;
    // Appends the bytes; -1 for a negative length or a null buffer.
    int32_t Write(const void* buffer, int32_t length) override;
    int64_t Seek(int64_t offset, int origin) override;

    const std::string& GetText() const { return m_text; }

private:
    std::string m_text;
};

} // namespace tollaven
