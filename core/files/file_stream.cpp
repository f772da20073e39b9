#include "core/files/file_stream.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>
#include <new>

#include "core/files/find_file.h"

namespace tollaven {

namespace {

// Unwritten or unread bytes move to the front once this many bytes before them are used up.
constexpr int32_t kCompactThreshold = 65536;

} // namespace

CFileStream::~CFileStream() {
    Close();
}

bool CFileStream::Open(std::string_view path, int32_t mode, int64_t offset, unsigned createMode) {
    Close();
    if (path.empty())
        return false;
    bool opened = false;
    if (mode == kFileStreamRead) {
        opened = m_file.OpenWithShare(path, kOpenBinary | kOpenReadOnly | kOpenRegularOnly,
                                      kShareDenyNone) &&
                 OpenForReading(offset);
    } else if (mode == kFileStreamWrite) {
        opened = OpenForWriting(path, offset, createMode);
    } else {
        m_file.NoteError(EINVAL);
    }
    return FinishOpen(opened, mode);
}

bool CFileStream::OpenNew(std::string_view path) {
    Close();
    if (path.empty())
        return false;
    constexpr int32_t kNewFileFlags =
        kOpenBinary | kOpenCreate | kOpenExclusive | kOpenAppend | kOpenReadWrite;
    if (!m_file.OpenWithShare(path, kNewFileFlags, kShareDenyWrite))
        return FinishOpen(false, kFileStreamWrite);
    m_openedLength = 0;
    return FinishOpen(true, kFileStreamWrite);
}

bool CFileStream::OpenToAppend(std::string_view path, bool& created) {
    created = OpenNew(path);
    if (created)
        return true;
    // Whatever is there (a file, a folder, a link) is met the way Open meets it.
    if (path.empty() || m_file.m_lastError != EEXIST)
        return false;
    return Open(path, kFileStreamWrite, -1);
}

bool CFileStream::FinishOpen(bool opened, int32_t mode) {
    if (!opened) {
        const int error = m_file.m_lastError;
        m_file.Close();
        m_file.NoteError(error);
        m_openedLength = -1;
        return false;
    }
    m_mode = mode;
    return true;
}

bool CFileStream::OpenForReading(int64_t offset) {
    if (offset == -1)
        offset = 0;
    if (offset < 0) {
        m_file.NoteError(EINVAL);
        return false;
    }
    // Linux seeks past the end without complaint; the stream must not start beyond its data.
    const int64_t length = m_file.GetLength();
    if (length < 0)
        return false;
    if (offset > length) {
        m_file.NoteError(EINVAL);
        return false;
    }
    return m_file.SeekTo(offset) == offset;
}

bool CFileStream::OpenForWriting(std::string_view path, int64_t offset, unsigned createMode) {
    if (offset < -1) {
        m_file.NoteError(EINVAL);
        return false;
    }
    // The read-only mark is cleared only when it is what refuses the open: most files written
    // here are new, and looking first would cost each of them a path lookup. A file that opens
    // despite the mark (as root) has it cleared when it closes.
    constexpr int32_t kWriteFlags = kOpenBinary | kOpenCreate | kOpenAppend | kOpenReadWrite;
    bool opened = m_file.OpenWithShare(path, kWriteFlags, kShareDenyWrite, createMode);
    if (!opened && errno == EACCES && SetFileReadOnly(path, false))
        opened = m_file.OpenWithShare(path, kWriteFlags, kShareDenyWrite, createMode);
    if (!opened)
        return false;
    // The length is set on the open descriptor rather than by path, so that a file created
    // here gets `createMode` from the start.
    if (offset != -1 && !m_file.SetLength(offset))
        return false;
    // Appending starts at the end whatever the position says; seeking makes the position
    // report it.
    const int64_t position = offset == -1 ? m_file.SeekToEnd() : m_file.SeekTo(offset);
    m_openedLength = position;
    return position >= 0 && (offset == -1 || position == offset);
}

bool CFileStream::Close() {
    bool ok = true;
    if (m_mode == kFileStreamWrite)
        ok = Flush() >= 0;
    else if (m_mode == kFileStreamRead)
        DiscardReadAhead();
    if (m_keepsBuffer && m_capacity <= kKeptBufferLimit)
        m_start = m_end = 0;
    else
        FreeBuffer();
    if (!m_file.Close())
        ok = false;
    m_mode = kFileStreamClosed;
    m_openedLength = -1;
    return ok;
}

int32_t CFileStream::Write(const void* buffer, int32_t length) {
    if (m_mode != kFileStreamWrite)
        return m_file.NoteError(EBADF);
    m_openedLength = -1;
    if (!m_buffered)
        return m_file.Write(buffer, length);
    if (length < 0)
        return m_file.NoteError(EINVAL);
    if (length == 0)
        return 0;
    if (m_start == m_end) {
        m_start = m_end = 0;
        // A piece that would be flushed at once goes to the file without the copy; the result
        // and what stays buffered after a failure are the same as through the buffer.
        if (length >= m_flushLimit)
            return WriteDirectly(static_cast<const char*>(buffer), length);
    } else if (m_start > kCompactThreshold) {
        MoveToFront();
    }
    if (!Reserve(length))
        return -1;
    std::memcpy(m_buffer.get() + m_end, buffer, static_cast<size_t>(length));
    m_end += length;
    if (m_end - m_start < m_flushLimit)
        return length;
    return Flush() < 0 ? -1 : length;
}

int32_t CFileStream::Flush() {
    if (m_mode != kFileStreamWrite)
        return m_file.NoteError(EBADF);
    if (m_start == m_end)
        return 0;
    const int32_t count = m_end - m_start;
    int32_t kept = 0;
    if (Append(m_buffer.get() + m_start, count, kept)) {
        m_start = m_end = 0;
        return count;
    }
    m_start += kept;
    return -1;
}

int32_t CFileStream::WriteDirectly(const char* data, int32_t length) {
    int32_t kept = 0;
    if (Append(data, length, kept))
        return length;
    const int error = m_file.m_lastError;
    if (Reserve(length - kept)) {
        std::memcpy(m_buffer.get() + m_end, data + kept, static_cast<size_t>(length - kept));
        m_end += length - kept;
    }
    m_file.NoteError(error);
    return -1;
}

bool CFileStream::Append(const char* data, int32_t count, int32_t& kept) {
    kept = 0;
    const int32_t written = m_file.Write(data, count);
    if (written == count)
        return true;
    // The file appends, so bytes of a short write left in it would be written a second time
    // by the retry. Cut them off; where the file cannot be cut, they count as written. Writes
    // go to the end, so the end before this one is found afterwards, at no cost to the writes
    // that succeed.
    const int error = m_file.m_lastError;
    const int64_t length = m_file.GetLength();
    const int64_t before = length < 0 ? -1 : length - std::max(written, 0);
    if (written > 0 && !(before >= 0 && m_file.SetLength(before)))
        kept = written;
    if (before >= 0)
        m_file.SeekTo(before + kept);
    m_file.NoteError(error);
    return false;
}

int32_t CFileStream::Read(void* buffer, int32_t length) {
    if (m_mode != kFileStreamRead)
        return m_file.NoteError(EBADF);
    if (!m_buffered)
        return m_file.Read(buffer, length);
    if (length < 0)
        return m_file.NoteError(EINVAL);
    char* target = static_cast<char*>(buffer);
    if (m_end - m_start >= length)
        return CopyOut(target, length);
    const int32_t copied = CopyOut(target, m_end - m_start);
    const int32_t wanted = length - copied;
    const int32_t amount = std::max(wanted, m_flushLimit);
    if (!Reserve(amount))
        return -1;
    const int32_t got = m_file.Read(m_buffer.get() + m_end, amount);
    if (got < 0)
        return -1;
    m_end += got;
    return copied + CopyOut(target + copied, std::min(wanted, got));
}

int64_t CFileStream::Seek(int64_t offset, int origin) {
    if (m_mode == kFileStreamWrite)
        return m_file.NoteError(EINVAL);
    if (m_mode == kFileStreamRead)
        DiscardReadAhead();
    return m_file.Seek(offset, origin);
}

void CFileStream::DiscardReadAhead() {
    if (m_mode != kFileStreamRead)
        return;
    if (m_end > m_start)
        m_file.Seek(-static_cast<int64_t>(m_end - m_start), 1);
    m_start = m_end = 0;
}

int64_t CFileStream::GetLength() {
    if (m_mode == kFileStreamWrite && m_openedLength >= 0)
        return m_openedLength;
    if (m_mode == kFileStreamWrite)
        Flush();
    else if (m_mode == kFileStreamRead)
        DiscardReadAhead();
    return m_file.GetLength();
}

bool CFileStream::SetBuffered(bool buffered) {
    if (m_mode == kFileStreamWrite && Flush() < 0)
        return false;
    DiscardReadAhead();
    m_buffered = buffered;
    return true;
}

bool CFileStream::Reserve(int32_t count) {
    while (int64_t{m_end} + count >= m_capacity) {
        if (m_start > m_capacity / 2) {
            MoveToFront();
            continue;
        }
        const int64_t capacity = int64_t{m_capacity} + m_growthStep + count;
        if (capacity > std::numeric_limits<int32_t>::max()) {
            m_file.NoteError(ENOMEM);
            return false;
        }
        std::unique_ptr<char[]> grown(new (std::nothrow) char[static_cast<size_t>(capacity)]);
        if (!grown) {
            m_file.NoteError(ENOMEM);
            return false;
        }
        if (m_end > m_start)
            std::memcpy(grown.get(), m_buffer.get() + m_start,
                        static_cast<size_t>(m_end - m_start));
        m_end -= m_start;
        m_start = 0;
        m_buffer = std::move(grown);
        m_capacity = static_cast<int32_t>(capacity);
    }
    return true;
}

void CFileStream::MoveToFront() {
    if (m_start == 0)
        return;
    std::memmove(m_buffer.get(), m_buffer.get() + m_start, static_cast<size_t>(m_end - m_start));
    m_end -= m_start;
    m_start = 0;
}

void CFileStream::Compact() {
    if (m_start == m_end)
        m_start = m_end = 0;
    else if (m_start > kCompactThreshold)
        MoveToFront();
}

int32_t CFileStream::CopyOut(char* target, int32_t count) {
    if (count > 0) {
        std::memcpy(target, m_buffer.get() + m_start, static_cast<size_t>(count));
        m_start += count;
    }
    Compact();
    return count;
}

void CFileStream::FreeBuffer() {
    m_buffer.reset();
    m_capacity = m_start = m_end = 0;
}

} // namespace tollaven
