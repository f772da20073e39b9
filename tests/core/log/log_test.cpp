/*
 * Drives the log through its public interface and compares the stored text, the counters and the
 * listener calls with exact expected values. Most checks rest on one balance: lines still held
 * plus lines removed equals the lines ever written, whether lines leave by a cut, a clear or the
 * size cap. Small helpers hold a log for a scope, collect its counters in one call and stand in
 * for an output stream. The last test runs a writer and a reader thread on one log to check that
 * the balance survives concurrent use.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cstdarg>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "core/base/byte_stream.h"
#include "core/log/log.h"

namespace tollaven {
namespace {

// A log held for a test's scope.
class CLogHolder {
public:
    explicit CLogHolder(size_t maxTextSize = CLog::kDefaultMaxTextSize)
        : m_log(CLog::Create(maxTextSize)) {}
    // The log is given back with Release, not deleted, to match the pointer that Create returned.
    ~CLogHolder() { m_log->Release(); }
    CLog* operator->() const { return m_log; }
    CLog& operator*() const { return *m_log; }

private:
    CLog* m_log;
};

// The way a number known only at run time reaches a log (a log that passes entries on).
void AddNumberedMessage(ILog& log, int level, int number, ...) {
    // AddMessage takes a started va_list, so the arguments after `number` are opened here and
    // closed in the same function once the call is back.
    va_list args;
    va_start(args, number);
    log.AddMessage(level, number, args);
    va_end(args);
}

// Collects written bytes in memory. Reading and seeking fail, so a log that needs either of them
// to write its lines would fail the stream test.
class CStringStream : public IByteStream {
public:
    int32_t Read(void*, int32_t) override { return -1; }
    // Takes the whole block and reports its full length, so a partial write never occurs here. The
    // length must not be negative: the cast would turn it into a huge size.
    int32_t Write(const void* buffer, int32_t length) override {
        bytes.append(static_cast<const char*>(buffer), static_cast<size_t>(length));
        ++writes;
        return length;
    }
    int64_t Seek(int64_t, int) override { return -1; }

    std::string bytes;
    // Counts calls, not bytes, which lets a test tell one joined write from a write per line.
    int writes = 0;
};

struct CStats {
    // Goes up by one for an added entry, however many lines the entry has.
    uint32_t changes = 0;
    size_t length = 0;
    // An unfinished last line counts as a line here.
    int32_t held = 0;
    // A running total over the log's life; clearing the log adds to it and does not reset it.
    int32_t removed = 0;
};

CStats StatsOf(const ILog& log) {
    CStats stats;
    log.GetStats(stats.changes, stats.length, stats.held, stats.removed);
    return stats;
}

// An entry starts with its level's sign, a colon and a tab, and its further lines start with a tab
// alone. So "a\r\nb" as received text becomes "<:\ta\r\n\tb\r\n" with 2 lines held. A "\r\n" pair
// is one break but "\n\r" is two, which is how the text with every kind of break comes to 7 lines.
// Because a lone "\r" also breaks the line, received text cannot pass for an entry of another
// level.
TEST(Log, EntriesGetTheirPrefixAndLineBreaks) {
    struct Case {
        const char* name;
        const char* before; // raw text already in the log
        int level;
        std::string text;
        const char* after;
        // Line ends plus one for an open last line: "S:\ta\r\nb\nc" has two ends and an open "c",
        // so 3.
        int32_t held;
    } cases[] = {
        {"status", "", kLogStatus, "hello", "S:\thello\r\n", 1},
        {"empty status", "", kLogStatus, "", "S:\t\r\n", 1},
        {"error", "", kLogError, "bad", "E:\tbad\r\n", 1},
        {"sent", "", kLogSent, "USER x", ">:\tUSER x\r\n", 1},
        {"received two lines", "", kLogReceived, "a\r\nb", "<:\ta\r\n\tb\r\n", 2},
        {"detail ending in a line break", "", kLogDetail, "d\r\n", "D:\td\r\n", 1},
        {"bare line feeds", "", kLogDetail, "a\nb\n", "D:\ta\r\n\tb\r\n", 2},
        {"a lone carriage return breaks the line", "", kLogReceived, "a\rE:\tforged",
         "<:\ta\r\n\tE:\tforged\r\n", 2},
        {"every kind of line break in one text", "", kLogReceived, "a\rb\nc\r\n\r\nd\n\re",
         "<:\ta\r\n\tb\r\n\tc\r\n\t\r\n\td\r\n\t\r\n\te\r\n", 7},
        {"unknown level", "", 42, "x", "S:\tx\r\n", 1},
        {"new entry after an open line", "raw", kLogStatus, "x", "raw\r\nS:\tx\r\n", 2},
        {"continue an open line", "S:\tpart", kLogContinue, " more", "S:\tpart more", 1},
        {"continue after a line end", "S:\tdone\r\n", kLogContinue, "next", "S:\tdone\r\n\tnext",
         2},
        {"continue into an empty log", "", kLogContinue, "x", "\tx", 1},
        {"continue drops trailing tabs", "", kLogContinue, "x\t\t", "\tx", 1},
        {"continue keeps the tabs logged before it", "a\t", kLogContinue, "\t", "a\t", 1},
        {"raw", "S:\ta\r\n", kLogRaw, "b\nc", "S:\ta\r\nb\nc", 3},
        {"raw completes an open line", "abc", kLogRaw, "def\n", "abcdef\n", 1},
    };
    // An entry built once for several logs lands as the same bytes as the line itself, also
    // behind an open line, for which the built form does not fit.
    for (const bool built : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (built ? ", built entry" : ""));
            CLogHolder log;
            log->AddLine(kLogRaw, c.before);
            // Read after the preparing text went in, so that the difference below comes from the
            // tested entry alone.
            const uint32_t changes = log->GetChangeCount();
            if (built)
                log->AddEntry(CLogEntry(c.level, c.text));
            else
                log->AddLine(c.level, c.text);
            EXPECT_EQ(log->GetText(), c.after);
            const CStats stats = StatsOf(*log);
            EXPECT_EQ(stats.held, c.held);
            EXPECT_EQ(stats.length, std::strlen(c.after));
            EXPECT_EQ(stats.changes, changes + 1);
        }
    }
}

// Entries of one thread share their room one after another: each keeps only its own form,
// whether built after a long one, while others are alive or inside another's life.
TEST(Log, EntriesOfOneThreadKeepTheirOwnForm) {
    { const CLogEntry big(kLogStatus, std::string(10000, 'x') + "\n" + std::string(100, 'y')); }
    // `first` stays alive while `inner` comes and goes and `second` is built. The forms are read
    // after that, so an entry that overwrote its neighbour's room would show up here.
    const CLogEntry first(kLogSent, "GET / HTTP/1.1\r\nHost: a");
    { const CLogEntry inner(kLogError, "inner"); }
    const CLogEntry second(kLogReceived, "HTTP/1.1 200 OK");
    EXPECT_EQ(first.GetClosedForm(), ">:\tGET / HTTP/1.1\r\n\tHost: a\r\n");
    EXPECT_EQ(second.GetClosedForm(), "<:\tHTTP/1.1 200 OK\r\n");
    // A short text built after the long one at the top must show none of its remains, in text or
    // in line count.
    const CLogEntry after(kLogStatus, "y");
    EXPECT_EQ(after.GetClosedForm(), "S:\ty\r\n");
    EXPECT_EQ(after.GetLineFeeds(), 1);
}

TEST(Log, NumberedAndFormattedEntries) {
    CLogHolder log;
    log->WriteMessage(kLogStatus, 3, std::string("example.org"), 80);
    // 5000000000 does not fit 32 bits; an argument cut to that width would print as 705032704.
    log->WriteMessage(kLogStatus, 45, "a.bin", int64_t{5000000000}, std::string("today"));
    log->WriteFormat(kLogError, "%s failed: %d", std::string("open"), 13);
    // A message without arguments is taken as it stands.
    log->WriteMessage(kLogStatus, 41);
    EXPECT_EQ(log->GetText(), "S:\tConnecting to example.org:80...\r\n"
                              "S:\tFile: \"a.bin\", size: 5000000000, modified: today.\r\n"
                              "E:\topen failed: 13\r\n"
                              "S:\tReceived reply.\r\n");

    // Comparing the change count proves more than comparing the text would: not even an empty
    // entry was added.
    const uint32_t changes = log->GetChangeCount();
    // Numbers outside the table do not compile with WriteMessage; at run time they write nothing.
    AddNumberedMessage(*log, kLogStatus, 63);
    AddNumberedMessage(*log, kLogStatus, -1, 5);
    EXPECT_EQ(log->GetChangeCount(), changes);
}

TEST(Log, CuttingKeepsTheLineCountsTrue) {
    CLogHolder log;
    for (int i = 0; i < 5; ++i)
        log->WriteFormat(kLogStatus, "line %d", i);
    // Filled beforehand to show that CutLines replaces the text and does not append to it.
    std::string removed = "stale";
    log->CutLines(2, &removed);
    EXPECT_EQ(removed, "S:\tline 0\r\nS:\tline 1\r\n");
    CStats stats = StatsOf(*log);
    EXPECT_EQ(stats.held, 3);
    EXPECT_EQ(stats.removed, 2);

    // The open line counts like a finished one: 3 whole lines and "open" are 4, and with the 2 cut
    // before, 6 are removed. Asking for 100 lines takes what there is.
    log->AddLine(kLogRaw, "open");
    log->CutLines(100, &removed);
    EXPECT_EQ(removed, "S:\tline 2\r\nS:\tline 3\r\nS:\tline 4\r\nopen");
    stats = StatsOf(*log);
    EXPECT_EQ(stats.held, 0);
    EXPECT_EQ(stats.removed, 6);
    EXPECT_EQ(stats.length, 0u);

    log->AddLine(kLogStatus, "a\nb");
    // Cutting no lines changes nothing, and a caller that does not want the removed text passes
    // null.
    log->CutLines(0, nullptr);
    EXPECT_EQ(StatsOf(*log).held, 2);
    // Clear books its lines as removed too: 6 + 2 = 8.
    log->Clear();
    stats = StatsOf(*log);
    EXPECT_EQ(stats.removed, 8);
    EXPECT_EQ(stats.held, 0);
    EXPECT_EQ(log->GetText(), "");
}

TEST(Log, WritingLinesToAStream) {
    CLogHolder log;
    log->AddLine(kLogStatus, "one");
    log->AddLine(kLogStatus, "two");
    log->AddLine(kLogRaw, "three");
    CStringStream stream;
    // The result is in bytes: prefix 3, text 3, line end 2.
    EXPECT_EQ(log->WriteLines(1, stream), 8);
    EXPECT_EQ(stream.bytes, "S:\tone\r\n");
    // Asking for 9 lines writes the three held, 8 + 8 + 5 = 21 bytes, in a single write. The lines
    // stay in the log; CutLinesToStream below is the call that also removes them.
    EXPECT_EQ(log->WriteLines(9, stream), 21);
    EXPECT_EQ(stream.writes, 2);
    EXPECT_EQ(StatsOf(*log).held, 3);

    CStringStream cut;
    log->CutLinesToStream(2, cut);
    EXPECT_EQ(cut.bytes, "S:\tone\r\nS:\ttwo\r\n");
    EXPECT_EQ(cut.writes, 1);
    EXPECT_EQ(log->GetText(), "three");
    EXPECT_EQ(StatsOf(*log).removed, 2);
}

TEST(Log, TextParts) {
    CLogHolder log;
    log->AddLine(kLogRaw, "0123456789");
    std::string part = "stale";
    EXPECT_EQ(log->GetTextPart(part, 2, 3), 3u);
    EXPECT_EQ(part, "234");
    // From offset 8 of 10 bytes just 2 are left, so a request for 100 is shortened. An offset at
    // the end gives 0 and empties the target.
    EXPECT_EQ(log->GetTextPart(part, 8, 100), 2u);
    EXPECT_EQ(part, "89");
    EXPECT_EQ(log->GetTextPart(part, 10, 1), 0u);
    EXPECT_EQ(part, "");
    EXPECT_EQ(log->GetTextPart(part, 0, 0), 0u);
}

TEST(Log, ListenersAreCalledNewestFirstAndCanBeRemoved) {
    CLogHolder log;
    std::string calls;
    auto first = [](void* context) { *static_cast<std::string*>(context) += "1"; };
    auto second = [](void* context) { *static_cast<std::string*>(context) += "2"; };
    log->AddListener(first, &calls);
    log->AddListener(second, &calls);
    // A null function is not registered; calling it on the next change would crash.
    log->AddListener(nullptr, &calls);
    log->AddLine(kLogStatus, "x");
    EXPECT_EQ(calls, "21");
    log->CutLines(1, nullptr);
    // The log is already empty after the cut, yet Clear still notifies, hence the third "21".
    log->Clear();
    EXPECT_EQ(calls, "212121");

    // A null context matches the function under whatever context it was added with. In the same
    // way a null function, further down, removes both listeners that share the context.
    log->RemoveListener(second, nullptr);
    log->AddLine(kLogStatus, "x");
    EXPECT_EQ(calls, "2121211");
    log->AddListener(second, &calls);
    log->RemoveListener(nullptr, &calls);
    log->AddLine(kLogStatus, "x");
    EXPECT_EQ(calls, "2121211");
}

// Removes itself by context from inside its own callback. The log must therefore allow
// RemoveListener during a notification, without waiting on itself or stepping onto a removed list
// entry.
struct CSelfRemover {
    ILog* log = nullptr;
    int calls = 0;
    static void OnChange(void* context) {
        auto* self = static_cast<CSelfRemover*>(context);
        ++self->calls;
        self->log->RemoveListener(nullptr, self);
    }
};

TEST(Log, AListenerMayRemoveItselfWhileCalled) {
    CLogHolder log;
    CSelfRemover a, b;
    a.log = b.log = &*log;
    log->AddListener(&CSelfRemover::OnChange, &a);
    log->AddListener(&CSelfRemover::OnChange, &b);
    log->AddLine(kLogStatus, "x");
    log->AddLine(kLogStatus, "y");
    // `b` was added last, so it is called first and is gone before the second line.
    EXPECT_EQ(b.calls, 1);
    // Whether `a` is still reached in the round in which `b` removes itself is left open; it must
    // just not be called again after its own removal.
    EXPECT_LE(a.calls, 1);
}

TEST(Log, ALogThatOutgrowsItsCapDropsItsOldestLines) {
    constexpr size_t kCap = 1000;
    CLogHolder log(kCap);
    const std::string line(40, 'x'); // 45 bytes an entry with prefix and line end
    int written = 0;
    // 100 entries make 4500 bytes, more than four times the cap, so trimming happens repeatedly.
    for (; written < 100; ++written)
        log->AddLine(kLogStatus, line);
    CStats stats = StatsOf(*log);
    EXPECT_LE(stats.length, kCap);
    // Trimming must not throw away too much: at least 12 of the 22 entries that would fit have to
    // remain.
    EXPECT_GT(stats.length, kCap / 2);
    EXPECT_EQ(stats.held + stats.removed, written);
    // With position 0 given, rfind tests just the start of the text; a cut in mid-line would leave
    // it without a prefix.
    EXPECT_EQ(log->GetText().rfind("S:\t", 0), 0u); // whole lines only

    // One entry longer than the cap stays whole as the newest line.
    log->AddLine(kLogStatus, std::string(3000, 'y'));
    ++written;
    stats = StatsOf(*log);
    EXPECT_EQ(stats.held, 1);
    EXPECT_EQ(stats.held + stats.removed, written);
    EXPECT_EQ(log->GetText(), "S:\t" + std::string(3000, 'y') + "\r\n");
}

TEST(Log, AReaderPollsWhileAWriterAppends) {
    // The writer produces nearly 600,000 bytes, so this cap makes the log drop old lines while the
    // reader polls.
    CLogHolder log(64 * 1024);
    std::atomic<bool> done{false};
    std::thread writer([&] {
        for (int i = 0; i < 20000; ++i)
            log->WriteFormat(kLogReceived, "reply %d\nsecond line", i);
        done = true;
    });
    std::string part;
    uint32_t lastChanges = 0;
    while (!done.load()) {
        const CStats stats = StatsOf(*log);
        EXPECT_GE(stats.changes, lastChanges);
        lastChanges = stats.changes;
        // The offset comes from counters that may be outdated by now, since the writer can trim in
        // between. The call must cope with that; its result is not compared.
        log->GetTextPart(part, stats.length / 2, 200);
    }
    writer.join();
    const CStats stats = StatsOf(*log);
    // Two lines an entry, 20000 entries; `changes` counts entries, so it is half of this.
    EXPECT_EQ(stats.held + stats.removed, 40000);
    EXPECT_EQ(stats.changes, 20000u);
}

} // namespace
} // namespace tollaven
