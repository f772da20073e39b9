#include "net/http/http_reply_head.h"

#include <cstring>

#include "core/text/number_parse.h"
#include "core/text/text_split.h"
#include "net/http/http_head_fields.h"
#include "platform/kernel/ascii.h"

namespace tollaven {
namespace {

constexpr std::string_view kBlankLine = "\r\n\r\n";
constexpr std::string_view kContentRange = "Content-Range:";
constexpr size_t npos = std::string_view::npos;

std::string_view ViewOf(const CByteBuffer& buffer) {
    return {reinterpret_cast<const char*>(buffer.GetData()),
            static_cast<size_t>(buffer.GetLength())};
}

void RemoveFront(CByteBuffer& buffer, size_t count) {
    size_t left = static_cast<size_t>(buffer.GetLength()) - count;
    if (left > 0)
        std::memmove(buffer.GetData(), buffer.GetData() + count, left);
    buffer.SetLength(static_cast<int32_t>(left));
    buffer.SetReadPosition(0);
}

bool ParseStatusLineText(std::string_view head, std::string& version, std::string& status) {
    version.clear();
    status.clear();
    if (!head.starts_with("HTTP/"))
        return false;
    // The blank must lie on the first line: a version without one would otherwise run into
    // the next field and carry its line break.
    size_t lineEnd = head.find("\r\n");
    size_t blank = head.find(' ', 5);
    if (lineEnd == npos || blank == npos || blank > lineEnd || lineEnd < blank + 4)
        return false;
    for (size_t i = blank + 1; i <= blank + 3; ++i) {
        if (!IsAsciiDigit(head[i]))
            return false;
    }
    // A bare CR, LF or NUL in the line would carry on into the logs and property 50.
    std::string_view line = head.substr(0, lineEnd);
    if (line.find_first_of(std::string_view("\r\n\0", 3)) != npos)
        return false;
    version = line.substr(5, blank - 5);
    status = line.substr(blank + 1);
    return true;
}

// A 206 answer whose head lacks the range it answers with.
bool IsPartialWithoutRange(std::string_view head) {
    // A status that reads as 206 has those digits in the first line: every other answer is told
    // without parsing its status line.
    if (head.substr(0, head.find('\n')).find("206") == npos)
        return false;
    std::string version;
    std::string status;
    return ParseStatusLineText(head, version, status) && ParseInt(status) == 206 &&
           CHeadFields(head).GetValues(kContentRange, nullptr) == 0;
}

// Bytes behind a head that may yet grow into a "Content-Range:" line: none, or the start of it.
bool MayStillBeRange(std::string_view after) {
    return after.size() < kContentRange.size() && StartsWithNoCase(kContentRange, after);
}

} // namespace

bool MatchAtNoCase(const CByteBuffer& buffer, std::string_view text) {
    if (text.empty())
        return true;
    int32_t position = buffer.GetReadPosition();
    if (position < 0 || position > buffer.GetLength() ||
        static_cast<size_t>(buffer.GetLength() - position) < text.size())
        return false;
    std::string_view here = ViewOf(buffer).substr(static_cast<size_t>(position), text.size());
    return EqualsNoCase(here, text);
}

bool IsLateRangeAwaited(const CByteBuffer& received) {
    std::string_view bytes = ViewOf(received);
    size_t blank = bytes.substr(0, kMaxResponseHeadBytes).find(kBlankLine);
    if (blank == npos)
        return false;
    const size_t headEnd = blank + kBlankLine.size();
    std::string_view after = bytes.substr(headEnd);
    return MayStillBeRange(after) && IsPartialWithoutRange(bytes.substr(0, headEnd));
}

int SplitResponseHead(CByteBuffer& received, CByteBuffer& head, bool joinLateRange) {
    head.SetLength(0);
    head.SetReadPosition(0);
    std::string_view bytes = ViewOf(received);
    const size_t limit = kMaxResponseHeadBytes;
    size_t blank = bytes.substr(0, limit).find(kBlankLine);
    if (blank == npos)
        return bytes.size() >= limit ? kHeadTooLong : 0;
    const size_t headEnd = blank + kBlankLine.size();

    // Where a "Content-Range:" part sent after the blank line ends; 0 when none is joined.
    size_t joinedEnd = 0;
    if (joinLateRange && IsPartialWithoutRange(bytes.substr(0, headEnd))) {
        received.SetReadPosition(static_cast<int32_t>(headEnd));
        bool startsWithRange = MatchAtNoCase(received, kContentRange);
        received.SetReadPosition(0);
        std::string_view after = bytes.substr(headEnd);
        // Decided the same however the bytes arrive: wait while the field may still come.
        if (MayStillBeRange(after))
            return 0;
        if (startsWithRange) {
            // The joined head drops the first blank line's closing "\r\n".
            size_t second = bytes.substr(0, limit + 2).find(kBlankLine, headEnd);
            if (second == npos)
                return bytes.size() >= limit + 2 ? kHeadTooLong : 0;
            joinedEnd = second + kBlankLine.size();
        }
    }

    size_t headSize = joinedEnd == 0 ? headEnd : joinedEnd - 2;
    if (!head.Reserve(static_cast<int32_t>(headSize + 1)))
        return kHeadTooLong;
    uint8_t* out = head.GetData();
    if (joinedEnd == 0) {
        std::memcpy(out, bytes.data(), headEnd);
    } else {
        std::memcpy(out, bytes.data(), headEnd - 2);
        std::memcpy(out + headEnd - 2, bytes.data() + headEnd, joinedEnd - headEnd);
    }
    out[headSize] = 0;
    head.SetLength(static_cast<int32_t>(headSize + 1));
    RemoveFront(received, joinedEnd == 0 ? headEnd : joinedEnd);
    return 1;
}

bool ParseHttpStatusLine(const CByteBuffer& head, std::string& version, std::string& status) {
    return ParseStatusLineText(ViewOf(head), version, status);
}

int GetHeaderValues(const CByteBuffer& head, std::string_view name,
                    std::vector<std::string>& values) {
    return CHeadFields(head).GetValues(name, &values);
}

bool GetHeaderValue(const CByteBuffer& head, std::string_view name, std::string& value) {
    return CHeadFields(head).GetValue(name, value);
}

bool ParseByteRanges(std::string_view value, int64_t& first, int64_t& last, int64_t& total) {
    if (value.size() < 10 || !StartsWithNoCase(value, "bytes "))
        return false;
    std::string_view rest = TrimWhiteSpace(value.substr(6));
    size_t dash = rest.find('-');
    size_t slash = rest.find('/');
    if (dash == npos || slash == npos || slash < dash)
        return false;
    std::string_view firstText = TrimWhiteSpace(rest.substr(0, dash));
    std::string_view lastText = TrimWhiteSpace(rest.substr(dash + 1, slash - dash - 1));
    std::string_view totalText = TrimWhiteSpace(rest.substr(slash + 1));
    if (firstText.empty() || lastText.empty() || totalText.empty())
        return false;
    first = ParseInt64Or(firstText, -1);
    last = ParseInt64Or(lastText, -1);
    total = ParseInt64Or(totalText, -1);
    return true;
}

} // namespace tollaven
