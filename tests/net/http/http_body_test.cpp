/*
 * Checks the reader that turns received HTTP bytes, plain or chunked, into body bytes on a stream,
 * together with the chunk size parser, the memory stream and the removal of bytes from a buffer's
 * front. Feed hands a reader its input in pieces and gathers the last result, the body and the
 * number of bytes taken. A CHttpBodyReader keeps its progress between calls, so each body needs a
 * new one. When the input runs out first, OnStreamEnd decides whether the body was whole.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "core/base/result_code.h"
#include "core/files/byte_buffer.h"
#include "net/http/http_body.h"

namespace tollaven {
namespace {

std::string TextOf(const CByteBuffer& buffer) {
    return std::string(reinterpret_cast<const char*>(buffer.GetData()),
                       static_cast<size_t>(buffer.GetLength()));
}

struct SFed {
    int32_t result = kBodyNeedsMore;
    std::string body;
    size_t taken = 0; // bytes of the input the reader took
};

// Feeds `input` in pieces of `piece` bytes until the reader ends or the input does.
SFed Feed(CHttpBodyReader& reader, const std::string& input, size_t piece) {
    SFed fed;
    // New for each call: a second Feed on the same reader returns only the body bytes of that
    // call.
    CByteBuffer out;
    CMemoryStream stream(&out);
    // The step is the piece size and not `used`, so this relies on the reader taking the whole
    // piece while it needs more; a shortfall would show in `taken`.
    for (size_t at = 0; at < input.size() && fed.result == kBodyNeedsMore; at += piece) {
        const size_t count = std::min(piece, input.size() - at);
        int32_t used = 0;
        fed.result = reader.Consume(reinterpret_cast<const uint8_t*>(input.data() + at),
                                    static_cast<int32_t>(count), stream, nullptr, used);
        fed.taken += static_cast<size_t>(used);
    }
    fed.body = TextOf(out);
    return fed;
}

struct SBodyCase {
    const char* name;
    std::string input;
    // -1 when no length is known.
    int64_t length;
    bool chunked;
    int32_t result;
    std::string body;
    size_t taken;      // bytes the reader takes of the input (not looked at for an error)
    // A close is a normal end only for a plain body without a length; a length not reached or an
    // unfinished chunked body gives kResultControlConnectionClosed. Cases that end by themselves
    // hold 0, which is not read.
    int32_t streamEnd; // OnStreamEnd after the input, for a reader still waiting
};

const std::string kAlphabet = "abcdefghijklmnopqrstuvwxyz";

std::vector<SBodyCase> BodyCases() {
    // The line end of the data, the zero chunk and an empty trailer: 2 + 3 + 2 = 7 bytes. The
    // extension case thus takes 15 for its size line, 26 (hex 1A) for the letters and 7 here, 48
    // in all.
    const std::string tail = "\r\n0\r\n\r\n";
    // In "sum overflows" the second size is valid alone, but added to the 5 bytes received it
    // passes INT64_MAX, so it is refused before any data of that chunk. "endless size line" has no
    // line feed and must fail by its length instead of waiting for more.
    return {
        {"plain to its length", "0123456789", 10, false, kResultOk, "0123456789", 10, 0},
        {"plain stops at its length", "0123456789", 4, false, kResultOk, "0123", 4, 0},
        {"plain without a length", "0123456789", -1, false, kBodyNeedsMore, "0123456789", 10,
         kResultOk},
        {"plain cut short", "01234", 10, false, kBodyNeedsMore, "01234", 5,
         kResultControlConnectionClosed},
        {"extension", "1A;name=value\r\n" + kAlphabet + tail, -1, true, kResultOk, kAlphabet,
         15 + 26 + 7, 0},
        {"0x prefix", "0x1a\r\n" + kAlphabet + tail, -1, true, kResultOk, kAlphabet, 6 + 26 + 7, 0},
        {"leading zeros", "0001A\r\n" + kAlphabet + tail, -1, true, kResultOk, kAlphabet,
         7 + 26 + 7, 0},
        {"blank before extension", "5 ;x\r\nhello" + tail, -1, true, kResultOk, "hello", 18, 0},
        {"trailer fields", "5\r\nhello\r\n0\r\nX-Sum: 1\r\nX-More: 2\r\n\r\nNEXT", -1, true,
         kResultOk, "hello", 36, 0},
        {"bytes after the body stay", "2\r\nok" + tail + "HTTP/1.1", -1, true, kResultOk, "ok", 12,
         0},
        {"wanted length inside a chunk", "A\r\n0123456789" + tail, 4, true, kResultOk, "0123", 7,
         0},
        {"last chunk before the length", "2\r\nok" + tail, 10, true, kResultControlConnectionClosed,
         "ok", 12, 0},
        {"closed before the last chunk", "5\r\nhello\r\n", -1, true, kBodyNeedsMore, "hello", 10,
         kResultControlConnectionClosed},
        {"closed inside a chunk", "A\r\n01234", -1, true, kBodyNeedsMore, "01234", 8,
         kResultControlConnectionClosed},
        {"empty size line", "\r\n", -1, true, kResultProtocolError, "", 2, 0},
        {"no digit", "zz\r\nhello" + tail, -1, true, kResultProtocolError, "", 4, 0},
        {"garbage behind the digits", "5zz\r\nhello" + tail, -1, true, kResultProtocolError, "", 5,
         0},
        {"negative", "-5\r\nhello" + tail, -1, true, kResultProtocolError, "", 4, 0},
        {"17 digits", "10000000000000000\r\n", -1, true, kResultProtocolError, "", 19, 0},
        {"above the 64-bit range", "8000000000000000\r\n", -1, true, kResultProtocolError, "", 18,
         0},
        // Nine digits would wrap a 32-bit size to 0 and end the body early as a success.
        {"nine digits", "100000000\r\nabc", -1, true, kBodyNeedsMore, "abc", 14,
         kResultControlConnectionClosed},
        {"sum overflows", "5\r\nhello\r\n7FFFFFFFFFFFFFFF\r\n", -1, true, kResultProtocolError,
         "hello", 28, 0},
        {"data without its line end", "5\r\nhelloXY\r\n0\r\n\r\n", -1, true, kResultProtocolError,
         "hello", 12, 0},
        {"bare line feed", "5\nhello" + tail, -1, true, kResultProtocolError, "", 2, 0},
        {"endless size line", std::string(kMaxChunkLineBytes + 8, '0'), -1, true,
         kResultProtocolError, "", 0, 0},
    };
}

// Every case gives the same outcome whether the bytes come at once, one by one or in odd
// pieces: a size line or a chunk end split across receives must not change anything.
TEST(HttpBodyReaderTest, CasesInEveryPieceSize) {
    for (const SBodyCase& c : BodyCases()) {
        // The first size exceeds the input, so everything comes in one call. The others are
        // spelled size_t because a braced list in a range-for needs a single type.
        for (size_t piece : {c.input.size() + 1, size_t{1}, size_t{2}, size_t{3}, size_t{7}}) {
            SCOPED_TRACE(std::string(c.name) + ", pieces of " + std::to_string(piece));
            CHttpBodyReader reader(c.length, c.chunked);
            SFed fed = Feed(reader, c.input, piece);
            EXPECT_EQ(fed.result, c.result);
            EXPECT_EQ(fed.body, c.body);
            // Counts body bytes without the chunk framing, also after an error: 26 of the 48 bytes
            // taken in the extension case.
            EXPECT_EQ(reader.GetReceived(), static_cast<int64_t>(c.body.size()));
            if (c.result != kResultProtocolError) {
                EXPECT_EQ(fed.taken, c.taken);
            }
            if (c.result == kBodyNeedsMore) {
                EXPECT_EQ(reader.OnStreamEnd(), c.streamEnd);
            }
        }
    }
}

// Chunk data reaches the stream as it arrives; a huge announced chunk holds no memory.
TEST(HttpBodyReaderTest, StreamsChunkDataBeforeTheChunkEnds) {
    CHttpBodyReader reader(-1, true);
    CByteBuffer out;
    CMemoryStream stream(&out);
    // Announces 2147483647 bytes and brings ten, so the chunk is still open when the stream is
    // looked at.
    const std::string start = "7FFFFFFF\r\n0123456789";
    int32_t used = 0;
    EXPECT_EQ(reader.Consume(reinterpret_cast<const uint8_t*>(start.data()),
                             static_cast<int32_t>(start.size()), stream, nullptr, used),
              kBodyNeedsMore);
    EXPECT_EQ(TextOf(out), "0123456789");
    EXPECT_FALSE(reader.IsChunkedBodyDone());
}

TEST(HttpBodyReaderTest, ChunkedBodyDoneOnlyAfterTheTrailer) {
    CHttpBodyReader reader(-1, true);
    // The zero chunk alone does not end the body, since trailer fields may follow it; the blank
    // line does.
    EXPECT_EQ(Feed(reader, "2\r\nok\r\n0\r\n", 100).result, kBodyNeedsMore);
    EXPECT_FALSE(reader.IsChunkedBodyDone());
    EXPECT_EQ(Feed(reader, "\r\n", 100).result, kResultOk);
    EXPECT_TRUE(reader.IsChunkedBodyDone());
}

// A length used as a limit: a shorter chunked body is complete, a longer one is cut.
TEST(HttpBodyReaderTest, LimitInsteadOfLength) {
    // The table has the same bytes with 10 as a length, and there they end in
    // kResultControlConnectionClosed; as a limit, the 10 need not be reached.
    CHttpBodyReader shorter(10, true, true);
    EXPECT_EQ(Feed(shorter, "2\r\nok\r\n0\r\n\r\n", 100).result, kResultOk);
    CHttpBodyReader longer(3, true, true);
    SFed fed = Feed(longer, "5\r\nhello\r\n0\r\n\r\n", 100);
    EXPECT_EQ(fed.result, kResultOk);
    EXPECT_EQ(fed.body, "hel");
    // The result is kResultOk although "lo" and the zero chunk were left unread, so this flag is
    // what tells a cut body from a finished one.
    EXPECT_FALSE(longer.IsChunkedBodyDone());
}

class CRefusingStream : public IByteStream {
public:
    int32_t Read(void*, int32_t) override { return -1; }
    // Takes one byte of a longer write. A reader that sent the rest again would get all of "hello"
    // through in five writes and miss the error expected below.
    int32_t Write(const void*, int32_t length) override { return length > 1 ? 1 : length; }
    int64_t Seek(int64_t, int) override { return -1; }
};

TEST(HttpBodyReaderTest, ShortWriteIsNoDiskSpace) {
    for (bool chunked : {false, true}) {
        CHttpBodyReader reader(-1, chunked);
        CRefusingStream stream;
        const std::string input = chunked ? "5\r\nhello\r\n" : "hello";
        int32_t used = 0;
        EXPECT_EQ(reader.Consume(reinterpret_cast<const uint8_t*>(input.data()),
                                 static_cast<int32_t>(input.size()), stream, nullptr, used),
                  kResultNoDiskSpace);
    }
}

TEST(HttpBodyTest, ParseChunkSize) {
    // The limit is on the value, not on the number of digits: 19 digits that make 1 pass, while
    // 8000000000000000 is INT64_MAX + 1 and gives -1. So does 10000000000000000, which is 2^64 and
    // would wrap to 0. Blanks may stand behind the digits but not before them.
    struct {
        const char* line;
        int64_t size;
    } cases[] = {
        {"0", 0},
        {"000", 0},
        {"0x", 0},
        {"1A", 26},
        {"1a", 26},
        {"0x1a", 26},
        {"0X001A", 26},
        {"x1A", 26},
        {"1A;ext=1", 26},
        {"1A \t; ext", 26},
        {"7FFFFFFFFFFFFFFF", INT64_MAX},
        {"0000000000000000001", 1},
        {"", -1},
        {";", -1},
        {" 1A", -1},
        {"1A x", -1},
        {"G", -1},
        {"-1", -1},
        {"8000000000000000", -1},
        {"10000000000000000", -1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ParseChunkSize(c.line), c.size) << c.line;
}

TEST(MemoryStreamTest, WriteReadSeek) {
    CByteBuffer buffer(nullptr, 256);
    CMemoryStream stream(&buffer);
    EXPECT_EQ(stream.Write("hello", 5), 5);
    EXPECT_EQ(stream.Write(" world", 6), 6);
    EXPECT_EQ(TextOf(buffer), "hello world");
    // The stream's position is the buffer's read position. A write leaves it behind the new bytes,
    // so the next read finds nothing until a seek goes back.
    EXPECT_EQ(buffer.GetReadPosition(), 11);
    char out[16] = {};
    EXPECT_EQ(stream.Read(out, 4), 0);
    // 11 - 5 = 6 is where "world" starts; the read of 16 then returns the 5 bytes that are left.
    EXPECT_EQ(stream.Seek(-5, kSeekFromEnd), 6);
    EXPECT_EQ(stream.Read(out, 16), 5);
    EXPECT_EQ(std::string(out, 5), "world");
    // Targets outside the buffer are clamped, here to 0 and next to the length, 11; Seek returns
    // the position reached.
    EXPECT_EQ(stream.Seek(-100, kSeekFromCurrent), 0);
    EXPECT_EQ(stream.Seek(INT64_MAX, kSeekFromCurrent), 11);
    EXPECT_EQ(stream.Seek(3, kSeekFromStart), 3);
    EXPECT_EQ(stream.Read(out, 2), 2);
    EXPECT_EQ(std::string(out, 2), "lo");
}

TEST(MemoryStreamTest, NullBufferAnswersZero) {
    // Without a buffer the calls answer 0, not the -1 of an error.
    CMemoryStream stream(nullptr);
    char byte = 0;
    EXPECT_EQ(stream.Write("x", 1), 0);
    EXPECT_EQ(stream.Read(&byte, 1), 0);
    EXPECT_EQ(stream.Seek(5, kSeekFromStart), 0);
}

TEST(HttpBodyTest, RemoveFrontBytes) {
    CByteBuffer buffer;
    ASSERT_TRUE(AppendBytes(buffer, "abcdef", 6));
    buffer.SetReadPosition(4);
    // The read position goes back to 0; it is not moved along with the bytes from 4 to 2.
    RemoveFrontBytes(buffer, 2);
    EXPECT_EQ(TextOf(buffer), "cdef");
    EXPECT_EQ(buffer.GetReadPosition(), 0);
    // Asking for more than the 4 bytes left empties the buffer.
    RemoveFrontBytes(buffer, 100);
    EXPECT_EQ(buffer.GetLength(), 0);
}

} // namespace
} // namespace tollaven
