// A whole HTTP answer of arbitrary bytes, as the session takes it: the head off the received
// bytes, its status line and fields evaluated into a request, then the body (plain or chunked)
// through the body reader into a counting stream, arriving in pieces.
//
// Input: one byte of piece size, one byte of options, then the answer's bytes.
// Options bit 0: ask for the body's announced length (else all of it); bit 1: a length of 100
// bytes is only a limit. Invariants: the reader never writes more than the length asked, counts
// exactly what it wrote, takes no byte twice, and ends on every input.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "core/base/byte_stream.h"
#include "core/base/result_code.h"
#include "core/files/byte_buffer.h"
#include "core/text/number_parse.h"
#include "fuzz/fuzz_support.h"
#include "net/http/http_body.h"
#include "net/http/http_metadata.h"
#include "net/http/http_reply_head.h"
#include "net/resource/remote_resource.h"

using tollaven::fuzzing::CCountingStream;
using tollaven::fuzzing::Require;

namespace {

using namespace tollaven;

// Feeds the reader `bytes` in pieces; the result of the last call.
int32_t FeedBody(CHttpBodyReader& reader, std::string_view bytes, size_t piece,
                 CCountingStream& stream) {
    int32_t result = kBodyNeedsMore;
    for (size_t at = 0; at < bytes.size() && result == kBodyNeedsMore;) {
        const size_t count = std::min(piece, bytes.size() - at);
        int32_t used = -1;
        result = reader.Consume(reinterpret_cast<const uint8_t*>(bytes.data() + at),
                                static_cast<int32_t>(count), stream, nullptr, used);
        Require(used >= 0 && static_cast<size_t>(used) <= count);
        Require(result != kBodyNeedsMore || static_cast<size_t>(used) == count);
        at += static_cast<size_t>(used);
    }
    return result;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2)
        return 0;
    const size_t piece = data[0] == 0 ? 1 : data[0];
    const uint8_t options = data[1];
    std::string_view stream(reinterpret_cast<const char*>(data + 2), size - 2);

    CByteBuffer received;
    CByteBuffer head;
    int split = 0;
    size_t at = 0;
    while (split == 0 && at < stream.size()) {
        const size_t count = std::min(piece, stream.size() - at);
        Require(AppendBytes(received, stream.data() + at, static_cast<int32_t>(count)));
        at += count;
        split = SplitResponseHead(received, head);
    }
    if (split != 1)
        return 0;
    std::string version;
    std::string statusText;
    if (!ParseHttpStatusLine(head, version, statusText))
        return 0;
    const int32_t status = ParseIntOr(std::string_view(statusText).substr(0, 3), -1);

    CRemoteResource request;
    Require(request.SetUrl("http://user@example.com/dir/file.txt"));
    SResponseBodyFacts facts;
    EvaluateResponseHeaders(status, request, head, facts);
    const bool chunked = IsChunkedBody(head);

    int64_t length = (options & 1) != 0 && !chunked ? facts.bodyLength : -1;
    const bool limit = (options & 2) != 0;
    if (limit)
        length = 100;
    CHttpBodyReader reader(length, chunked, limit);
    CCountingStream output;
    // The bytes that came with the head first, then the rest of the answer.
    std::string body(reinterpret_cast<const char*>(received.GetData()),
                     static_cast<size_t>(received.GetLength()));
    body.append(stream.substr(at));
    int32_t result = FeedBody(reader, body, piece, output);
    if (result == kBodyNeedsMore)
        result = reader.OnStreamEnd();
    Require(result == kResultOk || result == kResultProtocolError ||
            result == kResultControlConnectionClosed);
    Require(reader.GetReceived() == output.written);
    if (length >= 0)
        Require(output.written <= length);
    return 0;
}
