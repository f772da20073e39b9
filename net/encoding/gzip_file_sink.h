#pragma once
// The destination of a gzip body's decode: a byte stream into a local file that is opened when
// the first member begins, so that nothing is created for data that is not gzip at all.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "core/files/file_stream.h"
#include "net/encoding/gzip_reader.h"

namespace tollaven {

class CGzipFileSink : public IGzipSink {
public:
    explicit CGzipFileSink(std::string targetPath);
    // Closes the file.
    ~CGzipFileSink() override;
    CGzipFileSink(const CGzipFileSink&) = delete;
    CGzipFileSink& operator=(const CGzipFileSink&) = delete;

    // Reading and seeking are not offered (-1); writing before a member began gives -1.
    int32_t Read(void* buffer, int32_t length) override;
    int32_t Write(const void* buffer, int32_t length) override;
    int64_t Seek(int64_t offset, int origin) override;
    // Keeps the member's facts (only shown, never used for a file name) and opens the target
    // for writing from its start; false when it does not open, which fails the decode.
    bool BeginMember(std::string_view name, const CDateTime& modified, int64_t size) override;

    // Writes what is buffered and closes the file; false when that fails (a full disk), so a
    // decode is not taken for complete when its last bytes never reached the file.
    bool Close();

    const std::string& GetMemberName() const { return m_memberName; }
    const CDateTime& GetMemberTime() const { return m_memberTime; }
    int64_t GetMemberSize() const { return m_memberSize; }
    EResultCode GetLastError() const;

private:
    std::string m_memberName;
    int64_t m_memberSize = -1;
    CDateTime m_memberTime;
    std::string m_targetPath;
    std::unique_ptr<CFileStream> m_file;
};

} // namespace tollaven
