#include "net/encoding/gzip_reader.h"

#include "core/codec/crc32.h"

namespace tollaven {
namespace {

constexpr uint8_t kFlagHeaderCrc = 0x02;
constexpr uint8_t kFlagExtra = 0x04;
constexpr uint8_t kFlagName = 0x08;
constexpr uint8_t kFlagComment = 0x10;
constexpr uint8_t kFlagsReserved = 0xE0;
constexpr int kMethodDeflate = 8;

// What ParseGzipHeader found. The reader needs finer answers than ReadGzipHeader gives: after
// a member, the end of the input and bytes without the gzip magic are a clean end, while a
// header that is cut short or that carries the magic but is not valid is a damaged member.
enum class EHeaderParse { kRead, kNothing, kTruncated, kNoMagic, kInvalid };

// Parses a member header from any source of bytes; `getByte` gives 0..255 or -1 at the end.
template <typename GetByte>
EHeaderParse ParseGzipHeader(GetByte&& getByte, std::string& name, uint32_t& modificationTime) {
    name.clear();
    modificationTime = 0;
    int first = getByte();
    if (first < 0)
        return EHeaderParse::kNothing;
    int second = getByte();
    if (second < 0)
        return first == 0x1F ? EHeaderParse::kTruncated : EHeaderParse::kNoMagic;
    if (first != 0x1F || second != 0x8B)
        return EHeaderParse::kNoMagic;
    int fixed[8];
    for (int& byte : fixed) {
        byte = getByte();
        if (byte < 0)
            return EHeaderParse::kTruncated;
    }
    int method = fixed[0];
    int flags = fixed[1];
    if (method != kMethodDeflate || (flags & kFlagsReserved) != 0)
        return EHeaderParse::kInvalid;
    modificationTime = static_cast<uint32_t>(fixed[2]) | static_cast<uint32_t>(fixed[3]) << 8 |
                       static_cast<uint32_t>(fixed[4]) << 16 |
                       static_cast<uint32_t>(fixed[5]) << 24;
    if (flags & kFlagExtra) {
        int low = getByte();
        int high = getByte();
        if (low < 0 || high < 0)
            return EHeaderParse::kTruncated;
        for (int length = low | high << 8; length > 0; --length) {
            if (getByte() < 0)
                return EHeaderParse::kTruncated;
        }
    }
    if (flags & kFlagName) {
        for (int byte = getByte(); byte != 0; byte = getByte()) {
            if (byte < 0)
                return EHeaderParse::kTruncated;
            if (name.size() < kMaxGzipMemberName)
                name.push_back(static_cast<char>(byte));
        }
    }
    if (flags & kFlagComment) {
        for (int byte = getByte(); byte != 0; byte = getByte()) {
            if (byte < 0)
                return EHeaderParse::kTruncated;
        }
    }
    if (flags & kFlagHeaderCrc) {
        if (getByte() < 0 || getByte() < 0)
            return EHeaderParse::kTruncated;
    }
    return EHeaderParse::kRead;
}

CDateTime MemberTime(uint32_t modificationTime) {
    if (modificationTime == 0)
        return CDateTime(0.0, EDateTimeStatus::kNull);
    return CDateTime::FromUnixSeconds(modificationTime).UtcToLocal();
}

} // namespace

int ReadGzipHeader(IByteStream& source, std::string& name, uint32_t& modificationTime) {
    auto getByte = [&source]() -> int {
        uint8_t byte = 0;
        return source.Read(&byte, 1) == 1 ? byte : -1;
    };
    switch (ParseGzipHeader(getByte, name, modificationTime)) {
    case EHeaderParse::kRead:
        return kGzipHeaderRead;
    case EHeaderParse::kNothing:
    case EHeaderParse::kTruncated:
        return kGzipHeaderTruncated;
    case EHeaderParse::kNoMagic:
    case EHeaderParse::kInvalid:
        break;
    }
    return kGzipHeaderInvalid;
}

CGzipReader::CGzipReader(IByteStream& source) : m_source(source), m_input(kInflateBlockSize) {
    if (!m_inflater.IsReady())
        Stop(kErrorData);
}

CGzipReader::~CGzipReader() {
    End();
}

void CGzipReader::End() {
    m_endOfInput = true;
    m_input.clear();
    m_input.shrink_to_fit();
    m_next = nullptr;
    m_available = 0;
}

void CGzipReader::Stop(int error) {
    m_endOfInput = true;
    m_lastError = error;
}

bool CGzipReader::RefillInput() {
    if (m_input.empty())
        return false;
    int32_t count = m_source.Read(m_input.data(), static_cast<int32_t>(m_input.size()));
    if (count <= 0) {
        if (count < 0)
            m_lastError = kErrorRead;
        return false;
    }
    m_next = m_input.data();
    m_available = static_cast<size_t>(count);
    return true;
}

int CGzipReader::GetByte() {
    if (m_available == 0 && !RefillInput())
        return -1;
    --m_available;
    return *m_next++;
}

int64_t CGzipReader::ReadLong() {
    int64_t value = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        int byte = GetByte();
        if (byte < 0)
            return -1;
        value |= static_cast<int64_t>(byte) << shift;
    }
    return value;
}

void CGzipReader::FinishMember() {
    int64_t storedCrc = ReadLong();
    int64_t storedSize = storedCrc < 0 ? -1 : ReadLong();
    if (m_lastError == kErrorRead)
        return Stop(kErrorRead);
    if (storedSize < 0 || static_cast<uint32_t>(storedCrc) != ~m_memberCrc ||
        static_cast<uint32_t>(storedSize) != static_cast<uint32_t>(m_memberSize))
        return Stop(kErrorData);

    std::string name;
    uint32_t time = 0;
    EHeaderParse header = ParseGzipHeader([this] { return GetByte(); }, name, time);
    if (m_lastError == kErrorRead)
        return Stop(kErrorRead);
    if (header == EHeaderParse::kNothing || header == EHeaderParse::kNoMagic) {
        // The data ends with a complete, checked member, and what follows (zero padding,
        // junk) does not even begin like another member: it is ignored rather than failing a
        // decode whose content arrived whole.
        return Stop(kErrorNone);
    }
    if (header != EHeaderParse::kRead) {
        // A further member that was cut short or is damaged: its content is missing, so the
        // decode must not pass for complete.
        return Stop(kErrorData);
    }
    m_inflater.Reset();
    m_memberCrc = 0xFFFFFFFFu;
    m_memberSize = 0;
}

int32_t CGzipReader::Read(void* buffer, int32_t length) {
    if (m_endOfInput)
        return m_lastError;
    if (buffer == nullptr || length <= 0)
        return 0;
    auto* start = static_cast<uint8_t*>(buffer);
    uint8_t* out = start;
    size_t room = static_cast<size_t>(length);
    while (room > 0 && !m_endOfInput) {
        if (m_available == 0 && !RefillInput()) {
            // The input ended (or failed) inside a member's deflate data.
            Stop(m_lastError == kErrorRead ? kErrorRead : kErrorData);
            break;
        }
        uint8_t* chunk = out;
        EInflateStatus status = m_inflater.Inflate(m_next, m_available, out, room);
        size_t produced = static_cast<size_t>(out - chunk);
        m_memberCrc = UpdateCrc32(chunk, static_cast<int64_t>(produced), m_memberCrc);
        m_memberSize += produced;
        if (status == EInflateStatus::kError)
            Stop(kErrorData);
        else if (status == EInflateStatus::kStreamEnd)
            FinishMember();
    }
    // Bytes decoded before an error are handed out first; the next call reports the error.
    auto count = static_cast<int32_t>(out - start);
    return count > 0 ? count : m_lastError;
}

int GunzipStream(IByteStream& source, IByteStream& destination, int64_t maxOutput) {
    CGzipReader reader(source);
    std::vector<uint8_t> block(kInflateBlockSize);
    int64_t written = 0;
    for (;;) {
        int32_t count = reader.Read(block.data(), kInflateBlockSize);
        if (count < 0)
            return 0;
        if (count == 0)
            return 1;
        written += count;
        if (maxOutput >= 0 && written > maxOutput)
            return 0;
        if (destination.Write(block.data(), count) != count)
            return 0;
    }
}

int GunzipToStream(IByteStream& source, IGzipSink& destination, int64_t maxOutput) {
    // Decoding starts at the source's current position: a freshly opened file is at its start,
    // and a caller that has already read a prefix keeps its place.
    std::string name;
    uint32_t time = 0;
    if (ReadGzipHeader(source, name, time) != kGzipHeaderRead)
        return 0;
    if (!destination.BeginMember(name, MemberTime(time), -1))
        return 0;
    return GunzipStream(source, destination, maxOutput);
}

} // namespace tollaven
