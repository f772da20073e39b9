#pragma once
// A log for tests that owns its reference and shows its text.

#include <string>

#include "core/log/log.h"

namespace tollaven::testing {

class CLogCapture {
public:
    CLogCapture() : m_log(CLog::Create()) {}
    ~CLogCapture() { m_log->Release(); }
    CLogCapture(const CLogCapture&) = delete;
    CLogCapture& operator=(const CLogCapture&) = delete;

    CLog* Get() const { return m_log; }
    operator ILog*() const { return m_log; }
    std::string Text() const { return m_log->GetText(); }
    bool Contains(const std::string& part) const { return Text().find(part) != std::string::npos; }

private:
    CLog* m_log;
};

} // namespace tollaven::testing
