// Response heads of arbitrary bytes, taken off a receive buffer as they would arrive: all at
// once and in pieces of the size the first byte names. Both must give the same heads and the
// same end, and every head taken must read safely.
#include "net/http/http_reply_head.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "core/files/byte_buffer_append.h"
#include "core/text/text_split.h"
#include "fuzz/fuzz_support.h"
#include "net/http/http_head_fields.h"
#include "platform/kernel/ascii.h"

using tollaven::fuzzing::Append;
using tollaven::fuzzing::Require;
using tollaven::fuzzing::Text;

namespace {

using tollaven::CByteBuffer;

// The values of the field `name` found by scanning the head for that name alone: what the
// one-pass index must give for every name.
std::vector<std::string> ScanValues(std::string_view head, std::string_view name) {
    std::vector<std::string> values;
    const size_t blank = head.find("\r\n\r\n");
    if (blank == std::string_view::npos)
        return values;
    const size_t end = blank + 4;
    size_t lineStart = 0;
    while (lineStart < end) {
        if (!tollaven::StartsWithNoCase(head.substr(lineStart), name)) {
            lineStart = head.find('\n', lineStart);
            if (lineStart == std::string_view::npos || lineStart >= end)
                break;
            ++lineStart;
            continue;
        }
        const size_t valueStart = lineStart + name.size();
        size_t lineFeed = head.find('\n', valueStart);
        if (lineFeed == std::string_view::npos || lineFeed >= end)
            break;
        while (lineFeed + 1 < head.size() &&
               (head[lineFeed + 1] == ' ' || head[lineFeed + 1] == '\t')) {
            lineFeed = head.find('\n', lineFeed + 1);
            if (lineFeed == std::string_view::npos || lineFeed >= end)
                return values;
        }
        values.emplace_back(
            tollaven::TrimWhiteSpace(head.substr(valueStart, lineFeed - valueStart)));
        lineStart = lineFeed + 1;
    }
    return values;
}

// Every field name the session reads, and a name without its colon.
void CompareWithScans(std::string_view head) {
    const tollaven::CHeadFields fields(head);
    for (std::string_view name : {"Set-Cookie:", "Content-Length:", "Location:", "ETag:",
                                  "Transfer-Encoding:", "Content-Range", "X"}) {
        std::vector<std::string> values;
        fields.GetValues(name, &values);
        Require(values == ScanValues(head, name));
    }
}

void ReadHead(const CByteBuffer& head) {
    std::string text = Text(head);
    Require(text.size() <= static_cast<size_t>(tollaven::kMaxResponseHeadBytes) + 1);
    Require(text.ends_with(std::string_view("\r\n\r\n\0", 5)));
    std::string version;
    std::string status;
    if (tollaven::ParseHttpStatusLine(head, version, status)) {
        Require(version.find_first_of(std::string_view("\r\n\0", 3)) == std::string::npos);
        Require(status.size() >= 3 &&
                status.find_first_of(std::string_view("\r\n\0", 3)) == std::string::npos);
    }
    CompareWithScans(text);
    std::vector<std::string> values;
    int count = tollaven::GetHeaderValues(head, "Set-Cookie:", values);
    Require(count >= 0 && static_cast<size_t>(count) == values.size());
    std::string range;
    if (tollaven::GetHeaderValue(head, "Content-Range:", range)) {
        int64_t first = 0, last = 0, total = 0;
        tollaven::ParseByteRanges(range, first, last, total);
    }
}

// Every head taken from the stream, and the last result.
struct CTaken {
    std::vector<std::string> heads;
    int last = 0;
};

CTaken TakeHeads(std::string_view stream, size_t piece) {
    CTaken taken;
    CByteBuffer buffer;
    CByteBuffer head;
    for (size_t at = 0; at < stream.size(); at += piece) {
        Append(buffer, stream.substr(at, piece));
        while (true) {
            std::string before = Text(buffer);
            taken.last = tollaven::SplitResponseHead(buffer, head);
            if (taken.last != 1) {
                // Nothing taken leaves the bytes as they were.
                Require(Text(buffer) == before && head.GetLength() == 0);
                break;
            }
            ReadHead(head);
            taken.heads.push_back(Text(head));
        }
    }
    return taken;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0)
        return 0;
    size_t piece = data[0] == 0 ? 1 : data[0];
    std::string_view stream(reinterpret_cast<const char*>(data + 1), size - 1);
    CTaken whole = TakeHeads(stream, stream.size() + 1);
    CTaken pieces = TakeHeads(stream, piece);
    Require(whole.heads == pieces.heads);
    Require(whole.last == pieces.last || stream.empty());

    // Bytes as they come, with or without a blank line or a body behind it.
    CompareWithScans(stream);
    // A single ranged value as the session reads it.
    int64_t first = 0, last = 0, total = 0;
    tollaven::ParseByteRanges(stream, first, last, total);
    return 0;
}
