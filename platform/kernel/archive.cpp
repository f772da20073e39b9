/*
 * Turns values into a little-endian byte stream and back, with string lengths that widen from one
 * byte to eight as needed. The writer appends to the text m_text points to or, when that is null,
 * to m_bytes. Given a list of pieces, it can set some aside to be filled later while writing goes
 * on behind them; without a list, such parts wait in m_parts until CommitParts appends them. The
 * reader moves m_position over m_data and checks the bytes left before it takes them. A failed
 * read throws CArchiveException with the position back where that read began.
 */
#include "platform/kernel/archive.h"

#include <bit>
#include <cstring>

#include "platform/kernel/format.h"

namespace tollaven {
namespace {

// As a first byte, 255 announces a wider length, so one byte carries lengths 0 to 254.
constexpr uint8_t kByteEscape = 0xFF;
// Writers that store short texts themselves rely on the longest one-byte length.
static_assert(CArchiveWriter::kShortStringMax + 1 == kByteEscape);
constexpr uint16_t kWordEscape = 0xFFFF;
constexpr uint16_t kUtf16Marker = 0xFFFE;
constexpr uint32_t kDwordEscape = 0xFFFFFFFF;

// Shifting instead of copying memory gives the same order on every host: the 16-bit value 0x1234
// goes out as 34 12.
template <typename T>
void AppendLittleEndian(CArchiveWriter& writer, T value) {
    uint8_t bytes[sizeof(T)];
    for (size_t i = 0; i < sizeof(T); ++i)
        bytes[i] = static_cast<uint8_t>(static_cast<uint64_t>(value) >> (8 * i));
    writer.WriteBytes(bytes, sizeof(T));
}

unsigned long long ToULL(uint64_t value) {
    return static_cast<unsigned long long>(value);
}

} // namespace

// The list stays the caller's and must outlive the writer. Old pieces are emptied but not removed,
// so the list may end in empty pieces after a shorter archive.
CArchiveWriter::CArchiveWriter(std::vector<std::string>& pieces) : m_pieces(&pieces) {
    if (pieces.empty())
        pieces.emplace_back();
    for (std::string& piece : pieces)
        piece.clear();
    m_text = &pieces.front();
}

void CArchiveWriter::WriteUInt16(uint16_t value) {
    AppendLittleEndian(*this, value);
}

void CArchiveWriter::WriteUInt32(uint32_t value) {
    AppendLittleEndian(*this, value);
}

void CArchiveWriter::WriteUInt64(uint64_t value) {
    AppendLittleEndian(*this, value);
}

void CArchiveWriter::WriteDouble(double value) {
    WriteUInt64(std::bit_cast<uint64_t>(value));
}

void CArchiveWriter::WriteString(std::string_view text) {
    const uint64_t length = text.size();
    // Most strings have a one-byte length: written without the general steps.
    if (length < kByteEscape && m_text != nullptr) {
        m_text->push_back(static_cast<char>(length));
        m_text->append(text);
        return;
    }
    // Each escape fills its own width with ones and the next wider length follows. A length of 300
    // is written as FF 2C 01, and 65534 as FF FF FF FE FF 00 00.
    if (length < kByteEscape) {
        WriteUInt8(static_cast<uint8_t>(length));
    } else {
        WriteUInt8(kByteEscape);
        // A 16-bit 0xFFFE would read as the UTF-16 marker, so that length takes the next step.
        if (length < kUtf16Marker) {
            WriteUInt16(static_cast<uint16_t>(length));
        } else {
            WriteUInt16(kWordEscape);
            if (length < kDwordEscape) {
                WriteUInt32(static_cast<uint32_t>(length));
            } else {
                WriteUInt32(kDwordEscape);
                WriteUInt64(length);
            }
        }
    }
    WriteBytes(text.data(), text.size());
}

void CArchiveWriter::WriteStrings(std::span<const std::string_view> texts) {
    size_t total = 0;
    bool shortOnly = m_text != nullptr;
    for (std::string_view text : texts) {
        // One long text sends the whole batch through WriteString; the bytes are the same either
        // way, and total is then not used.
        shortOnly = shortOnly && text.size() < kByteEscape;
        total += 1 + text.size();
    }
    if (!shortOnly) {
        for (std::string_view text : texts)
            WriteString(text);
        return;
    }
    // Every text has a one-byte length: the room is made once and filled in place.
    const size_t start = m_text->size();
    // The texts must not point into this piece, because growing it may move its buffer.
    m_text->resize(start + total);
    char* out = m_text->data() + start;
    for (std::string_view text : texts) {
        *out++ = static_cast<char>(text.size());
        // An empty view may hold a null pointer, which memcpy does not accept even for zero bytes.
        if (!text.empty())
            std::memcpy(out, text.data(), text.size());
        out += text.size();
    }
}

void CArchiveWriter::WriteCount(size_t count) {
    // Counts have no escape value, so 0xFFFFFFFF itself is still written, unlike a 32-bit string
    // length.
    if (count > UINT32_MAX)
        throw CArchiveException(EArchiveError::kTooLarge,
                                FormatString("count %llu does not fit in 32 bits", ToULL(count)));
    WriteUInt32(static_cast<uint32_t>(count));
}

void CArchiveWriter::WriteBytes(const void* data, size_t size) {
    if (size == 0)
        return;
    const auto* bytes = static_cast<const uint8_t*>(data);
    if (m_text != nullptr)
        m_text->append(reinterpret_cast<const char*>(bytes), size);
    else
        m_bytes->insert(m_bytes->end(), bytes, bytes + size);
}

// The span is for filling until the next AddParts, which may move or clear the strings. Without a
// list, CommitParts must run before anything that belongs behind the parts is written, or that
// would land ahead of them.
std::span<std::string> CArchiveWriter::AddParts(size_t count) {
    if (m_pieces == nullptr) {
        m_parts.resize(count);
        for (std::string& part : m_parts)
            part.clear();
        return m_parts;
    }
    // The parts are the pieces after the current one, and the writes after them go to the
    // piece after the parts.
    const size_t first = static_cast<size_t>(m_text - m_pieces->data()) + 1;
    // With piece 0 current and a count of 3, the parts are pieces 1 to 3 and writing goes on in
    // piece 4, so five pieces are needed. The index is taken before this resize, which may move
    // the strings and leave m_text dangling until it is set again.
    if (m_pieces->size() < first + count + 1)
        m_pieces->resize(first + count + 1);
    m_text = &(*m_pieces)[first + count];
    return {m_pieces->data() + first, count};
}

// With a list m_parts stays empty and this does nothing, so a caller can use the same sequence for
// both targets. Cleared parts add nothing if it runs twice.
void CArchiveWriter::CommitParts() {
    for (std::string& part : m_parts) {
        WriteBytes(part.data(), part.size());
        part.clear();
    }
}

uint8_t CArchiveReader::ReadUInt8() {
    return static_cast<uint8_t>(ReadLittleEndian(1, "byte"));
}

uint16_t CArchiveReader::ReadUInt16() {
    return static_cast<uint16_t>(ReadLittleEndian(2, "16-bit value"));
}

uint32_t CArchiveReader::ReadUInt32() {
    return static_cast<uint32_t>(ReadLittleEndian(4, "32-bit value"));
}

uint64_t CArchiveReader::ReadUInt64() {
    return ReadLittleEndian(8, "64-bit value");
}

double CArchiveReader::ReadDouble() {
    return std::bit_cast<double>(ReadLittleEndian(8, "double"));
}

std::string CArchiveReader::ReadString() {
    return std::string(ReadStringView());
}

// The view points into the archive's own bytes and is valid only as long as they are.
std::string_view CArchiveReader::ReadStringView() {
    // Most strings are shorter than the one-byte length's escape: read without the general steps.
    const size_t left = Remaining();
    // The strict comparison leaves room for the length byte: with 5 bytes left, a length of 4 is
    // the largest that fits.
    if (left > 0 && m_data[m_position] != kByteEscape && m_data[m_position] < left) {
        const size_t length = m_data[m_position];
        const std::string_view text(reinterpret_cast<const char*>(m_data.data() + m_position + 1),
                                    length);
        m_position += 1 + length;
        return text;
    }
    // Escaped lengths and truncated strings come here. The length may be consumed before the text
    // proves too short, so the position is put back.
    const size_t start = m_position;
    try {
        const uint64_t length = ReadStringLength();
        Require(length, "string");
        const std::string_view text(reinterpret_cast<const char*>(m_data.data() + m_position),
                                    static_cast<size_t>(length));
        m_position += static_cast<size_t>(length);
        return text;
    } catch (const CArchiveException&) {
        m_position = start;
        throw;
    }
}

std::span<const uint8_t> CArchiveReader::ReadBytes(size_t size) {
    Require(size, "bytes");
    std::span<const uint8_t> bytes = m_data.subspan(m_position, size);
    m_position += size;
    return bytes;
}

// Checking the count against the bytes left lets a caller reserve room for it without a damaged
// count asking for far more than the data could hold.
size_t CArchiveReader::ReadCount(size_t minBytesPerItem, size_t maxCount) {
    const size_t start = m_position;
    const uint32_t count = ReadUInt32();
    try {
        CheckCountFits(count, minBytesPerItem, maxCount);
    } catch (const CArchiveException&) {
        m_position = start;
        throw;
    }
    return count;
}

void CArchiveReader::CheckCountFits(uint64_t count, size_t minBytesPerItem, size_t maxCount) const {
    if (count > maxCount)
        throw CArchiveException(EArchiveError::kTooLarge,
                                FormatString("count %llu at offset %llu is above the limit %llu",
                                             ToULL(count), ToULL(m_position), ToULL(maxCount)));
    // Zero would divide by zero, so it counts as one byte. With 10 bytes left and 4 per item, 2
    // items pass and 3 are refused.
    const uint64_t perItem = minBytesPerItem == 0 ? 1 : minBytesPerItem;
    // Divided rather than multiplied so that a huge count cannot overflow the check.
    if (count > Remaining() / perItem)
        throw CArchiveException(
            EArchiveError::kEndOfFile,
            FormatString("%llu items of at least %llu bytes do not fit in the %llu bytes left at "
                         "offset %llu",
                         ToULL(count), ToULL(perItem), ToULL(Remaining()), ToULL(m_position)));
}

void CArchiveReader::Require(uint64_t size, const char* what) const {
    if (size > Remaining())
        throw CArchiveException(EArchiveError::kEndOfFile,
                                FormatString("%s at offset %llu needs %llu bytes, %llu are left",
                                             what, ToULL(m_position), ToULL(size),
                                             ToULL(Remaining())));
}

uint64_t CArchiveReader::ReadLittleEndian(size_t size, const char* what) {
    Require(size, what);
    uint64_t value = 0;
    // The byte is widened before the shift, since shifting a plain int by up to 56 bits would be
    // undefined.
    for (size_t i = 0; i < size; ++i)
        value |= static_cast<uint64_t>(m_data[m_position + i]) << (8 * i);
    m_position += size;
    return value;
}

// A length wider than it needs to be is accepted: FF 05 00 reads as 5. The position is not
// restored here on failure; ReadStringView does that.
uint64_t CArchiveReader::ReadStringLength() {
    const uint8_t byteLength = ReadUInt8();
    if (byteLength != kByteEscape)
        return byteLength;
    const uint16_t wordLength = ReadUInt16();
    // The escape byte and the marker are already consumed, so three bytes back is where the string
    // began.
    if (wordLength == kUtf16Marker)
        throw CArchiveException(
            EArchiveError::kBadFormat,
            FormatString("UTF-16 string marker at offset %llu", ToULL(m_position - 3)));
    if (wordLength != kWordEscape)
        return wordLength;
    const uint32_t dwordLength = ReadUInt32();
    if (dwordLength != kDwordEscape)
        return dwordLength;
    return ReadUInt64();
}

} // namespace tollaven
