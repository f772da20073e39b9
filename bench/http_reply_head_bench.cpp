// Response heads parsed per second: a typical head taken off a receive buffer, its status line
// read and the fields a download reads looked up, one by one and through one index of the head's
// lines as the HTTP session reads them.
// Reference measured in the same run: finding the blank line and moving the head out with
// memmem and memcpy, the least any head parser must do. Also the worst cases of the
// rescanning parsers: a 64 KiB head arriving 1 KiB at a time and a 64 KiB FTP greeting
// arriving 256 bytes at a time.
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/files/byte_buffer_append.h"
#include "net/ftp/ftp_reply.h"
#include "net/http/http_head_fields.h"
#include "net/http/http_reply_head.h"

namespace {

using tollaven::CByteBuffer;

const std::string kHead = "HTTP/1.1 200 OK\r\n"
                          "Date: Sun, 06 Nov 1994 08:49:37 GMT\r\n"
                          "Server: nginx/1.22.1\r\n"
                          "Content-Type: text/html; charset=utf-8\r\n"
                          "Content-Length: 48213\r\n"
                          "Last-Modified: Sat, 05 Nov 1994 18:02:11 GMT\r\n"
                          "Connection: keep-alive\r\n"
                          "ETag: \"636d2d43-bc55\"\r\n"
                          "Set-Cookie: session=7f3a9c; Path=/; HttpOnly\r\n"
                          "Cache-Control: max-age=3600\r\n"
                          "Accept-Ranges: bytes\r\n"
                          "\r\n";
const std::string kBodyStart(512, 'b');

void Fill(CByteBuffer& buffer, std::string_view bytes) {
    buffer.SetLength(0);
    AppendBytes(buffer, bytes);
}

void Append(CByteBuffer& buffer, std::string_view bytes) {
    AppendBytes(buffer, bytes);
}

const char* const kFields[] = {"Content-Range:",
                               "Content-Type:",
                               "Content-Encoding:",
                               "Content-Location:",
                               "Content-Length:",
                               "Last-Modified:",
                               "ETag:",
                               "Connection:",
                               "Keep-Alive:",
                               "Proxy-Connection:",
                               "Location:",
                               "Set-Cookie:"};

// Takes the head off the received bytes, reads its status line and has `readFields` read the
// fields of the head, once per round.
template <typename ReadFields>
void ParseHeads(benchmark::State& state, ReadFields readFields) {
    const std::string received = kHead + kBodyStart;
    CByteBuffer buffer;
    CByteBuffer head;
    std::string version;
    std::string status;
    for (auto _ : state) {
        Fill(buffer, received);
        benchmark::DoNotOptimize(tollaven::SplitResponseHead(buffer, head));
        benchmark::DoNotOptimize(tollaven::ParseHttpStatusLine(head, version, status));
        readFields(head);
    }
    state.SetItemsProcessed(state.iterations());
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(kHead.size()));
}

// Every field looked up on its own, through the head buffer.
void HttpReplyHeadParse(benchmark::State& state) {
    std::string value;
    ParseHeads(state, [&value](const CByteBuffer& head) {
        for (const char* field : kFields)
            benchmark::DoNotOptimize(tollaven::GetHeaderValue(head, field, value));
    });
}
BENCHMARK(HttpReplyHeadParse);

// The same fields read through one index of the head's lines.
void HttpReplyHeadParseOneIndex(benchmark::State& state) {
    std::string_view value;
    ParseHeads(state, [&value](const CByteBuffer& head) {
        const tollaven::CHeadFields fields(head);
        for (const char* field : kFields)
            benchmark::DoNotOptimize(fields.FindValue(field, value));
    });
}
BENCHMARK(HttpReplyHeadParseOneIndex);

void HttpReplyHeadReferenceMemmem(benchmark::State& state) {
    const std::string received = kHead + kBodyStart;
    CByteBuffer buffer;
    std::vector<char> head(kHead.size() + 1);
    for (auto _ : state) {
        Fill(buffer, received);
        const void* end = memmem(buffer.GetData(), buffer.GetLength(), "\r\n\r\n", 4);
        size_t size = static_cast<const uint8_t*>(end) - buffer.GetData() + 4;
        std::memcpy(head.data(), buffer.GetData(), size);
        std::memmove(buffer.GetData(), buffer.GetData() + size, buffer.GetLength() - size);
        buffer.SetLength(buffer.GetLength() - static_cast<int32_t>(size));
        benchmark::DoNotOptimize(head.data());
    }
    state.SetItemsProcessed(state.iterations());
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(kHead.size()));
}
BENCHMARK(HttpReplyHeadReferenceMemmem);

// The largest head taken, arriving in 1 KiB receives with a rescan after each.
void HttpReplyHeadLargestInPieces(benchmark::State& state) {
    std::string large = "HTTP/1.1 200 OK\r\n";
    std::string line = "X-Filler: " + std::string(1000, 'x') + "\r\n";
    while (large.size() + line.size() + 2 <= static_cast<size_t>(tollaven::kMaxResponseHeadBytes))
        large += line;
    large += "\r\n";
    CByteBuffer buffer;
    CByteBuffer head;
    for (auto _ : state) {
        buffer.SetLength(0);
        for (size_t at = 0; at < large.size(); at += 1024) {
            Append(buffer, std::string_view(large).substr(at, 1024));
            if (tollaven::SplitResponseHead(buffer, head) != 0)
                break;
        }
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(large.size()));
}
BENCHMARK(HttpReplyHeadLargestInPieces);

// The largest FTP reply taken, arriving in 256-byte receives with a rescan after each.
void FtpReplyLargestInPieces(benchmark::State& state) {
    std::string greeting;
    std::string line = "220-" + std::string(60, 'g') + "\r\n";
    while (greeting.size() + line.size() + 11 <= static_cast<size_t>(tollaven::kMaxFtpReplyBytes))
        greeting += line;
    greeting += "220 Ready\r\n";
    CByteBuffer buffer;
    std::string text;
    int32_t code = 0;
    for (auto _ : state) {
        buffer.SetLength(0);
        for (size_t at = 0; at < greeting.size(); at += 256) {
            Append(buffer, std::string_view(greeting).substr(at, 256));
            if (tollaven::ParseFtpReply(buffer, text, code) != 0)
                break;
        }
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(greeting.size()));
}
BENCHMARK(FtpReplyLargestInPieces);

} // namespace
