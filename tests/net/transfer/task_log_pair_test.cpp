#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/log/log.h"
#include "net/transfer/task_log_pair.h"

namespace tollaven {
namespace {

struct SEntry {
    int level;
    std::string text;
};

// Every kind of entry, with a continued line and a raw text that leave a log ending open
// between them, so that the entry built once for both logs must also meet an open line.
const std::vector<SEntry> kEntries = {
    {kLogStatus, "Connecting..."},
    {kLogSent, "GET / HTTP/1.1\r\nHost: example.org\r\n\r\n"},
    {kLogReceived, "HTTP/1.1 200 OK\r\nbad\rline\n\r\n"},
    {kLogContinue, " and more"},
    {kLogError, "failed"},
    {kLogRaw, "raw, no line end"},
    {kLogDetail, "after raw"},
    {kLogContinue, "continued\r\n"},
    {42, "unknown level"},
};

void WriteAll(ILog& log) {
    for (const SEntry& entry : kEntries)
        log.AddLine(entry.level, entry.text);
    log.WriteMessage(kLogStatus, 41);
    log.WriteMessage(kLogStatus, 40, "HTTP GET");
    log.WriteFormat(kLogError, "code %d", 7);
}

TEST(TaskLogPair, EachLogGetsWhatItWouldGetWrittenAlone) {
    // The logs start as a task's and a session's may: empty, or behind a line still open.
    for (const char* before : {"", "open line"}) {
        SCOPED_TRACE(before);
        CLog* taskLog = CLog::Create();
        CLog* sessionLog = CLog::Create();
        CLog* alone = CLog::Create();
        sessionLog->AddLine(kLogRaw, before);
        alone->AddLine(kLogRaw, before);
        CTaskLogPair* pair = CTaskLogPair::Create(taskLog, sessionLog);
        WriteAll(*pair);
        WriteAll(*alone);
        CLog* fresh = CLog::Create();
        WriteAll(*fresh);

        EXPECT_EQ(taskLog->GetText(), fresh->GetText());
        EXPECT_EQ(taskLog->GetLineCount(), fresh->GetLineCount());
        EXPECT_EQ(sessionLog->GetText(), alone->GetText());
        EXPECT_EQ(sessionLog->GetLineCount(), alone->GetLineCount());
        EXPECT_EQ(sessionLog->GetChangeCount(), alone->GetChangeCount());
        pair->Release();
        for (CLog* log : {taskLog, sessionLog, alone, fresh})
            log->Release();
    }
}

TEST(TaskLogPair, OneLogOrNone) {
    CLog* alone = CLog::Create();
    WriteAll(*alone);
    for (const bool taskSide : {true, false}) {
        CLog* log = CLog::Create();
        CTaskLogPair* pair =
            taskSide ? CTaskLogPair::Create(log, nullptr) : CTaskLogPair::Create(nullptr, log);
        WriteAll(*pair);
        EXPECT_EQ(log->GetText(), alone->GetText()) << taskSide;
        pair->Release();
        log->Release();
    }
    CTaskLogPair* empty = CTaskLogPair::Create(nullptr, nullptr);
    WriteAll(*empty);
    EXPECT_EQ(empty->GetText(), "");
    empty->Release();
    alone->Release();
}

} // namespace
} // namespace tollaven
