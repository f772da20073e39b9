#pragma once
// The binary archive of the stored data files (queue document, property maps): little-endian
// fixed-size integers, 8-byte IEEE doubles and length-prefixed byte strings. The layout is fixed
// byte for byte so that queue files saved by earlier versions still load.
//
// String length prefix: a length below 255 is one byte; otherwise 0xFF follows, then a 16-bit
// length below 0xFFFE; otherwise 0xFFFF follows, then a 32-bit length below 0xFFFFFFFF;
// otherwise 0xFFFFFFFF and a 64-bit length. The 16-bit value 0xFFFE marks a UTF-16 string,
// which this program never writes and refuses to read. String bytes are UTF-8 as stored.
//
// The reader treats its input as hostile: every read checks what is left first, and every
// length and count is checked against what is left before anything is allocated for it.

#include <cstddef>
#include <cstdint>
#include <exception>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tollaven {

enum class EArchiveError {
    kEndOfFile, // the data ends before what a read needs or what a length or count announces
    kBadFormat, // a value that no archive of ours holds (a UTF-16 string marker)
    kTooLarge,  // a length or count beyond a limit of the reader or writer, whatever is left
};

class CArchiveException : public std::exception {
public:
    CArchiveException(EArchiveError kind, std::string message)
        : m_kind(kind), m_message(std::move(message)) {}

    EArchiveError GetKind() const { return m_kind; }
    const char* what() const noexcept override { return m_message.c_str(); }

private:
    EArchiveError m_kind;
    std::string m_message;
};

// Appends to a byte string or byte vector that outlives the writer, or fills a list of pieces
// whose strings hold the archive's bytes one after another.
class CArchiveWriter {
public:
    // The longest string whose length prefix is one byte.
    static constexpr size_t kShortStringMax = 254;

    explicit CArchiveWriter(std::string& out) : m_text(&out) {}
    explicit CArchiveWriter(std::vector<uint8_t>& out) : m_bytes(&out) {}
    // Empties the pieces' strings (their room stays, so a large archive written again does not
    // make it afresh) and writes from the first; parts add pieces after it.
    explicit CArchiveWriter(std::vector<std::string>& pieces);

    void WriteUInt8(uint8_t value) { WriteBytes(&value, 1); }
    void WriteInt16(int16_t value) { WriteUInt16(static_cast<uint16_t>(value)); }
    void WriteUInt16(uint16_t value);
    void WriteInt32(int32_t value) { WriteUInt32(static_cast<uint32_t>(value)); }
    void WriteUInt32(uint32_t value);
    void WriteInt64(int64_t value) { WriteUInt64(static_cast<uint64_t>(value)); }
    void WriteUInt64(uint64_t value);
    void WriteDouble(double value);
    void WriteString(std::string_view text);
    // The same bytes as WriteString for each text in turn; a record's short texts go out in one
    // step.
    void WriteStrings(std::span<const std::string_view> texts);
    // A 32-bit count, as ReadCount reads it; kTooLarge above 0xFFFFFFFF.
    void WriteCount(size_t count);
    void WriteBytes(const void* data, size_t size);
    void WriteBytes(std::span<const uint8_t> bytes) { WriteBytes(bytes.data(), bytes.size()); }

    // Strings for the next `count` parts of the archive, which may be built side by side (on
    // other threads, with a writer each); they follow what was written so far in order. Call
    // CommitParts once they are whole and before anything else is written.
    std::span<std::string> AddParts(size_t count);
    void CommitParts();

private:
    std::string* m_text = nullptr;
    std::vector<uint8_t>* m_bytes = nullptr;
    std::vector<std::string>* m_pieces = nullptr;
    // Into a string or a vector, the parts are built here and then appended.
    std::vector<std::string> m_parts;
};

// Reads from bytes that it does not own; they must outlive the reader. Every read throws
// CArchiveException when it cannot be satisfied and then leaves the position where it was.
class CArchiveReader {
public:
    explicit CArchiveReader(std::span<const uint8_t> data) : m_data(data) {}
    CArchiveReader(const void* data, size_t size)
        : m_data(static_cast<const uint8_t*>(data), size) {}
    explicit CArchiveReader(std::string_view data) : CArchiveReader(data.data(), data.size()) {}
    // A temporary would be gone before the first read.
    explicit CArchiveReader(std::vector<uint8_t>&&) = delete;
    explicit CArchiveReader(std::string&&) = delete;

    size_t Position() const { return m_position; }
    size_t Remaining() const { return m_data.size() - m_position; }
    bool IsAtEnd() const { return Remaining() == 0; }

    uint8_t ReadUInt8();
    int16_t ReadInt16() { return static_cast<int16_t>(ReadUInt16()); }
    uint16_t ReadUInt16();
    int32_t ReadInt32() { return static_cast<int32_t>(ReadUInt32()); }
    uint32_t ReadUInt32();
    int64_t ReadInt64() { return static_cast<int64_t>(ReadUInt64()); }
    uint64_t ReadUInt64();
    double ReadDouble();
    std::string ReadString();
    // The next string as a view into the input, for a reader that checks a record before it
    // keeps anything of it.
    std::string_view ReadStringView();
    // The next `size` bytes as a view into the input.
    std::span<const uint8_t> ReadBytes(size_t size);

    // A 32-bit count of items of which each takes at least `minBytesPerItem` bytes (0 counts
    // as 1): kEndOfFile when that many items cannot fit in what is left, kTooLarge above
    // `maxCount`. A caller may then reserve room for the count.
    size_t ReadCount(size_t minBytesPerItem, size_t maxCount = SIZE_MAX);
    // The same check for a count the caller read in another form.
    void CheckCountFits(uint64_t count, size_t minBytesPerItem, size_t maxCount = SIZE_MAX) const;

private:
    // Throws kEndOfFile unless `size` bytes are left.
    void Require(uint64_t size, const char* what) const;
    uint64_t ReadLittleEndian(size_t size, const char* what);
    uint64_t ReadStringLength();

    std::span<const uint8_t> m_data;
    size_t m_position = 0;
};

} // namespace tollaven
