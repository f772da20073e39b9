/*
 * Checks a read stream over a fixed ten-byte buffer by what its calls return. A table of seeks,
 * each tried on a fresh stream that has already moved to 4, is followed by a seek of 0 and a
 * one-byte read that tell where the stream really stands. The second test takes one stream to its
 * end and back to the start.
 */
#include <gtest/gtest.h>

#include <cstdint>

#include "imaging/buffer_read_stream.h"

namespace tollaven {
namespace {

constexpr char kBytes[] = "0123456789";
// The array also holds a terminating zero, which this length leaves out, so a read at position 10
// must give nothing.
constexpr int64_t kLength = 10;

TEST(BufferReadStream, SeekStaysInsideTheBufferOrFails) {
    struct CCase {
        const char* m_name;
        int64_t m_offset;
        int m_origin;
        int64_t m_expected; // the position afterwards is this, or 4 when -1
    };
    const CCase cases[] = {
        {"from start", 3, kSeekFromStart, 3},
        {"from current", 2, kSeekFromCurrent, 6},
        {"back from current", -4, kSeekFromCurrent, 0},
        {"from end", -1, kSeekFromEnd, 9},
        {"exactly at the length", kLength, kSeekFromStart, kLength},
        {"at the end from the end", 0, kSeekFromEnd, kLength},
        {"one past the length", kLength + 1, kSeekFromStart, -1},
        {"one past from current", 7, kSeekFromCurrent, -1},
        {"negative target", -1, kSeekFromStart, -1},
        {"negative from current", -5, kSeekFromCurrent, -1},
        {"beyond 32 bits", int64_t{1} << 32, kSeekFromStart, -1},
        {"below 32 bits", -(int64_t{1} << 31) - 1, kSeekFromEnd, -1},
        {"unknown origin", 0, 3, -1},
        {"negative origin", 0, -1, -1},
    };
    for (const CCase& c : cases) {
        CBufferReadStream stream(kBytes, kLength);
        // Reading four bytes puts relative seeks at 4: an offset of 2 gives 6, -4 gives 0, and 7
        // gives 11, which is refused.
        char first[4];
        ASSERT_EQ(stream.Read(first, 4), 4);
        EXPECT_EQ(stream.Seek(c.m_offset, c.m_origin), c.m_expected) << c.m_name;
        const int64_t position = c.m_expected >= 0 ? c.m_expected : 4;
        // Moving by 0 only reports the position, so it shows that a refused seek stayed at 4.
        EXPECT_EQ(stream.Seek(0, kSeekFromCurrent), position) << c.m_name;
        char next = '?';
        EXPECT_EQ(stream.Read(&next, 1), position < kLength ? 1 : 0) << c.m_name;
        if (position < kLength) {
            EXPECT_EQ(next, kBytes[position]) << c.m_name;
        }
    }
}

TEST(BufferReadStream, ReadsToTheEndAndRefusesWrites) {
    CBufferReadStream stream(kBytes, kLength);
    char buffer[16] = {};
    EXPECT_EQ(stream.Read(buffer, 0), 0);
    EXPECT_EQ(stream.Read(buffer, -3), 0);
    EXPECT_EQ(stream.Read(buffer, 6), 6);
    // Six bytes are gone, so a request for 16 yields the last four, written over the buffer's
    // start.
    EXPECT_EQ(stream.Read(buffer, 16), 4);
    EXPECT_EQ(std::string_view(buffer, 4), "6789");
    EXPECT_EQ(stream.Read(buffer, 16), 0);
    EXPECT_EQ(stream.Write("x", 1), -1);
    EXPECT_EQ(stream.Seek(-10, kSeekFromEnd), 0);
    EXPECT_EQ(stream.Read(buffer, 2), 2);
    EXPECT_EQ(std::string_view(buffer, 2), "01");
}

} // namespace
} // namespace tollaven
