/*
 * Passes decoded gzip bytes to a file stream that exists only from the first BeginMember on, so
 * Write, Close and GetLastError each handle a null stream.
 */
#include "net/encoding/gzip_file_sink.h"

#include <utility>

namespace tollaven {

CGzipFileSink::CGzipFileSink(std::string targetPath) : m_targetPath(std::move(targetPath)) {}

CGzipFileSink::~CGzipFileSink() {
    // The result is lost here, so a caller that must know whether the last bytes were written
    // calls Close itself first.
    Close();
}

int32_t CGzipFileSink::Read(void*, int32_t) {
    return -1;
}

int32_t CGzipFileSink::Write(const void* buffer, int32_t length) {
    if (!m_file || m_file->GetMode() != kFileStreamWrite)
        return -1;
    return m_file->Write(buffer, length);
}

int64_t CGzipFileSink::Seek(int64_t, int) {
    return -1;
}

bool CGzipFileSink::BeginMember(std::string_view name, const CDateTime& modified, int64_t size) {
    m_memberName = name;
    m_memberTime = modified;
    m_memberSize = size;
    if (!m_file)
        m_file = std::make_unique<CFileStream>();
    return m_file->Open(m_targetPath, kFileStreamWrite, 0);
}

bool CGzipFileSink::Close() {
    // Nothing open counts as success, so a decode that never began a member still closes with
    // true.
    if (!m_file || m_file->GetMode() == kFileStreamClosed)
        return true;
    return m_file->Close();
}

EResultCode CGzipFileSink::GetLastError() const {
    return m_file ? m_file->GetLastError() : kResultOk;
}

} // namespace tollaven
