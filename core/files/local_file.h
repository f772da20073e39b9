#pragma once
// A thin local file with 64-bit offsets over a POSIX file descriptor.
//
// Callers pass the program's own open-flag and share-mode numbers (below), which every layer
// uses alike and which differ from the system's O_* values; they are translated when the file
// is opened, and an unknown bit is refused rather than misread. Share modes have no
// counterpart on Linux and are only kept: two of our own processes never write one file at
// once, and advisory locks would not stop anybody else.

#include <cstdint>
#include <ctime>
#include <optional>
#include <string>
#include <string_view>

#include "core/base/result_code.h"
#include "platform/kernel/date_time.h"

namespace tollaven {

// Open flags.
constexpr int32_t kOpenReadOnly = 0x0;
constexpr int32_t kOpenWriteOnly = 0x1;
constexpr int32_t kOpenReadWrite = 0x2;
constexpr int32_t kOpenAppend = 0x8;
constexpr int32_t kOpenCreate = 0x100;
constexpr int32_t kOpenTruncate = 0x200;
constexpr int32_t kOpenExclusive = 0x400;
constexpr int32_t kOpenText = 0x4000; // no line-end translation happens on Linux either way
constexpr int32_t kOpenBinary = 0x8000;
// With kOpenReadOnly: only a regular file opens, and the open never waits. A pipe, device,
// socket or folder is refused (kResultInvalidParameter): a FIFO named like a page would keep
// the reader in open() until somebody writes to it.
constexpr int32_t kOpenRegularOnly = 0x10000;

// Share modes.
constexpr int32_t kShareDenyReadWrite = 0x10;
constexpr int32_t kShareDenyWrite = 0x20;
constexpr int32_t kShareDenyRead = 0x30;
constexpr int32_t kShareDenyNone = 0x40;

// Permission of newly created files; the umask applies. Files that hold secrets pass 0600.
constexpr unsigned kDefaultCreateMode = 0666;

// What closing a file opened for reading and writing learnt from the one look at its descriptor
// that the close takes anyway: its length (-1 when that look failed) and, when nothing changed
// the file after the look, its modified time. A caller that needs these facts after the close
// takes them here instead of looking up the path again.
struct SClosedFileFacts {
    int64_t length = -1;
    bool timeKnown = false;
    struct timespec modified {};
};

class CLocalFile {
public:
    CLocalFile() = default;
    virtual ~CLocalFile();
    CLocalFile(const CLocalFile&) = delete;
    CLocalFile& operator=(const CLocalFile&) = delete;

    // OpenWithShare with kShareDenyNone.
    bool Open(std::string_view path, int32_t flags, unsigned createMode = kDefaultCreateMode);
    // Closes any open file and stores path, flags and share mode. A path of PATH_MAX characters
    // or more, or a flag this program does not know, fails without trying. True when the file
    // was opened.
    bool OpenWithShare(std::string_view path, int32_t flags, int32_t share,
                       unsigned createMode = kDefaultCreateMode);
    // Closes the file. After a read-write open the file's read-only attribute is cleared and a
    // close time, when set, becomes its modified time; the close time is then dropped. False
    // when the system reports a failure (a late write error on some file systems).
    bool Close();
    bool IsOpen() const { return m_handle >= 0; }
    // The facts the last Close learnt (see SClosedFileFacts); nothing known until a file opened
    // for reading and writing has closed.
    const SClosedFileFacts& GetClosedFacts() const { return m_closedFacts; }

    // The bytes read (0 at the end) or written; -1 when closed or on failure. Write retries
    // until everything is written: a smaller count than asked means the rest failed (a full
    // disk) and GetLastError tells why.
    int32_t Read(void* buffer, int32_t count);
    int32_t Write(const void* data, int32_t count);

    // The new position, or -1 when closed or on failure. `origin` is an ESeekOrigin.
    int64_t Seek(int64_t offset, int origin);
    int64_t SeekTo(int64_t offset) { return Seek(offset, 0); }
    int64_t SeekToEnd() { return Seek(0, 2); }
    int64_t GetPosition();
    int64_t GetLength();
    // Cuts or extends the open file to exactly `length` bytes (the stream's resume offset, and
    // the repair of a short write).
    bool SetLength(int64_t length);

    // A local date-and-time for the file's modified time at Close.
    void SetCloseTime(const CDateTime& localTime) { m_closeTime = localTime; }
    void ClearCloseTime() { m_closeTime.reset(); }

    // The result code of the last failure of this file.
    EResultCode GetLastError() const;

    // Reads at most `limit` bytes from the current position (all that is left when negative)
    // with every NUL byte replaced by '?'. False (and `out` empty) when closed or when a read
    // fails.
    bool ReadAll(std::string& out, int64_t limit);
    // Reads one line, keeping its line feed and any carriage return before it, and leaves the
    // position behind the line feed. NUL bytes become 1 and 0xFF bytes 2 (so a text in a
    // Windows code page loses the letter stored as 0xFF). False at the end of the file.
    bool ReadLine(std::string& out);

    const std::string& GetPath() const { return m_path; }
    int32_t GetOpenFlags() const { return m_openFlags; }
    int32_t GetShareMode() const { return m_shareMode; }
    int GetHandle() const { return m_handle; }

private:
    friend class CFileStream;

    // Remembers errno (or `error`) as the last failure; returns -1 for the caller's return.
    int NoteError();
    int NoteError(int error);
    void FinishReadWriteFile();
    void ApplyCloseTime();

    std::string m_path;
    int32_t m_openFlags = 0;
    int32_t m_shareMode = 0;
    int m_handle = -1;
    std::optional<CDateTime> m_closeTime;
    SClosedFileFacts m_closedFacts;
    // Whether the open made the file (create and exclusive): then it is a plain file for sure.
    bool m_created = false;
    int m_lastError = 0;
};

} // namespace tollaven
