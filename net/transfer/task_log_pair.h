#pragma once
// The log a session writes to while it works for a transfer task: each entry goes to the task's
// log and to the session's own log. Sessions always get a pair, never the task's log alone.

#include "core/log/log.h"

namespace tollaven {

class CTaskLogPair : public ILog {
public:
    // Either log may be null; the pair holds a reference on each.
    static CTaskLogPair* Create(ILog* taskLog, ILog* sessionLog);

    std::string GetName() const override { return "Log Pair"; }
    void SetName(std::string_view) override {}
    uint32_t GetID() const override { return 0; }

    // Task log first, then session log; the text is formatted once.
    void AddLine(int level, std::string_view text) override;
    void AddEntry(const CLogEntry& entry) override;
    void AddFormatted(int level, const char* format, va_list args) override;
    void AddMessage(int level, int number, va_list args) override;

    // The pair keeps no text of its own: everything below does nothing and reports nothing.
    void GetStats(uint32_t& changeCount, size_t& textLength, int32_t& linesHeld,
                  int32_t& linesRemoved) const override;
    size_t GetTextPart(std::string& out, size_t offset, size_t length) const override;
    std::string GetText() const override { return ""; }
    uint32_t GetChangeCount() const override { return 0; }
    int32_t GetLineCount() const override { return 0; }
    int32_t WriteLines(int32_t, IByteStream&) override { return 0; }
    void CutLines(int32_t, std::string* removed) override;
    void CutLinesToStream(int32_t, IByteStream&) override {}
    void Clear() override {}
    void AddListener(LogListener, void*) override {}
    void RemoveListener(LogListener, void*) override {}

private:
    CTaskLogPair(ILog* taskLog, ILog* sessionLog);
    ~CTaskLogPair() override;

    ILog* const m_taskLog;
    ILog* const m_sessionLog;
};

} // namespace tollaven
