#pragma once
// The text log of a transfer. Sessions, connections and tasks write numbered messages and free
// lines to it on their worker thread; the user interface shows it and follows its growth.
//
// Each entry starts on a line of its own with a prefix that tells its level; the continuation
// lines of a multi-line entry start with a tab, so no text written into an entry can pose as an
// entry of its own. Lines end with "\r\n".

#include <atomic>
#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/log/log_messages.h"
#include "platform/kernel/critical_section.h"
#include "platform/kernel/format.h"

namespace tollaven {

class IByteStream;

enum ELogLevel : int {
    kLogStatus = 0,   // "S:\t"
    kLogError = 1,    // "E:\t"
    kLogSent = 2,     // ">:\t" what we sent to the peer
    kLogReceived = 3, // "<:\t" what the peer sent
    kLogDetail = 4,   // "D:\t"
    kLogContinue = 5, // continues the current line; "\t" when it starts a new one
    kLogRaw = 6,      // the bytes as given
    // Any other value writes as kLogStatus.
};

// Called after every change of a log, with the context it was added with.
//
// It runs on the writing thread while the log's lock is held: it must only record that the log
// changed (set a flag, post a message) and read the log later. It must not wait, take a lock
// that a thread writing to this log might hold, or touch a window.
using LogListener = void (*)(void* context);

// One entry in the form it takes in a log whose text ends with a whole line: the level's
// prefix, the text with every line break made "\r\n\t", and the line end. An entry that goes
// to several logs is built once and copied into each.
class CLogEntry {
public:
    CLogEntry(int level, std::string_view text);
    ~CLogEntry();
    CLogEntry(const CLogEntry&) = delete;
    CLogEntry& operator=(const CLogEntry&) = delete;

    int GetLevel() const { return m_level; }
    std::string_view GetText() const { return m_text; }
    const std::string& GetClosedForm() const { return m_closedForm; }
    // The line feeds in the closed form.
    int32_t GetLineFeeds() const { return m_lineFeeds; }

private:
    int m_level;
    std::string_view m_text;
    std::string m_closedForm;
    int32_t m_lineFeeds = 0;
};

class ILog {
public:
    virtual ~ILog() = default;

    // Reference counting: a new log holds one reference; the last Release deletes it.
    virtual int32_t AddRef();
    virtual int32_t Release();

    virtual std::string GetName() const = 0;
    virtual void SetName(std::string_view name) = 0;
    // The log's number in the log registry, 0 before it has one.
    virtual uint32_t GetID() const = 0;

    // Appends one entry at `level` (an ELogLevel).
    virtual void AddLine(int level, std::string_view text) = 0;
    // The same with the entry built already; the text the log gets is the same.
    virtual void AddEntry(const CLogEntry& entry);
    // Formats once and appends the result. The list is not consumed (it is copied), so a log
    // that passes entries on to two logs formats once and hands the text to each.
    virtual void AddFormatted(int level, const char* format, va_list args) = 0;
    // As AddFormatted with message `number` of the log message table; a number outside it
    // writes nothing. A message without arguments is its own text, copied without formatting.
    virtual void AddMessage(int level, int number, va_list args);

    // One consistent reading of the change counter, the text's length in bytes, the lines held
    // and the lines cut from the front so far.
    virtual void GetStats(uint32_t& changeCount, size_t& textLength, int32_t& linesHeld,
                          int32_t& linesRemoved) const = 0;
    // Up to `length` bytes of the text from `offset`; returns how many ("" and 0 at or past the
    // end).
    virtual size_t GetTextPart(std::string& out, size_t offset, size_t length) const = 0;
    virtual std::string GetText() const = 0;
    virtual uint32_t GetChangeCount() const = 0;
    virtual int32_t GetLineCount() const = 0;

    // Writes the first `lines` lines (all when there are fewer) with one Write; the text stays.
    // Returns what Write returned.
    virtual int32_t WriteLines(int32_t lines, IByteStream& stream) = 0;
    // Removes the first `lines` lines (all when there are fewer); `removed` (when given)
    // receives their bytes.
    virtual void CutLines(int32_t lines, std::string* removed) = 0;
    virtual void CutLinesToStream(int32_t lines, IByteStream& stream) = 0;
    virtual void Clear() = 0;

    // A null listener adds nothing. The newest listener is called first.
    virtual void AddListener(LogListener listener, void* context) = 0;
    // Removes every pair whose listener is `listener` (when not null) or whose context is
    // `context` (when not null).
    virtual void RemoveListener(LogListener listener, void* context) = 0;

    // printf-style entry, checked by the compiler (CFormatString). String objects may be
    // passed: they are turned into C strings first.
    template <typename... Args>
    void WriteFormat(int level, CCheckedFormat<Args...> format, const Args&... args) {
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
#pragma GCC diagnostic ignored "-Wformat-security"
        WriteFormatRaw(level, format.GetText(), format_detail::ToFormatArg(args)...);
#pragma GCC diagnostic pop
    }
    // Message `number` of the log message table with its arguments, checked by the compiler
    // against the message (CLogMessageNumber).
    template <typename... Args>
    void WriteMessage(int level, CCheckedLogMessage<Args...> number, const Args&... args) {
        WriteMessageRaw(level, number.Get(), format_detail::ToFormatArg(args)...);
    }

private:
    void WriteFormatRaw(int level, const char* format, ...) __attribute__((format(printf, 3, 4)));
    void WriteMessageRaw(int level, int number, ...);

    std::atomic<int32_t> m_refCount{1};
};

class CLog : public ILog {
public:
    // What a log keeps at most. A log that grows past it drops its oldest lines down to three
    // quarters of it (counted as removed lines), so that a long session or a chatty server
    // cannot grow one text without bound.
    static constexpr size_t kDefaultMaxTextSize = 4 * 1024 * 1024;

    // A new log with one reference. `maxTextSize` 0 means kDefaultMaxTextSize.
    static CLog* Create(size_t maxTextSize = kDefaultMaxTextSize);

    std::string GetName() const override;
    void SetName(std::string_view name) override;
    uint32_t GetID() const override;
    // Set by the log registry.
    void SetID(uint32_t id);

    void AddLine(int level, std::string_view text) override;
    void AddEntry(const CLogEntry& entry) override;
    void AddFormatted(int level, const char* format, va_list args) override;

    void GetStats(uint32_t& changeCount, size_t& textLength, int32_t& linesHeld,
                  int32_t& linesRemoved) const override;
    size_t GetTextPart(std::string& out, size_t offset, size_t length) const override;
    std::string GetText() const override;
    uint32_t GetChangeCount() const override;
    int32_t GetLineCount() const override;

    int32_t WriteLines(int32_t lines, IByteStream& stream) override;
    void CutLines(int32_t lines, std::string* removed) override;
    void CutLinesToStream(int32_t lines, IByteStream& stream) override;
    void Clear() override;

    void AddListener(LogListener listener, void* context) override;
    void RemoveListener(LogListener listener, void* context) override;

private:
    explicit CLog(size_t maxTextSize);

    struct CListener {
        LogListener listener;
        void* context;
    };

    // Callers hold the lock.
    void MakeFirstRoom();
    // Appends the entry for `text` at `level` to the text and counts its lines.
    void AppendEntry(int level, std::string_view text);
    // Counts the lines of `lineFeeds` more line feeds written onto a text that ended open or
    // not.
    void CountAppendedLines(int32_t lineFeeds, bool wasOpen);
    // What follows every change of the text.
    void EndChange();
    // The number of bytes that the first `lines` lines take (the whole text when it holds
    // fewer), and how many whole lines they are.
    size_t MeasureLines(int32_t lines, int32_t& count) const;
    void RemoveFront(size_t bytes, int32_t lines);
    void CutToSize();
    void NotifyChanged();

    // The log's text: the buffer from m_start on. Cut lines are only skipped at first and
    // dropped from the buffer in bulk, so cutting the front of a long log stays cheap.
    std::string_view Text() const { return std::string_view(m_buffer).substr(m_start); }

    mutable CCriticalSection m_lock;
    std::string m_buffer;
    size_t m_start = 0;
    std::string m_name;
    uint32_t m_changeCount = 0;
    int32_t m_linesHeld = 0;
    int32_t m_linesRemoved = 0;
    uint32_t m_id = 0;
    size_t m_maxTextSize;
    std::vector<CListener> m_listeners;
};

} // namespace tollaven
