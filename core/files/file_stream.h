#pragma once
// The buffered byte stream over a local file through which every download is written and
// downloaded files are read back for parsing and preview.
//
// Writing collects network-sized pieces and writes at least 64 KiB at a time, appending to the
// file; reading reads ahead at least 64 KiB. A write that fails leaves the file as it was before
// that write and keeps the bytes buffered, so a later Flush can try again.

#include <cstdint>
#include <memory>
#include <string_view>

#include "core/base/byte_stream.h"
#include "core/files/local_file.h"

namespace tollaven {

enum EFileStreamMode : int32_t {
    kFileStreamClosed = -1,
    kFileStreamWrite = 0,
    kFileStreamRead = 1,
};

class CFileStream : public IByteStream {
public:
    static constexpr int32_t kFlushLimit = 0x10000;
    static constexpr int32_t kGrowthStep = 0x8000;
    static constexpr int32_t kKeptBufferLimit = 4 * kFlushLimit;

    CFileStream() = default;
    ~CFileStream() override;
    CFileStream(const CFileStream&) = delete;
    CFileStream& operator=(const CFileStream&) = delete;

    // Closes first. kFileStreamRead opens at `offset` (-1 means 0), which must lie within the
    // file. kFileStreamWrite clears the read-only attribute, opens (creating the file with
    // `createMode`) and appends at the end (offset -1) or cuts or extends the file to exactly
    // `offset` bytes and appends there. An empty path or any other mode fails.
    bool Open(std::string_view path, int32_t mode, int64_t offset,
              unsigned createMode = kDefaultCreateMode);
    // Makes the file with one exclusive open and opens it for writing: false (EEXIST noted)
    // when something is at the path already, which is left as it is.
    bool OpenNew(std::string_view path);
    // Opens for writing at the end as Open(path, kFileStreamWrite, -1) does, and tells whether
    // this open made the file. A missing file is made in one call that also says so, where
    // asking first would cost a look-up of the path.
    bool OpenToAppend(std::string_view path, bool& created);
    // Writes what is buffered (writing) or gives back the read-ahead (reading), frees the
    // buffer (unless it is kept, see SetKeepsBuffer) and closes the file. False when buffered bytes
    // could not be written or the close failed.
    bool Close();

    int32_t Read(void* buffer, int32_t length) override;
    int32_t Write(const void* buffer, int32_t length) override;
    // -1 while writing; reading, the read-ahead is given back first.
    int64_t Seek(int64_t offset, int origin) override;

    // Writes the buffered bytes in one file write: their count, 0 when nothing is buffered,
    // -1 when not writing or when the write failed (the bytes then stay buffered and the file
    // and its position are as they were before).
    int32_t Flush();
    // Reading: moves the file position back over the unread bytes and forgets them.
    void DiscardReadAhead();
    // The file's length after a Flush or DiscardReadAhead; -1 when closed. Before the first
    // write after an open for writing it is the length the open found.
    int64_t GetLength();

    // With false every Read and Write goes straight to the file. Whatever is buffered is
    // written or given back first; false (nothing changed) when that write fails.
    bool SetBuffered(bool buffered);
    bool IsBuffered() const { return m_buffered; }
    // With true a Close keeps the buffer's room (up to kKeptBufferLimit bytes) for the next
    // file: a stream that writes one small file after another then allocates it once.
    void SetKeepsBuffer(bool keeps) { m_keepsBuffer = keeps; }

    int32_t GetMode() const { return m_mode; }
    int32_t GetFlushLimit() const { return m_flushLimit; }
    EResultCode GetLastError() const { return m_file.GetLastError(); }
    CLocalFile& GetFile() { return m_file; }

private:
    bool OpenForReading(int64_t offset);
    bool OpenForWriting(std::string_view path, int64_t offset, unsigned createMode);
    bool FinishOpen(bool opened, int32_t mode);
    // Makes room for `count` more bytes behind the end; false (ENOMEM noted) when the buffer
    // would pass what a signed 32-bit index can hold.
    bool Reserve(int32_t count);
    // Appends to the file; on failure `kept` tells how many of the bytes stay in the file (0
    // unless a short write could not be cut off again).
    bool Append(const char* data, int32_t count, int32_t& kept);
    int32_t WriteDirectly(const char* data, int32_t length);
    void MoveToFront();
    void Compact();
    int32_t CopyOut(char* target, int32_t count);
    void FreeBuffer();

    CLocalFile m_file;
    int32_t m_flushLimit = kFlushLimit;
    int32_t m_mode = kFileStreamClosed;
    bool m_buffered = true;
    bool m_keepsBuffer = false;
    std::unique_ptr<char[]> m_buffer;
    int32_t m_capacity = 0;
    int32_t m_start = 0;
    int32_t m_end = 0;
    int32_t m_growthStep = kGrowthStep;
    // The length an open for writing found, until the first write; -1 when not known.
    int64_t m_openedLength = -1;
};

} // namespace tollaven
