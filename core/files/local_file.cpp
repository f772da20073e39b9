#include "core/files/local_file.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "core/files/errno_result.h"
#include "platform/kernel/posix_io.h"

namespace tollaven {

namespace {

constexpr int32_t kKnownOpenFlags = 0x3 | kOpenAppend | kOpenCreate | kOpenTruncate |
                                    kOpenExclusive | kOpenText | kOpenBinary | kOpenRegularOnly;
constexpr int32_t kReadLineChunk = 128;
constexpr int64_t kReadAllChunk = 65536;
// The most one read of ReadAll asks for: a large file comes in reads of this size.
constexpr int64_t kReadAllFirstMost = int64_t{1} << 30;

// Text has no NUL bytes: each becomes '?'. Pages rarely hold one, so they are looked for with
// memchr rather than one compare a byte.
void ReplaceNulBytes(std::string& text) {
    char* const end = text.data() + text.size();
    for (char* at = text.data(); at != end; ++at) {
        at = static_cast<char*>(std::memchr(at, '\0', static_cast<size_t>(end - at)));
        if (at == nullptr)
            return;
        *at = '?';
    }
}

// The system's flags for ours, or -1 for a combination that has no meaning.
int TranslateOpenFlags(int32_t flags) {
    if ((flags & ~kKnownOpenFlags) != 0)
        return -1;
    int result = O_CLOEXEC;
    switch (flags & 0x3) {
    case kOpenReadOnly:
        result |= O_RDONLY;
        break;
    case kOpenWriteOnly:
        result |= O_WRONLY;
        break;
    case kOpenReadWrite:
        result |= O_RDWR;
        break;
    default:
        return -1;
    }
    if (flags & kOpenAppend)
        result |= O_APPEND;
    if (flags & kOpenCreate)
        result |= O_CREAT;
    if (flags & kOpenTruncate)
        result |= O_TRUNC;
    if (flags & kOpenExclusive)
        result |= O_EXCL;
    if ((flags & kOpenRegularOnly) && (flags & 0x3) != kOpenReadOnly)
        return -1;
    return result;
}

} // namespace

CLocalFile::~CLocalFile() {
    Close();
}

bool CLocalFile::Open(std::string_view path, int32_t flags, unsigned createMode) {
    return OpenWithShare(path, flags, kShareDenyNone, createMode);
}

bool CLocalFile::OpenWithShare(std::string_view path, int32_t flags, int32_t share,
                               unsigned createMode) {
    Close();
    m_path.assign(path);
    m_openFlags = flags;
    m_shareMode = share;
    if (m_path.size() >= PATH_MAX || m_path.find('\0') != std::string::npos) {
        NoteError(ENAMETOOLONG);
        return false;
    }
    const int systemFlags = TranslateOpenFlags(flags);
    if (systemFlags < 0) {
        NoteError(EINVAL);
        return false;
    }
    if (flags & kOpenRegularOnly) {
        m_handle = OpenRegularForReading(m_path);
    } else {
        do {
            m_handle = ::open(m_path.c_str(), systemFlags, static_cast<mode_t>(createMode));
        } while (m_handle < 0 && errno == EINTR);
    }
    if (m_handle < 0) {
        NoteError();
        return false;
    }
    constexpr int32_t kCreateNew = kOpenCreate | kOpenExclusive;
    m_created = (flags & kCreateNew) == kCreateNew;
    return true;
}

bool CLocalFile::Close() {
    if (m_handle < 0) {
        m_closeTime.reset();
        return true;
    }
    m_closedFacts = {};
    if (!m_path.empty() && (m_openFlags & kOpenReadWrite))
        FinishReadWriteFile();
    m_closeTime.reset();
    const int result = ::close(m_handle);
    m_handle = -1;
    m_created = false;
    if (result != 0 && errno != EINTR) {
        NoteError();
        return false;
    }
    return true;
}

// Done on the descriptor, before it closes, so that a file renamed or replaced meanwhile is
// never the one changed. A file that this open created is a plain file, so its time is set before
// the look at it: the look then also gives the time the file keeps, which a file system with
// coarse times may have rounded. Any other file is looked at first, so that a device or a pipe
// keeps its times.
void CLocalFile::FinishReadWriteFile() {
    const bool timeFirst = m_created && m_closeTime;
    if (timeFirst)
        ApplyCloseTime();
    struct stat info {};
    if (::fstat(m_handle, &info) != 0)
        return;
    m_closedFacts.length = static_cast<int64_t>(info.st_size);
    if (!S_ISREG(info.st_mode))
        return;
    if ((info.st_mode & S_IWUSR) == 0)
        ::fchmod(m_handle, (info.st_mode & 07777) | S_IWUSR);
    if (m_closeTime && !timeFirst) {
        ApplyCloseTime();
        return;
    }
    m_closedFacts.timeKnown = true;
    m_closedFacts.modified = info.st_mtim;
}

void CLocalFile::ApplyCloseTime() {
    int64_t seconds = 0;
    if (!m_closeTime->LocalToUtc().ToUnixSeconds(seconds))
        return;
    struct timespec times[2] = {};
    times[0].tv_nsec = UTIME_OMIT;
    times[1].tv_sec = static_cast<time_t>(seconds);
    ::futimens(m_handle, times);
}

int32_t CLocalFile::Read(void* buffer, int32_t count) {
    if (m_handle < 0)
        return NoteError(EBADF);
    if (count < 0)
        return NoteError(EINVAL);
    ssize_t result;
    do {
        result = ::read(m_handle, buffer, static_cast<size_t>(count));
    } while (result < 0 && errno == EINTR);
    if (result < 0)
        return NoteError();
    return static_cast<int32_t>(result);
}

int32_t CLocalFile::Write(const void* data, int32_t count) {
    if (m_handle < 0)
        return NoteError(EBADF);
    if (count < 0)
        return NoteError(EINVAL);
    const char* bytes = static_cast<const char*>(data);
    int32_t written = 0;
    while (written < count) {
        const ssize_t result =
            ::write(m_handle, bytes + written, static_cast<size_t>(count - written));
        if (result < 0) {
            if (errno == EINTR)
                continue;
            NoteError();
            return written > 0 ? written : -1;
        }
        if (result == 0) {
            NoteError(ENOSPC);
            return written > 0 ? written : -1;
        }
        written += static_cast<int32_t>(result);
    }
    return written;
}

int64_t CLocalFile::Seek(int64_t offset, int origin) {
    if (m_handle < 0)
        return NoteError(EBADF);
    int whence;
    switch (origin) {
    case 0:
        whence = SEEK_SET;
        break;
    case 1:
        whence = SEEK_CUR;
        break;
    case 2:
        whence = SEEK_END;
        break;
    default:
        return NoteError(EINVAL);
    }
    const off_t result = ::lseek(m_handle, static_cast<off_t>(offset), whence);
    if (result < 0)
        return NoteError();
    return static_cast<int64_t>(result);
}

int64_t CLocalFile::GetPosition() {
    return Seek(0, 1);
}

int64_t CLocalFile::GetLength() {
    if (m_handle < 0)
        return NoteError(EBADF);
    struct stat info {};
    if (::fstat(m_handle, &info) != 0)
        return NoteError();
    return static_cast<int64_t>(info.st_size);
}

bool CLocalFile::SetLength(int64_t length) {
    if (m_handle < 0) {
        NoteError(EBADF);
        return false;
    }
    if (length < 0) {
        NoteError(EINVAL);
        return false;
    }
    int result;
    do {
        result = ::ftruncate(m_handle, static_cast<off_t>(length));
    } while (result != 0 && errno == EINTR);
    if (result != 0) {
        NoteError();
        return false;
    }
    return true;
}

EResultCode CLocalFile::GetLastError() const {
    return ErrnoToResultCode(m_lastError);
}

bool CLocalFile::ReadAll(std::string& out, int64_t limit) {
    out.clear();
    if (m_handle < 0) {
        NoteError(EBADF);
        return false;
    }
    int64_t left = limit < 0 ? INT64_MAX : limit;
    // One look at the descriptor sizes the first read, which goes straight into `out`: asked for
    // one byte more than a plain file holds, it ends short, and a short read that reached the
    // length the file had is its end. Anything else (files under /proc count as plain but report
    // no length and give a page a read, pipes give what they have) is read until a read gives
    // nothing.
    struct stat info {};
    const bool sized = ::fstat(m_handle, &info) == 0 && S_ISREG(info.st_mode) && info.st_size > 0;
    const auto knownSize = sized ? static_cast<size_t>(info.st_size) : SIZE_MAX;
    int64_t ask = sized ? std::min<int64_t>(info.st_size + 1, kReadAllFirstMost) : kReadAllChunk;
    size_t used = 0;
    while (left > 0) {
        const auto count = static_cast<size_t>(std::min(left, ask));
        out.resize(used + count);
        const int32_t got = Read(out.data() + used, static_cast<int32_t>(count));
        if (got < 0) {
            out.clear();
            return false;
        }
        used += static_cast<size_t>(got);
        left -= got;
        if (got == 0 || (static_cast<size_t>(got) < count && used >= knownSize))
            break;
        // A file that grew, or one of unknown length: each read as large as all before it.
        ask = std::clamp<int64_t>(static_cast<int64_t>(used), kReadAllChunk, kReadAllFirstMost);
    }
    out.resize(used);
    ReplaceNulBytes(out);
    return true;
}

bool CLocalFile::ReadLine(std::string& out) {
    out.clear();
    if (m_handle < 0) {
        NoteError(EBADF);
        return false;
    }
    for (;;) {
        const int64_t position = GetPosition();
        char chunk[kReadLineChunk];
        const int32_t count = Read(chunk, kReadLineChunk);
        if (count <= 0)
            return !out.empty();
        for (int32_t i = 0; i < count; ++i) {
            const unsigned char byte = static_cast<unsigned char>(chunk[i]);
            if (byte == 0)
                chunk[i] = 1;
            else if (byte == 0xFF)
                chunk[i] = 2;
            else if (byte == '\n') {
                out.append(chunk, static_cast<size_t>(i + 1));
                if (position >= 0)
                    Seek(position + i + 1, 0);
                return true;
            }
        }
        out.append(chunk, static_cast<size_t>(count));
    }
}

int CLocalFile::NoteError() {
    return NoteError(errno);
}

int CLocalFile::NoteError(int error) {
    m_lastError = error;
    return -1;
}

} // namespace tollaven
