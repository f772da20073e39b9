#pragma once
// A byte stream over a local text file that adds a fixed suffix to every write and reads the
// file back line by line.

#include <cstdint>
#include <string>
#include <string_view>

#include "core/base/byte_stream.h"
#include "core/files/local_file.h"

namespace tollaven {

class CHistoryFileStream : public IByteStream {
public:
    explicit CHistoryFileStream(std::string suffix = {}) : m_suffix(std::move(suffix)) {}

    // Opens the file with CLocalFile's flags.
    bool Open(std::string_view path, int32_t flags, unsigned createMode = kDefaultCreateMode);
    bool Close() { return m_file.Close(); }

    // Reads nothing: the file is read by lines.
    int32_t Read(void* buffer, int32_t length) override;
    // Writes the bytes and then the suffix; the number of the caller's bytes written, -1 when
    // either write fails.
    int32_t Write(const void* buffer, int32_t length) override;
    // Answers -1.
    int64_t Seek(int64_t offset, int origin) override;

    // The next line without its line feed and a carriage return before it, a zero byte read as
    // '#'; the file position moves to just after the line. False at the end of the file.
    bool ReadLine(std::string& line);

private:
    CLocalFile m_file;
    std::string m_suffix;
};

} // namespace tollaven
