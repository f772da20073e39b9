/*
 * Passes what is written to it on to a task log and a session log, either of which may be null.
 * Formatted text is built once and goes through AddLine, which feeds both. The pair stores no text
 * itself, so its reading methods report an empty log.
 */
#include "net/transfer/task_log_pair.h"

#include "core/log/log_messages.h"

namespace tollaven {

CTaskLogPair* CTaskLogPair::Create(ILog* taskLog, ILog* sessionLog) {
    return new CTaskLogPair(taskLog, sessionLog);
}

CTaskLogPair::CTaskLogPair(ILog* taskLog, ILog* sessionLog)
    : m_taskLog(taskLog), m_sessionLog(sessionLog) {
    // The pair holds its own reference to each log, given back in the destructor, so both stay
    // valid as long as the pair does.
    if (m_taskLog != nullptr)
        m_taskLog->AddRef();
    if (m_sessionLog != nullptr)
        m_sessionLog->AddRef();
}

CTaskLogPair::~CTaskLogPair() {
    if (m_taskLog != nullptr)
        m_taskLog->Release();
    if (m_sessionLog != nullptr)
        m_sessionLog->Release();
}

void CTaskLogPair::AddLine(int level, std::string_view text) {
    if (m_taskLog != nullptr && m_sessionLog != nullptr) {
        // Both logs take the same bytes: the entry is built once.
        const CLogEntry entry(level, text);
        m_taskLog->AddEntry(entry);
        m_sessionLog->AddEntry(entry);
    } else if (m_taskLog != nullptr) {
        // With a single log there is no entry to share, so the text is handed over directly.
        m_taskLog->AddLine(level, text);
    } else if (m_sessionLog != nullptr) {
        m_sessionLog->AddLine(level, text);
    }
}

void CTaskLogPair::AddEntry(const CLogEntry& entry) {
    if (m_taskLog != nullptr)
        m_taskLog->AddEntry(entry);
    if (m_sessionLog != nullptr)
        m_sessionLog->AddEntry(entry);
}

void CTaskLogPair::AddFormatted(int level, const char* format, va_list args) {
    // Without a log the formatting work is skipped.
    if (m_taskLog == nullptr && m_sessionLog == nullptr)
        return;
    AddLine(level, FormatStringV(format, args));
}

void CTaskLogPair::AddMessage(int level, int number, va_list args) {
    if (m_taskLog != nullptr || m_sessionLog != nullptr)
        ILog::AddMessage(level, number, args);
}

void CTaskLogPair::GetStats(uint32_t& changeCount, size_t& textLength, int32_t& linesHeld,
                            int32_t& linesRemoved) const {
    changeCount = 0;
    textLength = 0;
    linesHeld = 0;
    linesRemoved = 0;
}

size_t CTaskLogPair::GetTextPart(std::string& out, size_t, size_t) const {
    // The out text is emptied too, so a caller that reuses a string does not take its old contents
    // for log text.
    out.clear();
    return 0;
}

// There are no lines to cut, so only the text of removed lines is reset; removed may be null.
void CTaskLogPair::CutLines(int32_t, std::string* removed) {
    if (removed != nullptr)
        removed->clear();
}

} // namespace tollaven
