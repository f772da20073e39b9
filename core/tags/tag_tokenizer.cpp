/*
 * Splits the input into text runs and tags by searching the current block for the next "<" or ">".
 * Next looks at the byte under the cursor, hands over to ReadText or ReadTag, and forms the token
 * from m_tokenStart and the cursor. When a scan runs off the block, ReadOn saves the part read so
 * far in m_spanned and Refill loads the next block over the old one, so over a stream a token's
 * view must not be used after the following call. Text in memory takes the same path with no
 * stream, and there Refill and ReadOn just report the end.
 */
#include "core/tags/tag_tokenizer.h"

#include <algorithm>
#include <cstring>

namespace tollaven {
namespace {

// Large enough that a block read costs little against the tokens in it.
constexpr int32_t kBlockSize = 64 * 1024;

const char* FindByte(const char* begin, const char* end, char wanted) {
    if (begin == end)
        return nullptr;
    return static_cast<const char*>(std::memchr(begin, wanted, static_cast<size_t>(end - begin)));
}

// The run of '-' that ends [begin, end), added to `before` when the run is the whole range; at
// most 2, all a comment's end needs.
int TrailingDashes(const char* begin, const char* end, int before) {
    // With "-" ending one block and "->" starting the next, the second call sees a range of one
    // dash, adds the 1 from before and returns 2. An empty range keeps `before`, which covers a
    // block that starts with the ">".
    int run = 0;
    for (const char* p = end; p != begin && run < 2 && p[-1] == '-'; --p)
        ++run;
    if (end - begin == run)
        return std::min(2, before + run);
    return run;
}

} // namespace

CTagTokenizer::CTagTokenizer(std::string_view text)
    : m_cursor(text.data()), m_end(text.data() + text.size()), m_tokenEnd(m_cursor),
      m_counted(m_cursor) {}

CTagTokenizer::CTagTokenizer(IByteStream& stream)
    : m_cursor(nullptr), m_end(nullptr), m_stream(&stream),
      m_buffer(std::make_unique<char[]>(kBlockSize)) {}

bool CTagTokenizer::Refill() {
    if (m_stream == nullptr)
        return false;
    // The block is about to be replaced: what it held is counted now.
    CountUpTo(m_end);
    int32_t count = m_stream->Read(m_buffer.get(), kBlockSize);
    if (count <= 0) {
        // The end stays the end: the stream is not asked again.
        m_stream = nullptr;
        return false;
    }
    m_cursor = m_buffer.get();
    // The clamp keeps m_end inside the buffer even if the stream reports more bytes than were
    // asked for.
    m_end = m_cursor + std::min(count, kBlockSize);
    // m_line and m_column carry over from earlier blocks, but these pointers must restart because
    // the bytes they marked have been replaced.
    m_counted = m_cursor;
    m_tokenEnd = m_cursor;
    return true;
}

bool CTagTokenizer::Next(std::string_view& token) {
    token = {};
    m_spanned.clear();
    m_spans = false;
    if (m_cursor == m_end && !Refill())
        return false;
    m_tokenStart = m_cursor;
    const bool complete = *m_cursor == '<' ? ReadTag() : ReadText();
    if (!complete)
        return false;
    if (m_spans) {
        m_spanned.append(m_tokenStart, m_cursor);
        token = m_spanned;
    } else {
        token = std::string_view(m_tokenStart, static_cast<size_t>(m_cursor - m_tokenStart));
    }
    m_offset += static_cast<int64_t>(token.size());
    m_tokenEnd = m_cursor;
    return true;
}

bool CTagTokenizer::Next(std::string& token) {
    std::string_view view;
    const bool complete = Next(view);
    token.assign(view);
    return complete;
}

bool CTagTokenizer::ReadOn() {
    if (m_stream == nullptr)
        return false;
    m_spanned.append(m_tokenStart, m_end);
    m_spans = true;
    m_cursor = m_end;
    // If no further block comes, start and cursor are equal here, so Next appends an empty rest
    // and the token is just what m_spanned holds.
    m_tokenStart = m_end;
    if (!Refill())
        return false;
    m_tokenStart = m_cursor;
    return true;
}

int CTagTokenizer::Take() {
    if (m_cursor == m_end && !ReadOn())
        return -1;
    return static_cast<unsigned char>(*m_cursor++);
}

bool CTagTokenizer::ReadText() {
    for (;;) {
        const char* less = FindByte(m_cursor, m_end, '<');
        // The "<" stays in the input and starts the next token.
        if (less != nullptr) {
            m_cursor = less;
            return true;
        }
        m_cursor = m_end;
        // Text cut off by the end of input is still a complete token, unlike a tag.
        if (!ReadOn())
            return true;
    }
}

bool CTagTokenizer::ReadTag() {
    ++m_cursor;
    // The first characters decide between a tag and a comment; a ">" among them is content.
    int c = Take();
    if (c < 0)
        return false;
    if (c == '!') {
        c = Take();
        if (c < 0)
            return false;
        if (c == '-') {
            c = Take();
            if (c < 0)
                return false;
            if (c == '-')
                return ScanToCommentEnd();
        }
    }
    return ScanToTagEnd();
}

bool CTagTokenizer::ScanToTagEnd() {
    for (;;) {
        const char* greater = FindByte(m_cursor, m_end, '>');
        if (greater != nullptr) {
            m_cursor = greater + 1;
            return true;
        }
        m_cursor = m_end;
        if (!ReadOn())
            return false;
    }
}

bool CTagTokenizer::ScanToCommentEnd() {
    int dashes = 0;
    for (;;) {
        const char* greater = FindByte(m_cursor, m_end, '>');
        const char* stop = greater != nullptr ? greater : m_end;
        dashes = TrailingDashes(m_cursor, stop, dashes);
        m_cursor = stop;
        if (greater != nullptr) {
            ++m_cursor;
            if (dashes >= 2)
                return true;
            // A ">" breaks the run of dashes. Without the reset, "->->" inside a comment would add
            // up to two dashes and end it.
            dashes = 0;
        } else if (!ReadOn()) {
            return false;
        }
    }
}

void CTagTokenizer::CountUpTo(const char* end) const {
    // Over a stream m_counted is null until the first block arrives.
    if (m_counted == nullptr || end <= m_counted)
        return;
    const auto size = static_cast<size_t>(end - m_counted);
    const void* last = memrchr(m_counted, '\n', size);
    if (last == nullptr) {
        m_column += static_cast<int64_t>(size);
    } else {
        const auto* afterFeed = static_cast<const char*>(last) + 1;
        // For "ab\ncd" the line goes up by 1 and the column becomes 2, replacing the old column
        // instead of adding to it.
        m_line += std::count(m_counted, afterFeed, '\n');
        m_column = static_cast<int64_t>(end - afterFeed);
    }
    m_counted = end;
}

} // namespace tollaven
