/*
 * Decodes gzip files and hand-made byte strings, and checks the result code, the decoded bytes and
 * the stored name and time. Most tests go through GunzipToStream, which takes a whole stream from
 * source to sink; others call the header reader, CGzipReader or the bare inflater directly.
 * Sources that hand out a few bytes at a time, and sources and sinks told to fail, bring out
 * errors that one large read would hide.
 */
#include <gtest/gtest.h>

#include <string>

#include "net/encoding/gzip_reader.h"
#include "tests/net/support/test_streams.h"

namespace tollaven {
namespace {

using testing::CRecordingGzipSink;
using testing::CStringSource;
using testing::ReadTestFile;

std::string Fixture(const char* name) {
    return ReadTestFile(std::string("tests/net/encoding/data/gzip/") + name);
}

// The text expected from lines.gz: 108,894 bytes, from 9 lines of 2 bytes up to 10,001 lines of 6.
std::string Lines() {
    std::string text;
    for (int i = 1; i <= 20000; ++i)
        text += std::to_string(i) + "\n";
    return text;
}

TEST(Gunzip, FilesMadeByGzip) {
    struct Case {
        const char* file;
        int result;
        std::string decoded; // checked when the decode succeeds
        std::string firstName;
    } cases[] = {
        {"lines.gz", 1, Lines(), "lines.txt"},
        {"two_members.gz", 1, "first member\nsecond member\n", ""},
        {"empty.gz", 1, "", ""},
        {"all_flags.gz", 1, "every flag\n", "named.txt"},
        {"trailing_zeros.gz", 1, "first member\n", ""},
        {"truncated.gz", 0, "", ""},
        {"bad_crc.gz", 0, "", ""},
        {"reserved_flag.gz", 0, "", ""},
        {"one_byte.gz", 0, "", ""},
    };
    for (const Case& c : cases) {
        std::string bytes = Fixture(c.file);
        // An empty fixture would say nothing about the damage its row names, and could pass
        // unnoticed where 0 is expected.
        ASSERT_FALSE(bytes.empty()) << c.file;
        // Small source reads make members and trailers straddle input blocks.
        for (int32_t chunk : {INT32_MAX, 7}) {
            CStringSource source(bytes, chunk);
            CRecordingGzipSink sink;
            EXPECT_EQ(GunzipToStream(source, sink), c.result) << c.file << " chunk " << chunk;
            if (c.result == 1) {
                EXPECT_EQ(sink.data, c.decoded) << c.file;
                // The sink hears of one name for the whole stream, also for two_members.gz: it
                // comes from the first header, and later members only add data.
                ASSERT_EQ(sink.names.size(), 1u) << c.file;
                EXPECT_EQ(sink.names[0], c.firstName) << c.file;
            }
        }
    }
}

// Only the end of the data, or bytes that do not begin with the gzip magic, may follow a member:
// anything else is a further member that is cut short or damaged, whose content is missing.
TEST(Gunzip, WhatMayFollowAMember) {
    // The first 33 bytes are one complete member, without the zeros that follow it in the file.
    // The first member of two_members.gz has the same length, so its second begins at offset 33.
    const std::string member = Fixture("trailing_zeros.gz").substr(0, 33);
    const std::string second = Fixture("two_members.gz").substr(33);
    struct Case {
        const char* what;
        std::string after;
        int result;
    } cases[] = {
        {"nothing", "", 1},
        {"zero padding", std::string(512, '\0'), 1},
        {"text", "<html>not gzip</html>", 1},
        {"one byte that is not the magic", "x", 1},
        {"the magic's first byte, then another", "\x1fx", 1},
        {"a whole second member", second, 1},
        {"the magic's first byte only", "\x1f", 0},
        {"the magic only", "\x1f\x8b", 0},
        {"a second header cut short", second.substr(0, 7), 0},
        {"a second member cut in its data", second.substr(0, second.size() - 10), 0},
        {"the magic with another method", std::string("\x1f\x8b\x07\0\0\0\0\0\0\x03", 10), 0},
        {"the magic with a reserved flag", std::string("\x1f\x8b\x08\x40\0\0\0\0\0\x03", 10), 0},
    };
    ASSERT_EQ(member.size(), 33u);
    for (const Case& c : cases) {
        // With reads of 5 bytes, the one that starts at byte 30 holds the last three bytes of the
        // member and the first two of what follows.
        for (int32_t chunk : {INT32_MAX, 5}) {
            CStringSource source(member + c.after, chunk);
            CRecordingGzipSink sink;
            EXPECT_EQ(GunzipToStream(source, sink), c.result) << c.what << ", chunk " << chunk;
            // Holds for the failing rows too: the first member's 13 bytes are written before the
            // damage behind it is met.
            EXPECT_EQ(sink.data.substr(0, 13), "first member\n") << c.what;
        }
    }
}

// The output limit counts the decoded bytes of every member together, and a decode that would
// pass it fails without writing past it.
TEST(Gunzip, OutputStopsAtTheLimit) {
    const std::string lines = Fixture("lines.gz");
    const auto size = static_cast<int64_t>(Lines().size());
    const std::string two = Fixture("two_members.gz");
    // A limit of -1 means none. The two members decode to 13 + 14 = 27 bytes, so 27 passes and 26
    // fails, although each member alone would fit.
    struct Case {
        const std::string* bytes;
        int64_t limit;
        int result;
    } cases[] = {
        {&lines, -1, 1}, {&lines, size, 1}, {&lines, size - 1, 0},
        {&lines, 0, 0},  {&two, 27, 1},     {&two, 26, 0},
    };
    for (const Case& c : cases) {
        CStringSource source(*c.bytes);
        CRecordingGzipSink sink;
        EXPECT_EQ(GunzipToStream(source, sink, c.limit), c.result) << c.limit;
        if (c.limit >= 0) {
            EXPECT_LE(static_cast<int64_t>(sink.data.size()), c.limit);
        }
    }
}

TEST(Gunzip, HeaderResults) {
    // Strings with zero bytes inside are given their length, since a plain literal would end at
    // the first zero. The last row has 10 header bytes and the 4 of "name" but no closing zero, so
    // the name is unfinished and the header counts as truncated.
    struct Case {
        std::string bytes;
        int result;
    } cases[] = {
        {"", kGzipHeaderTruncated},
        {"\x1f", kGzipHeaderTruncated},
        {"\x1f\x8b\x08", kGzipHeaderTruncated},
        {"PK\x03\x04", kGzipHeaderInvalid},
        {std::string("\x1f\x8b\x07\x00\0\0\0\0\0\x03", 10), kGzipHeaderInvalid}, // not deflate
        {std::string("\x1f\x8b\x08\x20\0\0\0\0\0\x03", 10), kGzipHeaderInvalid}, // reserved flag
        {std::string("\x1f\x8b\x08\x08\0\0\0\0\0\x03name", 14), kGzipHeaderTruncated},
    };
    for (const Case& c : cases) {
        CStringSource source(c.bytes);
        std::string name = "stale";
        uint32_t time = 7;
        EXPECT_EQ(ReadGzipHeader(source, name, time), c.result);
    }
    CStringSource flags(Fixture("all_flags.gz"));
    std::string name;
    uint32_t time = 0;
    ASSERT_EQ(ReadGzipHeader(flags, name, time), kGzipHeaderRead);
    EXPECT_EQ(name, "named.txt");
    EXPECT_EQ(time, 1700000000u);
}

TEST(Gunzip, OverlongStoredNameIsCut) {
    std::string header("\x1f\x8b\x08\x08\0\0\0\0\0\x03", 10);
    // The name is far longer than kMaxGzipMemberName. It has to be read through to its closing
    // zero even though only the start is kept, or the stream would be left in the middle of the
    // header.
    header += std::string(100000, 'n') + '\0';
    CStringSource source(header);
    std::string name;
    uint32_t time = 0;
    EXPECT_EQ(ReadGzipHeader(source, name, time), kGzipHeaderRead);
    EXPECT_EQ(name.size(), kMaxGzipMemberName);
}

TEST(Gunzip, FailuresOfTheSourceTheSinkOrTheDestinationOpen) {
    std::string bytes = Fixture("lines.gz");
    {
        CStringSource source(bytes);
        // The offset counts compressed bytes, so lines.gz has to be longer than 20000 bytes for
        // the failure to be reached.
        source.FailReadsAt(20000);
        CRecordingGzipSink sink;
        EXPECT_EQ(GunzipToStream(source, sink), 0);
        EXPECT_FALSE(sink.data.empty()); // what came before the failure was written
    }
    {
        CStringSource source(bytes);
        CRecordingGzipSink sink;
        sink.failWrites = true;
        EXPECT_EQ(GunzipToStream(source, sink), 0);
    }
    {
        CStringSource source(bytes);
        CRecordingGzipSink sink;
        // The sink turns the member down when it is announced, so no content may be written.
        sink.acceptMembers = false;
        EXPECT_EQ(GunzipToStream(source, sink), 0);
        EXPECT_TRUE(sink.data.empty());
    }
}

TEST(Gunzip, ReaderReportsEndThenStaysAtEnd) {
    CStringSource source(Fixture("two_members.gz"));
    std::string name;
    uint32_t time = 0;
    // Reads the first header off the source before the reader is made, because CGzipReader starts
    // at the compressed data. It gets past the second member's header by itself.
    ASSERT_EQ(ReadGzipHeader(source, name, time), kGzipHeaderRead);
    CGzipReader reader(source);
    std::string out;
    // Smaller than either member, so the 27 bytes take several reads and the end of the first
    // member, at byte 13, is not a multiple of the buffer size.
    char buffer[5];
    int32_t count;
    while ((count = reader.Read(buffer, sizeof buffer)) > 0)
        out.append(buffer, static_cast<size_t>(count));
    // The loop also ends on a negative count; only 0 means that the data ended properly.
    EXPECT_EQ(count, 0);
    EXPECT_EQ(out, "first member\nsecond member\n");
    EXPECT_EQ(reader.Read(buffer, sizeof buffer), 0);
    EXPECT_EQ(reader.GetLastError(), CGzipReader::kErrorNone);
}

TEST(InflateRaw, StopsAtTheEndOfTheDeflateDataAndBoundsOutput) {
    // The deflate data of the all-flags member sits between its 40-byte header and the
    // 8-byte trailer; what follows the end must not matter.
    std::string member = Fixture("all_flags.gz");
    // The trailer is the CRC-32 and the length, 4 bytes each. Bare deflate data has neither, so
    // InflateRawStream must find the end from the data itself.
    std::string deflate = member.substr(40, member.size() - 40 - 8);
    {
        CStringSource source(deflate + "trailing bytes");
        CRecordingGzipSink sink;
        EXPECT_EQ(InflateRawStream(source, sink), 1);
        EXPECT_EQ(sink.data, "every flag\n");
    }
    {
        // The text has 11 bytes, so a limit of 5 has to fail the decode.
        CStringSource source(deflate);
        CRecordingGzipSink sink;
        EXPECT_EQ(InflateRawStream(source, sink, 5), 0);
    }
    {
        // Without its last two bytes the data runs out before the end of the final block, which
        // must count as a failure and not as a short text.
        CStringSource source(deflate.substr(0, deflate.size() - 2));
        CRecordingGzipSink sink;
        EXPECT_EQ(InflateRawStream(source, sink), 0);
    }
}

} // namespace
} // namespace tollaven
