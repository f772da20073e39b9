/*
 * Writes records, each followed by the fixed suffix, to a local file and reads them back as lines.
 * ReadLine fetches blocks, then moves the file position back to the end of the line it returns, so
 * each call starts where the last one stopped.
 */
#include "links/history/history_file_stream.h"

namespace tollaven {
namespace {

constexpr int32_t kLineChunk = 100;

} // namespace

bool CHistoryFileStream::Open(std::string_view path, int32_t flags, unsigned createMode) {
    return m_file.Open(path, flags, createMode);
}

int32_t CHistoryFileStream::Read(void*, int32_t) {
    return 0;
}

int32_t CHistoryFileStream::Write(const void* buffer, int32_t length) {
    if (length < 0 || (buffer == nullptr && length > 0))
        return -1;
    if (m_file.Write(buffer, length) != length)
        return -1;
    // The suffix goes out as a second write, so a failure here leaves the caller's bytes in the
    // file without it.
    if (!m_suffix.empty()) {
        const auto suffixLength = static_cast<int32_t>(m_suffix.size());
        if (m_file.Write(m_suffix.data(), suffixLength) != suffixLength)
            return -1;
    }
    return length;
}

int64_t CHistoryFileStream::Seek(int64_t, int) {
    return -1;
}

bool CHistoryFileStream::ReadLine(std::string& line) {
    line.clear();
    const int64_t start = m_file.GetPosition();
    if (start < 0)
        return false;
    char chunk[kLineChunk];
    int64_t consumed = 0;
    bool any = false;
    for (;;) {
        const int32_t count = m_file.Read(chunk, kLineChunk);
        if (count <= 0)
            break;
        any = true;
        for (int32_t i = 0; i < count; ++i) {
            ++consumed;
            if (chunk[i] == '\n') {
                // Tests the collected line, not the chunk, so a carriage return that ended the
                // previous chunk is dropped too.
                if (!line.empty() && line.back() == '\r')
                    line.pop_back();
                m_file.SeekTo(start + consumed);
                return true;
            }
            line += chunk[i] == '\0' ? '#' : chunk[i];
        }
    }
    // A last line without a line feed still counts.
    return any;
}

} // namespace tollaven
