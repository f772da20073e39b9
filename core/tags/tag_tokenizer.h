#pragma once
// Cuts XML or HTML text into the tokens the tag parser builds its tree from: runs of text, and
// tags from "<" to ">" with the comment rules below. It reads its stream in blocks, or works on
// text in memory without copying it, and counts the position reached after each token.
// Over text in memory a token is a view into that text; over a stream, a view into the block
// it lies in or, when it spans blocks, into a buffer of the tokenizer's own.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "core/base/byte_stream.h"

namespace tollaven {

class CTagTokenizer {
public:
    // Over text in memory, which must outlive the tokenizer.
    explicit CTagTokenizer(std::string_view text);
    // Over a stream; a failed read counts as the end of input.
    explicit CTagTokenizer(IByteStream& stream);

    // The next token into `token`: a run of text up to the next "<" (or the end of input), or
    // a tag up to its ">". A ">" right after "<", "<!" or "<!-" does not end a tag, and a
    // comment ("<!--") ends only at a ">" with two "-" right before it, counted from after
    // "<!--". False at the end of input, and when the input ends inside a tag (the unfinished
    // tag is dropped). Bytes are kept as they are, zero bytes included.
    bool Next(std::string_view& token);
    // The same, copied into `token`.
    bool Next(std::string& token);

    // The position after the last token: the column (0 after a line feed, else +1 per byte),
    // the number of line feeds and the number of bytes read. Each stops at INT32_MAX.
    int32_t GetColumn() const {
        CountToTokenEnd();
        return Saturate(m_column);
    }
    int32_t GetLine() const {
        CountToTokenEnd();
        return Saturate(m_line);
    }
    int32_t GetOffset() const { return Saturate(m_offset); }

private:
    bool Refill();
    // Keeps the part of the token read so far and reads the next block; false at the end.
    bool ReadOn();
    int Take();
    bool ReadText();
    bool ReadTag();
    bool ScanToTagEnd();
    bool ScanToCommentEnd();
    // Counts lines and columns up to the end of the last token (or of the block about to be
    // replaced). Only the tokens that become nodes ask for their position, so the bytes between
    // them are counted in one go rather than token by token.
    void CountUpTo(const char* end) const;
    void CountToTokenEnd() const {
        if (m_counted != m_tokenEnd)
            CountUpTo(m_tokenEnd);
    }
    static int32_t Saturate(int64_t value) {
        return static_cast<int32_t>(value < INT32_MAX ? value : INT32_MAX);
    }

    const char* m_cursor;
    const char* m_end;
    // Where the token being read begins in the current block.
    const char* m_tokenStart = nullptr;
    IByteStream* m_stream = nullptr;
    std::unique_ptr<char[]> m_buffer;
    // The earlier blocks' part of a token that spans blocks.
    std::string m_spanned;
    bool m_spans = false;
    // Where the last token ends in the current block, and how far lines and columns are
    // counted in it.
    const char* m_tokenEnd = nullptr;
    mutable const char* m_counted = nullptr;
    mutable int64_t m_column = 0;
    mutable int64_t m_line = 0;
    int64_t m_offset = 0;
};

} // namespace tollaven
