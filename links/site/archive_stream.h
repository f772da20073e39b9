#pragma once
// A byte stream over the in-memory binary archive, so that text written by the tag tree (a
// site item's XML form) goes into an archive and is read back from one.

#include <cstdint>

#include "core/base/byte_stream.h"
#include "platform/kernel/archive.h"

namespace tollaven {

class CArchiveStream : public IByteStream {
public:
    // Writes go to `writer`; reads answer -1.
    explicit CArchiveStream(CArchiveWriter& writer) : m_writer(&writer) {}
    // Reads come from `reader`; writes answer -1.
    explicit CArchiveStream(CArchiveReader& reader) : m_reader(&reader) {}

    // Up to `length` bytes of what the archive has left; 0 at its end, -1 when the archive
    // refuses.
    int32_t Read(void* buffer, int32_t length) override;
    // The bytes as they are, without a length prefix; -1 when the archive refuses.
    int32_t Write(const void* buffer, int32_t length) override;
    int64_t Seek(int64_t offset, int origin) override;

private:
    CArchiveWriter* m_writer = nullptr;
    CArchiveReader* m_reader = nullptr;
};

} // namespace tollaven
