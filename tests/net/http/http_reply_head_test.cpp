#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/files/byte_buffer_append.h"
#include "net/http/http_reply_head.h"

namespace tollaven {
namespace {

void Append(CByteBuffer& buffer, std::string_view bytes) {
    ASSERT_TRUE(AppendBytes(buffer, bytes));
}

std::string Text(const CByteBuffer& buffer) {
    return std::string(GetBufferText(buffer));
}

// A head buffer as SplitResponseHead leaves it: the bytes and a counted zero.
void SetHead(CByteBuffer& head, std::string_view text) {
    head.SetLength(0);
    Append(head, text);
    Append(head, std::string_view("\0", 1));
}

struct CSplit {
    int result;
    std::string head; // without the zero byte
    std::string left;
};

CSplit Split(std::string_view received) {
    CByteBuffer buffer;
    Append(buffer, received);
    buffer.SetReadPosition(3);
    CByteBuffer head;
    SetHead(head, "stale");
    int result = SplitResponseHead(buffer, head);
    std::string headText = Text(head);
    if (result == 1) {
        EXPECT_EQ(headText.back(), '\0');
        headText.pop_back();
        EXPECT_EQ(buffer.GetReadPosition(), 0);
    } else {
        EXPECT_EQ(head.GetLength(), 0);
    }
    return {result, headText, Text(buffer)};
}

TEST(SplitResponseHead, TakesTheHeadAndLeavesTheBody) {
    const std::string partial = "HTTP/1.1 206 Partial\r\nServer: x\r\n\r\n";
    struct Case {
        std::string received;
        int result;
        std::string head;
        std::string left;
    } cases[] = {
        {"HTTP/1.1 200 OK\r\nA: 1\r\n\r\nBODY", 1, "HTTP/1.1 200 OK\r\nA: 1\r\n\r\n", "BODY"},
        {"HTTP/1.1 200 OK\r\nA: 1\r\n\r", 0, "", "HTTP/1.1 200 OK\r\nA: 1\r\n\r"},
        {"HTTP/1.1 204 No\r\n\r\n", 1, "HTTP/1.1 204 No\r\n\r\n", ""},
        // A 206 whose Content-Range comes after the blank line gets it joined.
        {partial + "Content-Range: bytes 0-9/10\r\n\r\nBODY", 1,
         "HTTP/1.1 206 Partial\r\nServer: x\r\nContent-Range: bytes 0-9/10\r\n\r\n", "BODY"},
        {partial + "content-range: bytes 0-9/10\r\n", 0, "",
         partial + "content-range: bytes 0-9/10\r\n"},
        // ... and waits while the bytes could still be that line.
        {partial + "Content-Ra", 0, "", partial + "Content-Ra"},
        {partial + "Conx", 1, partial, "Conx"},
        // Not for another status, nor when the head has its range already: that is body.
        {"HTTP/1.1 200 OK\r\n\r\nContent-Range: x\r\n\r\nB", 1, "HTTP/1.1 200 OK\r\n\r\n",
         "Content-Range: x\r\n\r\nB"},
        {"HTTP/1.1 206 P\r\nContent-Range: bytes 0-1/2\r\n\r\nContent-Range: y\r\n\r\n", 1,
         "HTTP/1.1 206 P\r\nContent-Range: bytes 0-1/2\r\n\r\n", "Content-Range: y\r\n\r\n"},
    };
    for (const Case& c : cases) {
        CSplit split = Split(c.received);
        EXPECT_EQ(split.result, c.result) << c.received;
        EXPECT_EQ(split.head, c.head) << c.received;
        EXPECT_EQ(split.left, c.left) << c.received;
    }
}

// A 206 head without its range waits for the range line only while nothing but the start of
// that line follows it; a caller that knows nothing more is coming takes the head as it is.
TEST(SplitResponseHead, ALateRangeIsAwaitedOnlyWhileItMayStillCome) {
    const std::string partial = "HTTP/1.1 206 Partial\r\nServer: x\r\n\r\n";
    struct Case {
        std::string received;
        bool awaited;
    } cases[] = {
        {partial, true},
        {partial + "content-ra", true},
        {partial + "Conx", false},
        {partial + "Content-Range: bytes 0-9/10\r\n", false},
        {"HTTP/1.1 200 OK\r\n\r\n", false},
        {"HTTP/1.1 206 P\r\nContent-Range: bytes 0-1/2\r\n\r\n", false},
        {"HTTP/1.1 206 P\r\n", false},
    };
    for (const Case& c : cases) {
        CByteBuffer buffer;
        Append(buffer, c.received);
        EXPECT_EQ(IsLateRangeAwaited(buffer), c.awaited) << c.received;
    }
    CByteBuffer buffer;
    Append(buffer, partial + "Cont");
    CByteBuffer head;
    ASSERT_EQ(SplitResponseHead(buffer, head, false), 1);
    EXPECT_EQ(Text(head), partial + std::string(1, '\0'));
    EXPECT_EQ(Text(buffer), "Cont");
}

TEST(SplitResponseHead, RefusesHeadsBeyondTheLimit) {
    std::string fields = "HTTP/1.1 200 OK\r\n";
    while (fields.size() < static_cast<size_t>(kMaxResponseHeadBytes))
        fields += "X-Filler: 0123456789012345678901234567890123456789\r\n";
    CSplit split = Split(fields);
    EXPECT_EQ(split.result, kHeadTooLong);
    EXPECT_EQ(split.left, fields);

    // A head of exactly the limit is still taken.
    std::string exact = "HTTP/1.1 200 OK\r\nX: ";
    exact += std::string(kMaxResponseHeadBytes - exact.size() - 4, 'a') + "\r\n\r\n";
    ASSERT_EQ(exact.size(), static_cast<size_t>(kMaxResponseHeadBytes));
    EXPECT_EQ(Split(exact + "body").result, 1);
    EXPECT_EQ(Split(exact.substr(0, exact.size() - 2) + "xx\r\n\r\n").result, kHeadTooLong);
}

// However the bytes arrive, the same heads come out.
TEST(SplitResponseHead, PiecewiseArrivalGivesTheSameHeads) {
    const std::string stream = "HTTP/1.1 206 Partial\r\nA: 1\r\n\r\nContent-Range: bytes 0-3/4\r\n"
                               "\r\nBODYHTTP/1.1 200 OK\r\nB:\r\n 2\r\n\r\nrest";
    auto heads = [&](size_t piece) {
        CByteBuffer buffer;
        CByteBuffer head;
        std::vector<std::string> out;
        bool inBody = false; // the first answer has a body of 4 bytes
        for (size_t at = 0; at < stream.size(); at += piece) {
            Append(buffer, std::string_view(stream).substr(at, piece));
            while (true) {
                if (inBody) {
                    if (buffer.GetLength() < 4)
                        break;
                    std::memmove(buffer.GetData(), buffer.GetData() + 4, buffer.GetLength() - 4);
                    buffer.SetLength(buffer.GetLength() - 4);
                    inBody = false;
                }
                if (SplitResponseHead(buffer, head) != 1)
                    break;
                out.push_back(Text(head));
                inBody = out.size() == 1;
            }
        }
        return out;
    };
    std::vector<std::string> whole = heads(stream.size());
    ASSERT_EQ(whole.size(), 2u);
    for (size_t piece : {1u, 2u, 3u, 7u, 13u})
        EXPECT_EQ(heads(piece), whole) << piece;
}

TEST(ParseHttpStatusLine, VersionAndStatus) {
    struct Case {
        const char* head;
        bool ok;
        const char* version;
        const char* status;
    } cases[] = {
        {"HTTP/1.1 200 OK\r\n\r\n", true, "1.1", "200 OK"},
        {"HTTP/1.0 404\r\n\r\n", true, "1.0", "404"},
        {"HTTP/1.1 20x OK\r\n\r\n", false, "", ""},
        {"http/1.1 200 OK\r\n\r\n", false, "", ""},
        {" HTTP/1.1 200 OK\r\n\r\n", false, "", ""},
        {"HTTP/1.1 200", false, "", ""},
        {"HTTP/1.1 20\r\n\r\n", false, "", ""},
        // The blank must be on the status line itself.
        {"HTTP/1.1\r\nX: 200 OK\r\n\r\n", false, "", ""},
        {"HTTP/1.1 200 OK\nX: 1\r\n\r\n", false, "", ""},
    };
    for (const Case& c : cases) {
        CByteBuffer head;
        SetHead(head, c.head);
        std::string version = "old";
        std::string status = "old";
        EXPECT_EQ(ParseHttpStatusLine(head, version, status), c.ok) << c.head;
        EXPECT_EQ(version, c.version) << c.head;
        EXPECT_EQ(status, c.status) << c.head;
    }
}

TEST(GetHeaderValues, FieldsAtLineStartsOnly) {
    CByteBuffer head;
    SetHead(head, "HTTP/1.1 200 OK\r\n"
                  "X-Note: Content-Type: fake\r\n"
                  "Set-Cookie: a=1\r\n"
                  "set-cookie:b=2  \r\n"
                  "Folded: one\r\n \ttwo\r\n"
                  "Content-Type:  text/html \r\n"
                  "\r\n"
                  "Hidden: body\r\n\r\n");
    struct Case {
        const char* name;
        std::vector<std::string> values;
    } cases[] = {
        {"Set-Cookie:", {"a=1", "b=2"}},
        {"Content-Type:", {"text/html"}},
        {"Folded:", {"one\r\n \ttwo"}},
        {"Hidden:", {}},
        {"Missing:", {}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> values{"kept"};
        EXPECT_EQ(GetHeaderValues(head, c.name, values), static_cast<int>(c.values.size()))
            << c.name;
        std::vector<std::string> expected{"kept"};
        expected.insert(expected.end(), c.values.begin(), c.values.end());
        EXPECT_EQ(values, expected) << c.name;
    }
    std::string value = "unchanged";
    EXPECT_FALSE(GetHeaderValue(head, "Location:", value));
    EXPECT_EQ(value, "unchanged");
    EXPECT_TRUE(GetHeaderValue(head, "SET-COOKIE:", value));
    EXPECT_EQ(value, "a=1");

    // No blank line, no fields.
    SetHead(head, "HTTP/1.1 200 OK\r\nA: 1\r\n");
    std::vector<std::string> values;
    EXPECT_EQ(GetHeaderValues(head, "A:", values), 0);
    CByteBuffer empty;
    EXPECT_EQ(GetHeaderValues(empty, "A:", values), 0);
}

TEST(ParseByteRanges, ContentRangeForms) {
    struct Case {
        const char* value;
        bool ok;
        int64_t first, last, total;
    } cases[] = {
        {"bytes 0-99/1000", true, 0, 99, 1000},
        {"Bytes 0-99/1000", true, 0, 99, 1000},
        {"bytes  5 - 9 / 10 ", true, 5, 9, 10},
        {"bytes 0-99/*", true, 0, 99, -1},
        {"bytes 4294967296-8589934591/8589934592", true, 4294967296, 8589934591, 8589934592},
        {"bytes=0-99/1000", false, 0, 0, 0},
        {"bytes 0-99", false, 0, 0, 0},
        {"bytes 9/1-2", false, 0, 0, 0},
        {"bytes -9/10", false, 0, 0, 0},
        {"bytes 0-/1", false, 0, 0, 0},
    };
    for (const Case& c : cases) {
        int64_t first = 0, last = 0, total = 0;
        EXPECT_EQ(ParseByteRanges(c.value, first, last, total), c.ok) << c.value;
        if (c.ok) {
            EXPECT_EQ(first, c.first) << c.value;
            EXPECT_EQ(last, c.last) << c.value;
            EXPECT_EQ(total, c.total) << c.value;
        }
    }
}

TEST(MatchAtNoCase, ComparesAtTheReadPosition) {
    CByteBuffer buffer;
    Append(buffer, "xxContent-Type");
    buffer.SetReadPosition(2);
    EXPECT_TRUE(MatchAtNoCase(buffer, "CONTENT-type"));
    EXPECT_TRUE(MatchAtNoCase(buffer, ""));
    EXPECT_FALSE(MatchAtNoCase(buffer, "Content-Types"));
    buffer.SetReadPosition(0);
    EXPECT_FALSE(MatchAtNoCase(buffer, "Content"));
}

} // namespace
} // namespace tollaven
