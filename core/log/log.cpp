#include "core/log/log.h"

#include <algorithm>

#include "core/base/byte_stream.h"
#include "core/log/log_messages.h"

namespace tollaven {
namespace {

// Keeps a text's length within what one IByteStream::Write can take.
constexpr size_t kLargestMaxTextSize = 1024u * 1024u * 1024u;
// The room a log takes at its first entry: about what one download writes to its task's log
// (most fit), which then grows at most once instead of from a few bytes up. A walk keeps a log
// for every fetched node, so more room here would be memory held by each of them.
// With its terminating NUL the block stays a small request for glibc (up to 1000 bytes): from
// 1009 bytes on a request is a large one, which first merges every free block of the thread's
// fast bins, and a worker's fast bins fill with the small blocks that other threads free there.
constexpr size_t kFirstRoom = 999;

const char* PrefixOf(int level) {
    switch (level) {
    case kLogError:
        return "E:\t";
    case kLogSent:
        return ">:\t";
    case kLogReceived:
        return "<:\t";
    case kLogDetail:
        return "D:\t";
    default:
        return "S:\t";
    }
}

bool EndsOpen(std::string_view text) {
    return !text.empty() && text.back() != '\n';
}

bool EndsWithLineBreak(std::string_view text) {
    return !text.empty() && (text.back() == '\n' || text.back() == '\r');
}

// Where the next line break ('\r' or '\n') of a text lies. Each kind is looked for with memchr
// and the position kept until it is passed, so that a text is scanned once for each.
class CLineBreakFinder {
public:
    explicit CLineBreakFinder(std::string_view text)
        : m_text(text), m_carriageReturn(text.find('\r')), m_lineFeed(text.find('\n')) {}

    // The first line break at or after `from`; npos when none.
    size_t Next(size_t from) {
        if (m_carriageReturn < from)
            m_carriageReturn = m_text.find('\r', from);
        if (m_lineFeed < from)
            m_lineFeed = m_text.find('\n', from);
        return std::min(m_carriageReturn, m_lineFeed);
    }

private:
    std::string_view m_text;
    size_t m_carriageReturn;
    size_t m_lineFeed;
};

// Every line break ("\r\n", "\n" and a lone "\r", which a viewer would also break at) becomes
// "\r\n\t", so that the continuation lines of an entry are indented. Returns the number of line
// breaks written.
int32_t AppendIndented(std::string& out, std::string_view text) {
    CLineBreakFinder finder(text);
    int32_t lineBreaks = 0;
    size_t start = 0;
    for (;;) {
        const size_t lineBreak = finder.Next(start);
        if (lineBreak == std::string_view::npos) {
            out.append(text.substr(start));
            return lineBreaks;
        }
        out.append(text.data() + start, lineBreak - start);
        out.append("\r\n\t", 3);
        ++lineBreaks;
        start = lineBreak + 1;
        if (text[lineBreak] == '\r' && start < text.size() && text[start] == '\n')
            ++start;
    }
}

int32_t CountLineFeeds(std::string_view text) {
    return static_cast<int32_t>(std::count(text.begin(), text.end(), '\n'));
}

// Writes the entry onto `out`, whose text ends with an open line when `logOpen`; returns the
// line feeds written.
int32_t WriteEntry(std::string& out, int level, std::string_view text, bool logOpen) {
    if (level == kLogRaw) {
        out.append(text);
        return CountLineFeeds(text);
    }
    const size_t entryStart = out.size();
    const bool addLineEnd = level != kLogContinue && !EndsWithLineBreak(text);
    int32_t lineFeeds = 0;
    if (level != kLogContinue) {
        // A new entry always starts on a line of its own.
        if (logOpen) {
            out += "\r\n";
            ++lineFeeds;
        }
        out += PrefixOf(level);
    } else if (!logOpen) {
        out += '\t';
    }
    lineFeeds += AppendIndented(out, text);
    if (addLineEnd) {
        out += "\r\n";
        ++lineFeeds;
    } else {
        // A text that ended with a line break now ends with "\r\n\t": drop the indent.
        while (out.size() > entryStart && out.back() == '\t')
            out.pop_back();
    }
    return lineFeeds;
}

} // namespace

// The room of a thread's last log entry, which serves its next one: an entry lives only while
// it is copied into its logs, and a download writes several. Room beyond a few lines' worth is
// given back rather than kept for the thread's life.
namespace {
constexpr size_t kLargestSpareRoom = 4096;
thread_local std::string t_spareRoom;
} // namespace

CLogEntry::CLogEntry(int level, std::string_view text) : m_level(level), m_text(text) {
    m_closedForm.swap(t_spareRoom);
    m_closedForm.clear();
    // Room for the prefix, the line end and a line break about every 16 bytes, so that the
    // form is mostly built without growing.
    m_closedForm.reserve(text.size() + text.size() / 16 + 8);
    m_lineFeeds = WriteEntry(m_closedForm, level, text, false);
}

CLogEntry::~CLogEntry() {
    if (m_closedForm.capacity() <= kLargestSpareRoom &&
        m_closedForm.capacity() > t_spareRoom.capacity())
        t_spareRoom.swap(m_closedForm);
}

void ILog::AddEntry(const CLogEntry& entry) {
    AddLine(entry.GetLevel(), entry.GetText());
}

void ILog::AddMessage(int level, int number, va_list args) {
    if (IsPlainLogMessage(number))
        AddLine(level, GetLogMessageFormat(number));
    else if (GetLogMessageFormat(number) != nullptr)
        AddLine(level, FormatLogMessageV(number, args));
}

int32_t ILog::AddRef() {
    return m_refCount.fetch_add(1, std::memory_order_relaxed) + 1;
}

int32_t ILog::Release() {
    const int32_t count = m_refCount.fetch_sub(1, std::memory_order_acq_rel) - 1;
    if (count == 0)
        delete this;
    return count;
}

void ILog::WriteFormatRaw(int level, const char* format, ...) {
    va_list args;
    va_start(args, format);
    AddFormatted(level, format, args);
    va_end(args);
}

void ILog::WriteMessageRaw(int level, int number, ...) {
    va_list args;
    va_start(args, number);
    AddMessage(level, number, args);
    va_end(args);
}

CLog::CLog(size_t maxTextSize) : m_maxTextSize(maxTextSize) {}

CLog* CLog::Create(size_t maxTextSize) {
    if (maxTextSize == 0)
        maxTextSize = kDefaultMaxTextSize;
    return new CLog(std::min(maxTextSize, kLargestMaxTextSize));
}

std::string CLog::GetName() const {
    CScopedLock lock(m_lock);
    return m_name;
}

void CLog::SetName(std::string_view name) {
    CScopedLock lock(m_lock);
    m_name.assign(name);
}

uint32_t CLog::GetID() const {
    CScopedLock lock(m_lock);
    return m_id;
}

void CLog::SetID(uint32_t id) {
    CScopedLock lock(m_lock);
    m_id = id;
}

void CLog::MakeFirstRoom() {
    if (m_buffer.capacity() < kFirstRoom)
        m_buffer.reserve(std::min(kFirstRoom, m_maxTextSize));
}

void CLog::AppendEntry(int level, std::string_view text) {
    MakeFirstRoom();
    const bool logOpen = EndsOpen(Text());
    const size_t entryStart = m_buffer.size();
    int32_t lineFeeds = 0;
    try {
        lineFeeds = WriteEntry(m_buffer, level, text, logOpen);
    } catch (...) {
        // A log never keeps half an entry.
        m_buffer.resize(entryStart);
        throw;
    }
    CountAppendedLines(lineFeeds, logOpen);
}

void CLog::CountAppendedLines(int32_t lineFeeds, bool wasOpen) {
    m_linesHeld += lineFeeds;
    if (wasOpen)
        --m_linesHeld;
    if (EndsOpen(Text()))
        ++m_linesHeld;
}

void CLog::EndChange() {
    CutToSize();
    ++m_changeCount;
    NotifyChanged();
}

void CLog::AddLine(int level, std::string_view text) {
    CScopedLock lock(m_lock);
    AppendEntry(level, text);
    EndChange();
}

void CLog::AddEntry(const CLogEntry& entry) {
    CScopedLock lock(m_lock);
    // The built form fits a text that ends with a whole line; an open one needs its own.
    if (EndsOpen(Text())) {
        AppendEntry(entry.GetLevel(), entry.GetText());
    } else {
        MakeFirstRoom();
        m_buffer.append(entry.GetClosedForm());
        CountAppendedLines(entry.GetLineFeeds(), false);
    }
    EndChange();
}

void CLog::AddFormatted(int level, const char* format, va_list args) {
    AddLine(level, FormatStringV(format, args));
}

void CLog::GetStats(uint32_t& changeCount, size_t& textLength, int32_t& linesHeld,
                    int32_t& linesRemoved) const {
    CScopedLock lock(m_lock);
    changeCount = m_changeCount;
    textLength = Text().size();
    linesHeld = m_linesHeld;
    linesRemoved = m_linesRemoved;
}

size_t CLog::GetTextPart(std::string& out, size_t offset, size_t length) const {
    CScopedLock lock(m_lock);
    out.clear();
    const std::string_view text = Text();
    if (length == 0 || offset >= text.size())
        return 0;
    const size_t count = std::min(length, text.size() - offset);
    out.assign(text.substr(offset, count));
    return count;
}

std::string CLog::GetText() const {
    CScopedLock lock(m_lock);
    return std::string(Text());
}

uint32_t CLog::GetChangeCount() const {
    CScopedLock lock(m_lock);
    return m_changeCount;
}

int32_t CLog::GetLineCount() const {
    CScopedLock lock(m_lock);
    return m_linesHeld;
}

size_t CLog::MeasureLines(int32_t lines, int32_t& count) const {
    if (lines >= m_linesHeld) {
        count = m_linesHeld;
        return Text().size();
    }
    count = std::max(lines, 0);
    const std::string_view text = Text();
    size_t end = 0;
    for (int32_t i = 0; i < count; ++i)
        end = text.find('\n', end) + 1; // lines < held, so the line feed is there
    return end;
}

void CLog::RemoveFront(size_t bytes, int32_t lines) {
    m_start += bytes;
    // The dead front is dropped once it outgrows the live text, so each byte moves at most once
    // on average however the front is cut.
    if (m_start >= m_buffer.size() - m_start) {
        m_buffer.erase(0, m_start);
        m_start = 0;
    }
    m_linesRemoved += lines;
    m_linesHeld -= lines;
}

void CLog::CutToSize() {
    const std::string_view text = Text();
    if (text.size() <= m_maxTextSize)
        return;
    // Cut down to three quarters at once, so that the move of the rest is paid rarely.
    const size_t keep = m_maxTextSize / 4 * 3;
    const size_t lastLineFeed = text.rfind('\n', text.size() >= 2 ? text.size() - 2 : 0);
    const size_t newestLineStart = lastLineFeed == std::string::npos ? 0 : lastLineFeed + 1;
    const size_t lineFeed = text.find('\n', text.size() - keep - 1);
    // Whole lines go, and never the newest line, however long it is.
    const size_t cut =
        std::min(lineFeed == std::string::npos ? newestLineStart : lineFeed + 1, newestLineStart);
    if (cut == 0)
        return;
    RemoveFront(cut, CountLineFeeds(text.substr(0, cut)));
}

int32_t CLog::WriteLines(int32_t lines, IByteStream& stream) {
    CScopedLock lock(m_lock);
    int32_t count = 0;
    const size_t bytes = MeasureLines(lines, count);
    return stream.Write(Text().data(), static_cast<int32_t>(bytes));
}

void CLog::CutLines(int32_t lines, std::string* removed) {
    CScopedLock lock(m_lock);
    int32_t count = 0;
    const size_t bytes = MeasureLines(lines, count);
    if (removed != nullptr)
        removed->assign(Text().substr(0, bytes));
    RemoveFront(bytes, count);
    ++m_changeCount;
    NotifyChanged();
}

void CLog::CutLinesToStream(int32_t lines, IByteStream& stream) {
    CScopedLock lock(m_lock);
    int32_t count = 0;
    const size_t bytes = MeasureLines(lines, count);
    stream.Write(Text().data(), static_cast<int32_t>(bytes));
    RemoveFront(bytes, count);
    ++m_changeCount;
    NotifyChanged();
}

void CLog::Clear() {
    CScopedLock lock(m_lock);
    RemoveFront(Text().size(), m_linesHeld);
    ++m_changeCount;
    NotifyChanged();
}

void CLog::AddListener(LogListener listener, void* context) {
    if (listener == nullptr)
        return;
    CScopedLock lock(m_lock);
    m_listeners.push_back({listener, context});
}

void CLog::RemoveListener(LogListener listener, void* context) {
    CScopedLock lock(m_lock);
    std::erase_if(m_listeners, [&](const CListener& entry) {
        return (listener != nullptr && entry.listener == listener) ||
               (context != nullptr && entry.context == context);
    });
}

void CLog::NotifyChanged() {
    // Newest first. By index, so that a listener that removes listeners cannot make this read
    // past the end.
    for (size_t i = m_listeners.size(); i-- > 0;) {
        if (i >= m_listeners.size())
            continue;
        const CListener entry = m_listeners[i];
        entry.listener(entry.context);
    }
}

} // namespace tollaven
