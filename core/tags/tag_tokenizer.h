#pragma once
// Cuts XML or HTML text into the tokens the tag parser builds its tree from: runs of text, and
// tags from "<" to ">" with the comment rules below. It reads its stream in blocks, or works on
// text in memory without copying it, and counts the position reached after each token.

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
    bool Next(std::string& token);

    // The position after the last token: the column (0 after a line feed, else +1 per byte),
    // the number of line feeds and the number of bytes read. Each stops at INT32_MAX.
    int32_t GetColumn() const;
    int32_t GetLine() const;
    int32_t GetOffset() const;

private:
    bool Refill();
    int Take(std::string& token);
    bool ReadText(std::string& token);
    bool ReadTag(std::string& token);
    bool ScanToTagEnd(std::string& token);
    bool ScanToCommentEnd(std::string& token);
    void Count(std::string_view token);

    const char* m_cursor;
    const char* m_end;
    IByteStream* m_stream = nullptr;
    std::unique_ptr<char[]> m_buffer;
    int64_t m_column = 0;
    int64_t m_line = 0;
    int64_t m_offset = 0;
};

} // namespace tollaven
