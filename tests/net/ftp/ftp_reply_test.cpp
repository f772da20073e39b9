/*
 * Checks the parsers of FTP server replies and the writer of the PORT command, mostly with tables
 * of input and expected outcome. Received bytes go into a CByteBuffer, from which ParseFtpReply
 * cuts one reply at a time and leaves the bytes behind it for the next call. The other parsers
 * take the text of a single reply and read an address and port, a date or a size from it. Several
 * output variables start with odd values, so that a parser which leaves them alone can be told
 * from one that resets them.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "core/files/byte_buffer_append.h"
#include "net/ftp/ftp_reply.h"

namespace tollaven {
namespace {

// Returns void because ASSERT_TRUE leaves its function with a plain return; a failure ends this
// helper, not the test that called it.
void Append(CByteBuffer& buffer, std::string_view bytes) {
    ASSERT_TRUE(AppendBytes(buffer, bytes));
}

std::string Text(const CByteBuffer& buffer) {
    return std::string(GetBufferText(buffer));
}

TEST(ParseFtpReply, CompleteIncompleteAndMalformed) {
    struct Case {
        // A std::string, so that a case can hold a zero byte; that case passes its length, 9,
        // since the literal alone would stop at the zero.
        std::string received;
        // 1 for a complete reply, 0 while more bytes are needed, -1 for a malformed one. A
        // malformed reply is still taken out of the buffer, so the next call starts behind it.
        int result;
        // Known before the reply is complete: "220 Re" already gives 220, while "22" leaves the -7
        // set in the loop.
        int code;
        std::string text;
        std::string left;
    } cases[] = {
        {"220 Ready\r\n", 1, 220, "220 Ready\r", ""},
        {"220-Welcome\r\n220 Ready\r\n", 1, 220, "220-Welcome\r\n220 Ready\r", ""},
        {"220-a\r\n", 0, 220, "", "220-a\r\n"},
        {"220 Re", 0, 220, "", "220 Re"},
        {"22", 0, -7, "", "22"},
        // A banner line that starts with another code and a blank does not end a greeting:
        // taking it as the end would shift every later reply by one.
        {"220-Hello\r\n230 users online\r\n220 Ready\r\n331 User ok\r\n", 1, 220,
         "220-Hello\r\n230 users online\r\n220 Ready\r", "331 User ok\r\n"},
        {"220-a\r\n221 b\r\n", 0, 220, "", "220-a\r\n221 b\r\n"},
        {"220-a\r\n220-b\r\n220\r\n220 end\nnext", 1, 220, "220-a\r\n220-b\r\n220\r\n220 end",
         "next"},
        // Without a code on the first line the reply ends at any coded line; it is malformed.
        {"hello\r\n421 bye\r\n", -1, 421, "hello\r\n421 bye\r", ""},
        {"220x\r\n221 b\r\nrest", -1, 220, "220x\r\n221 b\r", "rest"},
        // A line start with fewer than four bytes after it cannot end a reply yet.
        {"220-a\n22", 0, 220, "", "220-a\n22"},
        // Zero bytes are ordinary bytes here, not the end of the text.
        {std::string("200 a\0b\r\n", 9), 1, 200, std::string("200 a\0b\r", 8), ""},
    };
    for (const Case& c : cases) {
        CByteBuffer buffer;
        Append(buffer, c.received);
        // An old read position must not matter: parsing starts at the first byte, and once a reply
        // has ended the position is back at 0.
        buffer.SetReadPosition(2);
        std::string text = "";
        int32_t code = -7;
        EXPECT_EQ(ParseFtpReply(buffer, text, code), c.result) << c.received;
        EXPECT_EQ(code, c.code) << c.received;
        EXPECT_EQ(text, c.text) << c.received;
        EXPECT_EQ(Text(buffer), c.left) << c.received;
        if (c.result != 0) {
            EXPECT_EQ(buffer.GetReadPosition(), 0);
        }
    }
}

TEST(ParseFtpReply, RefusesRepliesBeyondTheLimit) {
    // A '-' follows the code on each line, so nothing ends this reply however long it grows.
    std::string reply = "220-start\r\n";
    while (reply.size() < static_cast<size_t>(kMaxFtpReplyBytes))
        reply += "220-more of a very long greeting\r\n";
    CByteBuffer buffer;
    Append(buffer, reply);
    std::string text;
    int32_t code = 0;
    EXPECT_EQ(ParseFtpReply(buffer, text, code), kFtpReplyTooLong);
    EXPECT_EQ(Text(buffer), reply);
    // Once ended inside the limit it is taken.
    std::string shortReply = reply.substr(0, 60000) + "\r\n220 end\r\n";
    // Refusing removed nothing, so the long reply has to go first. In shortReply the cut at 60000
    // falls 13 bytes into a 34-byte line; the added \r\n closes that line and puts "220 end" at a
    // line start.
    buffer.SetLength(0);
    Append(buffer, shortReply);
    EXPECT_EQ(ParseFtpReply(buffer, text, code), kFtpReplyComplete);
    EXPECT_EQ(buffer.GetLength(), 0);
}

TEST(ParseFtpReply, RepliesArrivingInPieces) {
    const std::string stream = "220-Hi\r\n220 Go\r\n331 Pass\r\n230-A\n230 B\n";
    for (size_t piece : {1u, 3u, 5u}) {
        CByteBuffer buffer;
        std::vector<std::string> replies;
        for (size_t at = 0; at < stream.size(); at += piece) {
            Append(buffer, std::string_view(stream).substr(at, piece));
            std::string text;
            int32_t code = 0;
            int result = 0;
            // Takes out whatever this piece completed. In pieces of five, the one at 15 holds the
            // \n that ends the 220 reply and then "331 ", which stays in the buffer for the next
            // round.
            while ((result = ParseFtpReply(buffer, text, code)) == 1)
                replies.push_back(std::to_string(code) + ":" + text);
            ASSERT_EQ(result, 0) << piece;
        }
        EXPECT_EQ(replies, (std::vector<std::string>{"220:220-Hi\r\n220 Go\r", "331:331 Pass\r",
                                                     "230:230-A\n230 B"}))
            << piece;
    }
}

TEST(ParsePasvAddress, AddressAndPort) {
    struct Case {
        const char* reply;
        bool ok;
        // The first number lands in the lowest byte: 192,168,1,20 is C0, A8, 01, 14 and gives
        // 0x1401A8C0.
        uint32_t address;
        // High byte first: 195,80 is 195 * 256 + 80 = 50000.
        int32_t port;
    } cases[] = {
        {"227 Entering Passive Mode (10,0,0,1,4,1)", true, 0x0100000Au, 1025},
        {"227 Entering Passive Mode (192,168,1,20,195,80).", true, 0x1401A8C0u, 50000},
        {"227 =10,0,0,1,4,1", true, 0x0100000Au, 1025},
        {"227 Entering Passive Mode 10,0,0,1,4,1\r\n", true, 0x0100000Au, 1025},
        {"227 ( 10, 0, 0, 1, 4, 1)", true, 0x0100000Au, 1025},
        // Numbers are decimal whatever their leading zeros.
        {"227 (010,000,000,001,004,001)", true, 0x0100000Au, 1025},
        {"227 (10,0,0,08,0,9)", true, 0x0800000Au, 9},
        {"227 (10,0,0,1,0x4,1)", false, 0, 0},
        // A number above 255 would spill into the next byte.
        {"227 (10,0,0,256,4,1)", false, 0, 0},
        {"227 (10,0,0,1,4,1000)", false, 0, 0},
        {"227 (10,0,0,1,4)", false, 0, 0},
        {"227 Entering Passive Mode", false, 0, 0},
        {"", false, 0, 0},
    };
    for (const Case& c : cases) {
        // Neither 7 may survive: a refused reply sets both outputs to 0, even if only its last
        // number is bad.
        uint32_t address = 7;
        int32_t port = 7;
        EXPECT_EQ(ParsePasvAddress(c.reply, address, port), c.ok) << c.reply;
        EXPECT_EQ(address, c.address) << c.reply;
        EXPECT_EQ(port, c.port) << c.reply;
    }
}

TEST(FormatPortCommand, BytesFromLowestToHighest) {
    EXPECT_EQ(FormatPortCommand(0x0100000Au, 1025), "PORT 10,0,0,1,4,1");
    EXPECT_EQ(FormatPortCommand(0xFFFFFFFFu, 65535), "PORT 255,255,255,255,255,255");
    uint32_t address = 0;
    int32_t port = 0;
    // substr(5) drops "PORT ", leaving six numbers in the form the PASV parser reads, so both
    // functions must agree on the byte order.
    ASSERT_TRUE(ParsePasvAddress("227 (" + FormatPortCommand(0x1401A8C0u, 50000).substr(5) + ")",
                                 address, port));
    EXPECT_EQ(address, 0x1401A8C0u);
    EXPECT_EQ(port, 50000);
}

// The digits must number exactly 14, with or without the 213 in front; a fraction behind a point
// is ignored.
TEST(ParseMdtmReply, FourteenDigits) {
    struct Case {
        const char* reply;
        bool ok;
        int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    } cases[] = {
        {"213 20030102030405.123", true, 2003, 1, 2, 3, 4, 5},
        {"20030102030405", true, 2003, 1, 2, 3, 4, 5},
        {"213 19991231235959\r", true, 1999, 12, 31, 23, 59, 59},
        {"213 2003010203040", false},
        {"213 200301020304050", false},
        {"213 20031302030405", false},
        {"213 2003010203040x", false},
        {"213 ", false},
    };
    for (const Case& c : cases) {
        // Starts as a valid date, so a refused reply has to make it invalid and not just leave it
        // as it was.
        CDateTime date = CDateTime::FromParts(2000, 1, 1, 0, 0, 0);
        EXPECT_EQ(ParseMdtmReply(c.reply, date), c.ok) << c.reply;
        EXPECT_EQ(date.IsValid(), c.ok) << c.reply;
        CDateParts parts;
        if (c.ok && date.GetParts(parts)) {
            EXPECT_EQ(parts.year, c.year);
            EXPECT_EQ(parts.month, c.month);
            EXPECT_EQ(parts.day, c.day);
            EXPECT_EQ(parts.hour, c.hour);
            EXPECT_EQ(parts.minute, c.minute);
            EXPECT_EQ(parts.second, c.second);
        }
    }
}

TEST(ParseSizeReply, TheNumberAloneOrMinusOne) {
    const struct {
        const char* reply;
        // -1 marks a refusal because 0 is a real size. Eighteen nines fit; nineteen exceed the
        // int64_t maximum of 9223372036854775807 and are refused, not wrapped.
        int64_t size;
    } cases[] = {
        {"213 12\r", 12},
        {"213  1234567890123 ", 1234567890123},
        {"213 0", 0},
        {"213", -1},
        {"213 \r", -1},
        {"213 12abc", -1},
        {"213 12 bytes", -1},
        {"213 -5", -1},
        {"213 0x10", -1},
        {"213 999999999999999999", 999999999999999999},
        {"213 9999999999999999999", -1},
        {"550 No such file", -1},
        {"12", -1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ParseSizeReply(c.reply), c.size) << c.reply;
}

} // namespace
} // namespace tollaven
