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
    int run = 0;
    for (const char* p = end; p != begin && run < 2 && p[-1] == '-'; --p)
        ++run;
    if (end - begin == run)
        return std::min(2, before + run);
    return run;
}

int32_t Saturate(int64_t value) {
    return static_cast<int32_t>(std::min<int64_t>(value, INT32_MAX));
}

} // namespace

CTagTokenizer::CTagTokenizer(std::string_view text)
    : m_cursor(text.data()), m_end(text.data() + text.size()) {}

CTagTokenizer::CTagTokenizer(IByteStream& stream)
    : m_cursor(nullptr), m_end(nullptr), m_stream(&stream),
      m_buffer(std::make_unique<char[]>(kBlockSize)) {}

int32_t CTagTokenizer::GetColumn() const {
    return Saturate(m_column);
}

int32_t CTagTokenizer::GetLine() const {
    return Saturate(m_line);
}

int32_t CTagTokenizer::GetOffset() const {
    return Saturate(m_offset);
}

bool CTagTokenizer::Refill() {
    if (m_stream == nullptr)
        return false;
    int32_t count = m_stream->Read(m_buffer.get(), kBlockSize);
    if (count <= 0) {
        // The end stays the end: the stream is not asked again.
        m_stream = nullptr;
        return false;
    }
    m_cursor = m_buffer.get();
    m_end = m_cursor + std::min(count, kBlockSize);
    return true;
}

bool CTagTokenizer::Next(std::string& token) {
    token.clear();
    if (m_cursor == m_end && !Refill())
        return false;
    bool complete = *m_cursor == '<' ? ReadTag(token) : ReadText(token);
    if (complete)
        Count(token);
    return complete;
}

int CTagTokenizer::Take(std::string& token) {
    if (m_cursor == m_end && !Refill())
        return -1;
    char c = *m_cursor++;
    token.push_back(c);
    return static_cast<unsigned char>(c);
}

bool CTagTokenizer::ReadText(std::string& token) {
    for (;;) {
        const char* less = FindByte(m_cursor, m_end, '<');
        const char* stop = less != nullptr ? less : m_end;
        token.append(m_cursor, stop);
        m_cursor = stop;
        // The "<" stays in the input and starts the next token.
        if (less != nullptr || !Refill())
            return true;
    }
}

bool CTagTokenizer::ReadTag(std::string& token) {
    token.push_back(*m_cursor++);
    // The first characters decide between a tag and a comment; a ">" among them is content.
    int c = Take(token);
    if (c < 0)
        return false;
    if (c == '!') {
        c = Take(token);
        if (c < 0)
            return false;
        if (c == '-') {
            c = Take(token);
            if (c < 0)
                return false;
            if (c == '-')
                return ScanToCommentEnd(token);
        }
    }
    return ScanToTagEnd(token);
}

bool CTagTokenizer::ScanToTagEnd(std::string& token) {
    for (;;) {
        const char* greater = FindByte(m_cursor, m_end, '>');
        if (greater != nullptr) {
            token.append(m_cursor, greater + 1);
            m_cursor = greater + 1;
            return true;
        }
        token.append(m_cursor, m_end);
        m_cursor = m_end;
        if (!Refill())
            return false;
    }
}

bool CTagTokenizer::ScanToCommentEnd(std::string& token) {
    int dashes = 0;
    for (;;) {
        const char* greater = FindByte(m_cursor, m_end, '>');
        const char* stop = greater != nullptr ? greater : m_end;
        dashes = TrailingDashes(m_cursor, stop, dashes);
        token.append(m_cursor, stop);
        m_cursor = stop;
        if (greater != nullptr) {
            token.push_back(*m_cursor++);
            if (dashes >= 2)
                return true;
            dashes = 0;
        } else if (!Refill()) {
            return false;
        }
    }
}

void CTagTokenizer::Count(std::string_view token) {
    m_offset += static_cast<int64_t>(token.size());
    // Tokens are short on average: a plain loop beats a library call per line feed.
    size_t lastFeed = std::string_view::npos;
    int64_t feeds = 0;
    for (size_t i = 0; i < token.size(); ++i) {
        if (token[i] == '\n') {
            ++feeds;
            lastFeed = i;
        }
    }
    if (feeds == 0) {
        m_column += static_cast<int64_t>(token.size());
        return;
    }
    m_line += feeds;
    m_column = static_cast<int64_t>(token.size() - lastFeed - 1);
}

} // namespace tollaven
