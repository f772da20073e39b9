/*
 * Decodes HTTP bodies piece by piece and stores bytes in memory buffers. Consume hands each block
 * to the plain or the chunked path; both send body bytes through Write, which alone advances
 * m_received. The chunked path loops over Step, from size line to data to the line end behind it
 * and back, until a size of 0 leads to the trailer. The line states share m_line, which keeps a
 * partial line between calls and must be empty before another line is collected. When the peer
 * closes, OnStreamEnd judges completeness from the state reached.
 */
#include "net/http/http_body.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "core/base/result_code.h"
#include "core/files/byte_buffer.h"
#include "net/session/transfer_progress.h"
#include "platform/kernel/ascii.h"

namespace tollaven {
namespace {

// Sixteen hexadecimal digits fill 64 bits exactly, so the unsigned sum in ParseChunkSize cannot
// wrap before its range check.
constexpr int kMaxChunkSizeDigits = 16;
constexpr int64_t kInt64Max = std::numeric_limits<int64_t>::max();

// Only sets the flag and never clears it, so the calls before and after an 'x' add up.
size_t SkipZeros(std::string_view line, size_t at, bool& sawDigit) {
    while (at < line.size() && line[at] == '0') {
        sawDigit = true;
        ++at;
    }
    return at;
}

// What may follow the digits: blanks, then the end or a ';' with extensions.
bool IsChunkLineRest(std::string_view rest) {
    size_t at = rest.find_first_not_of(" \t");
    return at == std::string_view::npos || rest[at] == ';';
}

} // namespace

int64_t ParseChunkSize(std::string_view line) {
    bool sawDigit = false;
    size_t at = SkipZeros(line, 0, sawDigit);
    if (at < line.size() && (line[at] == 'x' || line[at] == 'X'))
        at = SkipZeros(line, at + 1, sawDigit);
    // For "0x1A;a=b" the zero and the 'x' are already skipped: 1, then 1 * 16 + 10 = 26, and
    // ";a=b" is left for the check of the rest.
    uint64_t value = 0;
    int digits = 0;
    for (; at < line.size() && HexDigitValue(line[at]) >= 0; ++at) {
        if (++digits > kMaxChunkSizeDigits)
            return -1;
        value = value * 16 + static_cast<uint64_t>(HexDigitValue(line[at]));
    }
    // Skipped zeros are not counted in digits, so sawDigit is what lets "000" pass as 0 while "x"
    // alone fails. "8000000000000000" has 16 digits but is one above the signed maximum, so it
    // fails too.
    if ((!sawDigit && digits == 0) || !IsChunkLineRest(line.substr(at)) ||
        value > static_cast<uint64_t>(kInt64Max))
        return -1;
    return static_cast<int64_t>(value);
}

CHttpBodyReader::CHttpBodyReader(int64_t length, bool chunked, bool atMost)
    : m_length(length < 0 ? -1 : length), m_chunked(chunked), m_atMost(atMost) {}

int32_t CHttpBodyReader::Consume(const uint8_t* data, int32_t size, IByteStream& output,
                                 ITransferProgress* progress, int32_t& used) {
    used = 0;
    if (m_finished)
        return kResultOk;
    int32_t result = m_chunked ? ConsumeChunked(data, size, output, progress, used)
                               : ConsumePlain(data, size, output, progress, used);
    if (result != kBodyNeedsMore)
        m_finished = true;
    return result;
}

int32_t CHttpBodyReader::OnStreamEnd() const {
    // A plain body of unknown length has no other end than the close, since ConsumePlain never
    // reports it complete.
    if (!m_chunked && (m_length < 0 || m_received == m_length))
        return kResultOk;
    if (m_chunked && (m_state == EState::kDone || IsLengthReached()))
        return kResultOk;
    return kResultControlConnectionClosed;
}

int32_t CHttpBodyReader::Write(const uint8_t* data, int64_t count, IByteStream& output,
                               ITransferProgress* progress) {
    if (count <= 0)
        return kResultOk;
    // Both callers cap count by the int32_t size of their block, so the cast loses nothing.
    const auto length = static_cast<int32_t>(count);
    // A short count, a -1 and the 0 of a memory stream without a buffer all fail here, before
    // m_received moves.
    if (output.Write(data, length) != length)
        return kResultNoDiskSpace;
    m_received += count;
    if (progress != nullptr)
        progress->Advance(count);
    return kResultOk;
}

int32_t CHttpBodyReader::ConsumePlain(const uint8_t* data, int32_t size, IByteStream& output,
                                      ITransferProgress* progress, int32_t& used) {
    int64_t count = size;
    // With 100 bytes wanted, 90 received and 25 given, 10 are taken and the other 15 stay with the
    // caller.
    if (m_length >= 0)
        count = std::min(count, m_length - m_received);
    int32_t result = Write(data, count, output, progress);
    if (result != kResultOk)
        return result;
    used = static_cast<int32_t>(count);
    return IsLengthReached() ? kResultOk : kBodyNeedsMore;
}

int32_t CHttpBodyReader::ConsumeChunked(const uint8_t* data, int32_t size, IByteStream& output,
                                        ITransferProgress* progress, int32_t& used) {
    // The blank line that ends the trailer may use up the last byte given. The second condition
    // then grants one more Step, which reports the end instead of asking for bytes that may never
    // come.
    while (used < size || m_state == EState::kDone) {
        int32_t result = Step(data, size, output, progress, used);
        if (result != kBodyNeedsMore)
            return result;
    }
    return kBodyNeedsMore;
}

int32_t CHttpBodyReader::Step(const uint8_t* data, int32_t size, IByteStream& output,
                              ITransferProgress* progress, int32_t& used) {
    switch (m_state) {
    case EState::kSizeLine: {
        int32_t line = CollectLine(data, size, used, kMaxChunkLineBytes);
        return line == 1 ? ReadSizeLine() : line == 0 ? kBodyNeedsMore : line;
    }
    case EState::kData: {
        // With 10 bytes at hand and 26 left in the chunk, 10 are written and 16 remain for later
        // calls.
        int64_t count = std::min<int64_t>(size - used, m_chunkLeft);
        if (m_length >= 0)
            count = std::min(count, m_length - m_received);
        int32_t result = Write(data + used, count, output, progress);
        if (result != kResultOk)
            return result;
        used += static_cast<int32_t>(count);
        m_chunkLeft -= count;
        // Reaching the wanted length ends the body even inside a chunk. The rest of the chunk
        // stays unread and the state is not kDone, so IsChunkedBodyDone remains false.
        if (IsLengthReached())
            return kResultOk;
        if (m_chunkLeft == 0)
            m_state = EState::kDataEnd;
        return kBodyNeedsMore;
    }
    case EState::kDataEnd: {
        // The data's own CR LF: nothing else may stand between two chunks.
        int32_t line = CollectLine(data, size, used, 0);
        if (line != 1)
            return line == 0 ? kBodyNeedsMore : line;
        const bool empty = m_line.empty();
        m_line.clear();
        if (!empty)
            return kResultProtocolError;
        m_state = EState::kSizeLine;
        return kBodyNeedsMore;
    }
    case EState::kTrailer: {
        int32_t line = CollectLine(data, size, used, kMaxChunkLineBytes);
        if (line != 1)
            return line == 0 ? kBodyNeedsMore : line;
        // The 2 restores the CR LF that CollectLine cut off. The sum runs over all trailer lines,
        // because the limit per line would not stop an endless row of short ones.
        m_trailerBytes += static_cast<int32_t>(m_line.size()) + 2;
        if (m_trailerBytes > kMaxTrailerBytes)
            return kResultProtocolError;
        if (m_line.empty())
            m_state = EState::kDone;
        m_line.clear();
        return kBodyNeedsMore;
    }
    case EState::kDone:
        break;
    }
    // If 100 bytes were wanted and the last chunk came after 80, this is a failure unless the
    // length is just a limit.
    const bool endedShort = !m_atMost && m_length >= 0 && m_received < m_length;
    return endedShort ? kResultControlConnectionClosed : kResultOk;
}

int32_t CHttpBodyReader::CollectLine(const uint8_t* data, int32_t size, int32_t& used,
                                     int32_t limit) {
    const auto* begin = reinterpret_cast<const char*>(data) + used;
    const auto* end = reinterpret_cast<const char*>(data) + size;
    const char* lineFeed = std::find(begin, end, '\n');
    const bool complete = lineFeed != end;
    const char* stop = complete ? lineFeed + 1 : end;
    // Checked before appending, so m_line never grows past the limit plus its CR LF, even when the
    // line feed never comes.
    if (m_line.size() + static_cast<size_t>(stop - begin) > static_cast<size_t>(limit) + 2)
        return kResultProtocolError;
    // The line end is appended as well: a CR from an earlier call is then still found in m_line
    // when the line feed arrives alone.
    m_line.append(begin, stop);
    used += static_cast<int32_t>(stop - begin);
    if (!complete)
        return 0;
    // A bare line feed is no line end of this coding.
    if (m_line.size() < 2 || m_line[m_line.size() - 2] != '\r')
        return kResultProtocolError;
    m_line.resize(m_line.size() - 2);
    return 1;
}

int32_t CHttpBodyReader::ReadSizeLine() {
    const int64_t size = m_line.empty() ? -1 : ParseChunkSize(m_line);
    m_line.clear();
    // Keeps m_received from overflowing while the chunk is written; subtracting keeps the test
    // itself from overflowing.
    if (size < 0 || size > kInt64Max - m_received)
        return kResultProtocolError;
    m_chunkLeft = size;
    // A size of 0 skips kData, so that state starts with at least one byte to take.
    m_state = size == 0 ? EState::kTrailer : EState::kData;
    return kBodyNeedsMore;
}

int32_t CMemoryStream::Read(void* buffer, int32_t length) {
    if (m_buffer == nullptr || length <= 0)
        return 0;
    // Clamping first keeps count from going negative when the position lies outside the bytes
    // held.
    const int32_t position = std::clamp(m_buffer->GetReadPosition(), 0, m_buffer->GetLength());
    const int32_t count = std::min(length, m_buffer->GetLength() - position);
    if (count > 0)
        std::memcpy(buffer, m_buffer->GetData() + position, static_cast<size_t>(count));
    m_buffer->SetReadPosition(position + count);
    return count;
}

int32_t CMemoryStream::Write(const void* buffer, int32_t length) {
    if (m_buffer == nullptr || length <= 0)
        return 0;
    if (!AppendBytes(*m_buffer, buffer, length))
        return -1;
    // The position moves by the count, not to the end: from 40, a write of 10 bytes leads to 50.
    m_buffer->SetReadPosition(m_buffer->GetReadPosition() + length);
    return length;
}

int64_t CMemoryStream::Seek(int64_t offset, int origin) {
    if (m_buffer == nullptr)
        return 0;
    // Any origin other than start or end counts from the read position. In a buffer of 100 bytes,
    // -30 from the end gives 70, and +50 from the end is clamped to 100.
    const int64_t base = origin == kSeekFromStart ? 0
                         : origin == kSeekFromEnd ? m_buffer->GetLength()
                                                  : m_buffer->GetReadPosition();
    // Offsets near the 64-bit limits must not wrap on the way to the clamp.
    const int64_t target =
        offset > 0 ? (offset > kInt64Max - base ? kInt64Max : base + offset) : base + offset;
    const int64_t position = std::clamp<int64_t>(target, 0, m_buffer->GetLength());
    m_buffer->SetReadPosition(static_cast<int32_t>(position));
    return position;
}

bool AppendBytes(CByteBuffer& buffer, const void* data, int32_t count) {
    if (count <= 0)
        return true;
    if (!buffer.Reserve(count))
        return false;
    // The copy relies on Reserve having made room for count bytes behind the present length.
    // GetData is called after it, since growing may move the storage.
    std::memcpy(buffer.GetData() + buffer.GetLength(), data, static_cast<size_t>(count));
    buffer.SetLength(buffer.GetLength() + count);
    return true;
}

void RemoveFrontBytes(CByteBuffer& buffer, int32_t count) {
    const int32_t length = buffer.GetLength();
    count = std::clamp(count, 0, length);
    // The ranges may overlap, hence memmove. Removing 4 of 10 bytes moves 6 to the front; removing
    // 15 moves none and leaves the length 0.
    if (count < length && count > 0)
        std::memmove(buffer.GetData(), buffer.GetData() + count,
                     static_cast<size_t>(length - count));
    buffer.SetLength(length - count);
    buffer.SetReadPosition(0);
}

} // namespace tollaven
