#pragma once
// HTTP message bodies as bytes: the reader that takes a plain or chunked body off the received
// bytes into a stream as they arrive, and the memory stream that holds a body nobody keeps.
//
// The reader never holds a chunk: its data goes to the stream as it comes, and only an
// unfinished size line (a few bytes, bounded) waits for the rest. So a server cannot make the
// program hold a chunk of any size in memory, and a body of any length streams through.

#include <cstdint>
#include <string>

#include "core/base/byte_stream.h"

namespace tollaven {

class CByteBuffer;
class ITransferProgress;

// CHttpBodyReader::Consume: all bytes given were taken and the body goes on.
constexpr int32_t kBodyNeedsMore = -1;
// The longest chunk size line (extensions included) and the most trailer bytes taken.
constexpr int32_t kMaxChunkLineBytes = 4096;
constexpr int32_t kMaxTrailerBytes = 65536;

class CHttpBodyReader {
public:
    // `length`: how many body bytes are wanted (-1: all the body has). `chunked`: the body comes
    // in the chunked transfer coding; otherwise it is the bytes themselves. With `atMost` the
    // length is only a limit: a chunked body that ends before it is complete all the same.
    CHttpBodyReader(int64_t length, bool chunked, bool atMost = false);

    // Takes body bytes from the front of `data` and writes the body to `output` (with an Advance
    // of the progress object, which may be null, per write). `used` gets how many bytes were
    // taken; bytes after the end of the body are left. Returns
    //  - kBodyNeedsMore: every byte was taken and the body goes on;
    //  - kResultOk: the body is complete (the length wanted, or the last chunk and its trailer);
    //  - kResultProtocolError: a size line that is empty, no hexadecimal number, more than 16
    //    digits, too long, or a size that overflows the count; chunk data not followed by CR LF;
    //    an endless trailer;
    //  - kResultControlConnectionClosed: the last chunk came before the length wanted (unless
    //    the length is a limit);
    //  - kResultNoDiskSpace: the stream took fewer bytes than given.
    // After any result but kBodyNeedsMore the reader takes nothing more.
    int32_t Consume(const uint8_t* data, int32_t size, IByteStream& output,
                    ITransferProgress* progress, int32_t& used);
    // The server ended the stream: kResultOk when that ends the body (a plain body whose length
    // is not wanted up to a number), else kResultControlConnectionClosed. A chunked body that
    // stops before its last chunk is cut short, never complete.
    int32_t OnStreamEnd() const;

    int64_t GetLength() const { return m_length; }
    int64_t GetReceived() const { return m_received; }
    bool IsChunked() const { return m_chunked; }
    // Chunked: whether the last chunk and the trailer were read, so that the connection is at
    // the end of the answer.
    bool IsChunkedBodyDone() const { return m_state == EState::kDone; }

private:
    enum class EState { kSizeLine, kData, kDataEnd, kTrailer, kDone };

    int32_t ConsumePlain(const uint8_t* data, int32_t size, IByteStream& output,
                         ITransferProgress* progress, int32_t& used);
    int32_t ConsumeChunked(const uint8_t* data, int32_t size, IByteStream& output,
                           ITransferProgress* progress, int32_t& used);
    // One step of the chunked state machine over data[used..size).
    int32_t Step(const uint8_t* data, int32_t size, IByteStream& output,
                 ITransferProgress* progress, int32_t& used);
    // Collects bytes into m_line up to CR LF: 1 when the line is whole (without its CR LF), 0
    // when more bytes are needed, or kResultProtocolError.
    int32_t CollectLine(const uint8_t* data, int32_t size, int32_t& used, int32_t limit);
    int32_t ReadSizeLine();
    int32_t Write(const uint8_t* data, int64_t count, IByteStream& output,
                  ITransferProgress* progress);
    bool IsLengthReached() const { return m_length >= 0 && m_received >= m_length; }

    int64_t m_length;
    int64_t m_received = 0;
    int64_t m_chunkLeft = 0;
    int32_t m_trailerBytes = 0;
    bool m_chunked;
    bool m_atMost;
    bool m_finished = false;
    EState m_state = EState::kSizeLine;
    std::string m_line;
};

// The value of a chunk size line ("1A", "1a;name=value", "0x1A", "0001A"): leading zeros, then
// an optional 'x', then zeros again, then at most 16 significant hexadecimal digits, then
// nothing but blanks or a ';' and extensions. -1 for anything else, and for a value above the
// signed 64-bit range.
int64_t ParseChunkSize(std::string_view line);

// A stream over a byte buffer that it does not own: reads from the buffer's read position,
// writes append at its end. A null buffer makes every operation answer 0.
class CMemoryStream : public IByteStream {
public:
    explicit CMemoryStream(CByteBuffer* buffer) : m_buffer(buffer) {}

    // Copies from the read position up to `length` or the end, and moves the position on.
    int32_t Read(void* buffer, int32_t length) override;
    // Appends the bytes and adds their count to the length and the position; -1 when the buffer
    // cannot grow.
    int32_t Write(const void* buffer, int32_t length) override;
    // Moves the position, clamped to 0..length; returns it.
    int64_t Seek(int64_t offset, int origin) override;

private:
    CByteBuffer* m_buffer;
};

// Appends `count` bytes at the buffer's end; false, with the buffer unchanged, when it cannot
// grow.
bool AppendBytes(CByteBuffer& buffer, const void* data, int32_t count);
// Removes `count` bytes from the buffer's front (all when it holds fewer); the read position
// becomes 0.
void RemoveFrontBytes(CByteBuffer& buffer, int32_t count);

} // namespace tollaven
