#pragma once
// Decoding gzip files and bodies (RFC 1952): each member's header and trailer are read here,
// the deflate data in between is inflated by zlib, and concatenated members continue the same
// output.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/base/byte_stream.h"
#include "core/codec/raw_inflate.h"
#include "platform/kernel/date_time.h"

namespace tollaven {

// Results of ReadGzipHeader.
constexpr int kGzipHeaderRead = 1;
constexpr int kGzipHeaderTruncated = 0;
constexpr int kGzipHeaderInvalid = -2;

// The longest member name kept; the rest of a longer name is skipped. The name is only ever
// shown, never used as a file name.
constexpr size_t kMaxGzipMemberName = 1024;

// Reads one member header from the stream's current position, a byte at a time so that nothing
// after the header is consumed. 1 when a valid header was read, 0 when the stream ended inside
// it, -2 when it is not a gzip header (another method than deflate, or reserved flags set).
int ReadGzipHeader(IByteStream& source, std::string& name, uint32_t& modificationTime);

// The destination of GunzipToStream: a byte stream that is told of each member before its data.
class IGzipSink : public IByteStream {
public:
    // `modified` is local time, null when the member has none; `size` is -1 when unknown. False
    // makes the decode fail.
    virtual bool BeginMember(std::string_view name, const CDateTime& modified, int64_t size) = 0;
};

// Reads the gzip data that follows a member header and hands out the decoded bytes.
class CGzipReader {
public:
    static constexpr int kErrorNone = 0;
    static constexpr int kErrorRead = -1;
    static constexpr int kErrorData = -3;

    explicit CGzipReader(IByteStream& source);
    ~CGzipReader();
    CGzipReader(const CGzipReader&) = delete;
    CGzipReader& operator=(const CGzipReader&) = delete;

    // The number of bytes produced; 0 at the clean end of the last member; negative (kErrorRead
    // or kErrorData) on a read error of the source, corrupt data, a checksum or size mismatch,
    // input that ends inside a member, or a further member whose header is cut short or
    // damaged. After a member only the end of the input, or bytes that do not start with the
    // gzip magic, end the data cleanly.
    int32_t Read(void* buffer, int32_t length);
    // The next input byte, or -1 at the end of the input or on a read error.
    int GetByte();
    // A little-endian 32-bit value from the next four input bytes, or -1 when they are missing.
    int64_t ReadLong();
    // Ends zlib's stream and frees the input buffer; later reads report the end.
    void End();

    int GetLastError() const { return m_lastError; }

private:
    bool RefillInput();
    // After a member's deflate data: checks the trailer and starts the next member, if any.
    void FinishMember();
    void Stop(int error);

    IByteStream& m_source;
    CRawInflater m_inflater;
    bool m_endOfInput = false;
    int m_lastError = kErrorNone;
    std::vector<uint8_t> m_input;
    const uint8_t* m_next = nullptr;
    size_t m_available = 0;
    uint32_t m_memberCrc = 0xFFFFFFFFu;
    uint64_t m_memberSize = 0;
};

// Decodes the gzip data that follows a member header into the destination in blocks of 16384
// bytes. 1 when the whole input was decoded and written, 0 otherwise (the destination keeps what
// was written before the failure). A decode whose output would pass `maxOutput` bytes (-1: no
// limit) fails there, so that a small hostile body cannot fill the disk.
int GunzipStream(IByteStream& source, IByteStream& destination, int64_t maxOutput = -1);

// Reads the header at the source's current position, tells the destination of the member, then
// decodes with GunzipStream. 1 on success, 0 otherwise.
int GunzipToStream(IByteStream& source, IGzipSink& destination, int64_t maxOutput = -1);

} // namespace tollaven
