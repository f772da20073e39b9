/*
 * Pins the byte format that CArchiveWriter produces and CArchiveReader takes apart: little-endian
 * numbers without tags, strings behind a length prefix that grows in steps, and 32-bit counts.
 * Since nothing in the bytes names a field, each test reads back in the order it wrote. Refusals
 * go through ErrorOf, which turns the exception into its kind, and several tests then check that
 * the reader's position did not move. The ArchiveCut fixture keeps one mixed archive, which
 * ReadAll reads whole and then cut at each length.
 */
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "platform/kernel/archive.h"

namespace tollaven {
namespace {

using Bytes = std::vector<uint8_t>;

// Runs `read` and returns the kind of archive error it threw; fails the test when it did not.
template <typename Read>
EArchiveError ErrorOf(Read read) {
    // Only CArchiveException is caught here; an exception of another type passes through and fails
    // the test in the framework.
    try {
        read();
    } catch (const CArchiveException& error) {
        EXPECT_NE(std::strlen(error.what()), 0u);
        return error.GetKind();
    }
    ADD_FAILURE() << "no CArchiveException";
    // The test has already failed at this point; the value only satisfies the return type.
    return EArchiveError::kBadFormat;
}

TEST(Archive, EveryTypeRoundTrips) {
    // The length is given because the constructor would otherwise stop at the NUL and keep just
    // "a".
    const std::string withNul("a\0b", 3);
    // A NaN with extra bits set in its mantissa, to show that the exact bit pattern survives and
    // not merely the fact of being NaN.
    const double nanWithPayload = std::bit_cast<double>(uint64_t{0x7FF8000000000123});
    Bytes bytes;
    CArchiveWriter writer(bytes);
    writer.WriteUInt8(0);
    writer.WriteUInt8(255);
    writer.WriteInt16(INT16_MIN);
    writer.WriteUInt16(UINT16_MAX);
    writer.WriteInt32(INT32_MIN);
    writer.WriteUInt32(UINT32_MAX);
    writer.WriteInt64(INT64_MIN);
    writer.WriteUInt64(UINT64_MAX);
    writer.WriteInt64(-2);
    for (double value : {0.0, -0.0, 1.5, -1e300, 5e-324, HUGE_VAL, nanWithPayload})
        writer.WriteDouble(value);
    writer.WriteString("");
    // The literal is split because a hex escape takes every hex digit that follows: "\x9Fe" would
    // be read as one escape.
    writer.WriteString("Gr\xC3\xBC\xC3\x9F"
                       "e");
    writer.WriteString(withNul);
    writer.WriteCount(3);
    const uint8_t raw[] = {9, 8, 7};
    writer.WriteBytes(raw, sizeof raw);

    CArchiveReader reader(bytes);
    EXPECT_EQ(reader.ReadUInt8(), 0);
    EXPECT_EQ(reader.ReadUInt8(), 255);
    EXPECT_EQ(reader.ReadInt16(), INT16_MIN);
    EXPECT_EQ(reader.ReadUInt16(), UINT16_MAX);
    EXPECT_EQ(reader.ReadInt32(), INT32_MIN);
    EXPECT_EQ(reader.ReadUInt32(), UINT32_MAX);
    EXPECT_EQ(reader.ReadInt64(), INT64_MIN);
    EXPECT_EQ(reader.ReadUInt64(), UINT64_MAX);
    EXPECT_EQ(reader.ReadInt64(), -2);
    // Compared as bits, since a NaN is unequal even to itself, while -0.0 == 0.0 would hide a lost
    // sign.
    for (double value : {0.0, -0.0, 1.5, -1e300, 5e-324, HUGE_VAL, nanWithPayload})
        EXPECT_EQ(std::bit_cast<uint64_t>(reader.ReadDouble()), std::bit_cast<uint64_t>(value));
    EXPECT_EQ(reader.ReadString(), "");
    EXPECT_EQ(reader.ReadString(), "Gr\xC3\xBC\xC3\x9F"
                                   "e");
    EXPECT_EQ(reader.ReadString(), withNul);
    // Three items of at least one byte each need 3 bytes, exactly what is left. Raw bytes carry no
    // length of their own, so the next read has to name the 3 itself.
    EXPECT_EQ(reader.ReadCount(1), 3u);
    std::span<const uint8_t> tail = reader.ReadBytes(3);
    EXPECT_EQ(Bytes(tail.begin(), tail.end()), Bytes({9, 8, 7}));
    EXPECT_TRUE(reader.IsAtEnd());
    EXPECT_EQ(reader.Position(), bytes.size());
}

TEST(Archive, IntegersAndDoublesAreLittleEndian) {
    std::string text;
    CArchiveWriter writer(text);
    writer.WriteUInt16(0x1234);
    writer.WriteInt32(-2);
    // Sets a bit in both halves, so swapped 32-bit words would show: the low half gives 02 00 00
    // 00, the high half 01 00 00 00.
    writer.WriteInt64((int64_t{1} << 32) + 2);
    writer.WriteDouble(1.0);
    // The length, 2 + 4 + 8 + 8 = 22, is given because the expected bytes contain NULs.
    const std::string expected("\x34\x12"
                               "\xFE\xFF\xFF\xFF"
                               "\x02\x00\x00\x00\x01\x00\x00\x00"
                               "\x00\x00\x00\x00\x00\x00\xF0\x3F",
                               22);
    EXPECT_EQ(text, expected);
    CArchiveReader reader(text);
    EXPECT_EQ(reader.ReadUInt16(), 0x1234);
    // Written as the signed -2 and read unsigned: the same four bytes FE FF FF FF give 0xFFFFFFFE.
    EXPECT_EQ(reader.ReadUInt32(), 0xFFFFFFFEu);
    EXPECT_EQ(reader.ReadUInt64(), 0x100000002u);
    EXPECT_EQ(reader.ReadDouble(), 1.0);
}

// Up to 254 the length is a single byte. From 255 to 65533 it is 0xFF and 16 bits, so 300 = 0x012C
// becomes FF 2C 01. From 65534 on it is 0xFF, 0xFFFF and 32 bits. The cases sit on both sides of
// each step.
TEST(Archive, StringLengthPrefixGrowsInSteps) {
    struct Case {
        size_t length;
        Bytes prefix;
    } cases[] = {
        {0, {0x00}},
        {254, {0xFE}},
        {255, {0xFF, 0xFF, 0x00}},
        {300, {0xFF, 0x2C, 0x01}},
        {65533, {0xFF, 0xFD, 0xFF}},
        // A 16-bit 0xFFFE would be the UTF-16 marker, so 65534 already takes the 32-bit step.
        {65534, {0xFF, 0xFF, 0xFF, 0xFE, 0xFF, 0x00, 0x00}},
        {65535, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x00}},
        {65536, {0xFF, 0xFF, 0xFF, 0x00, 0x00, 0x01, 0x00}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.length);
        std::string text(c.length, 'x');
        // A different last character reveals a text that is shifted or cut by one; the check is
        // needed because back() on an empty string is undefined.
        if (!text.empty())
            text.back() = 'y';
        Bytes bytes;
        CArchiveWriter(bytes).WriteString(text);
        // Has to stop the test on a mismatch, because the prefix comparison below steps
        // prefix.size() bytes into the buffer.
        ASSERT_EQ(bytes.size(), c.prefix.size() + c.length);
        // A writer into a string takes a shorter road for short strings: the same bytes.
        std::string asText;
        CArchiveWriter(asText).WriteString(text);
        EXPECT_EQ(Bytes(asText.begin(), asText.end()), bytes);
        EXPECT_EQ(Bytes(bytes.begin(), bytes.begin() + c.prefix.size()), c.prefix);
        CArchiveReader reader(bytes);
        EXPECT_EQ(reader.ReadString(), text);
        EXPECT_TRUE(reader.IsAtEnd());
    }
}

// A record's texts written in one step must give the bytes of writing them one by one, into
// either kind of writer, whether or not one of them needs a longer length prefix.
TEST(Archive, StringsWrittenTogetherGiveTheBytesOfSingleWrites) {
    // 254 is the longest text with a one-byte prefix and 255 the shortest that needs three bytes,
    // so the lists mix both forms.
    const std::string empty, one = "a", longest(254, 'b'), needsPrefix(255, 'c');
    const std::vector<std::vector<std::string_view>> lists = {
        {},
        {empty},
        {one, empty, longest, one},
        {one, needsPrefix, empty},
        {longest, longest, longest, longest, longest, longest, longest, longest, longest},
    };
    for (size_t i = 0; i < lists.size(); ++i) {
        SCOPED_TRACE(i);
        // Starting with text already in the string shows that the writer appends and does not
        // overwrite.
        std::string expected = "head";
        CArchiveWriter single(expected);
        for (std::string_view text : lists[i])
            single.WriteString(text);
        std::string together = "head";
        CArchiveWriter(together).WriteStrings(lists[i]);
        EXPECT_EQ(together, expected);
        Bytes bytes;
        CArchiveWriter(bytes).WriteStrings(lists[i]);
        // The vector started empty, so the four bytes of "head" are cut from the expected text
        // before comparing.
        EXPECT_EQ(std::string(bytes.begin(), bytes.end()), expected.substr(4));
    }
}

// Parts built apart (as threads build them) land between what was written before and after
// them, in every kind of writer; a writer into pieces empties the pieces it is given first.
TEST(Archive, PartsLandInOrderInEveryKindOfWriter) {
    const std::vector<std::string> partTexts = {"first", "", std::string(300, 'm'), "last"};
    // Takes the writer by reference, so one sequence of calls runs against each kind of target.
    // The order matters: AddParts, fill each part, CommitParts, and only then the next ordinary
    // write.
    auto write = [&](CArchiveWriter& writer) {
        writer.WriteString("before");
        // The second round shows that parts can be added again after a commit and an ordinary
        // write.
        for (int round = 0; round < 2; ++round) {
            std::span<std::string> parts = writer.AddParts(partTexts.size());
            ASSERT_EQ(parts.size(), partTexts.size());
            for (size_t i = 0; i < parts.size(); ++i) {
                // This is what catches the "stale" text if a writer into pieces hands out a piece
                // without emptying it.
                EXPECT_TRUE(parts[i].empty());
                // Each part gets a writer of its own and holds a complete prefixed string, so
                // joining the parts equals writing the strings in a row.
                CArchiveWriter(parts[i]).WriteString(partTexts[i]);
            }
            writer.CommitParts();
            writer.WriteUInt8(static_cast<uint8_t>(round));
        }
    };
    // The reference result comes from plain single writes, without any parts.
    std::string expected;
    CArchiveWriter single(expected);
    single.WriteString("before");
    for (int round = 0; round < 2; ++round) {
        for (const std::string& text : partTexts)
            single.WriteString(text);
        single.WriteUInt8(static_cast<uint8_t>(round));
    }

    std::string text;
    CArchiveWriter textWriter(text);
    write(textWriter);
    EXPECT_EQ(text, expected);
    Bytes bytes;
    CArchiveWriter bytesWriter(bytes);
    write(bytesWriter);
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), expected);
    std::vector<std::string> pieces(12, "stale");
    // The first pass starts from pieces holding "stale", the second from those holding the first
    // pass's output. The join covers all twelve pieces, so leftovers even in an unused one would
    // show.
    for (int again = 0; again < 2; ++again) {
        CArchiveWriter piecesWriter(pieces);
        write(piecesWriter);
        std::string joined;
        for (const std::string& piece : pieces)
            joined += piece;
        EXPECT_EQ(joined, expected);
    }
}

// The length 3 would fit in one byte but comes here in 16, 32 and 64 bits. Each wider form follows
// an all-ones value of the narrower one: FF, then FF FF, then FF FF FF FF.
TEST(Archive, ReaderAcceptsLongerPrefixFormsThanNeeded) {
    const Bytes forms[] = {
        {0xFF, 0x03, 0x00, 'a', 'b', 'c'},
        {0xFF, 0xFF, 0xFF, 0x03, 0x00, 0x00, 0x00, 'a', 'b', 'c'},
        {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 3, 0, 0, 0, 0, 0, 0, 0, 'a', 'b', 'c'},
    };
    for (const Bytes& form : forms) {
        CArchiveReader reader(form);
        EXPECT_EQ(reader.ReadString(), "abc");
        EXPECT_TRUE(reader.IsAtEnd());
    }
}

// The reader may have to take several prefix bytes before it sees the problem, yet the position
// must be back at 0. In the 64-bit case the 1 + 2 + 4 + 8 = 15 bytes of FF claim a length of
// UINT64_MAX, which would wrap if it were simply added to a position.
TEST(Archive, BadStringsAreRefusedWithoutMoving) {
    struct Case {
        const char* what;
        Bytes bytes;
        EArchiveError kind;
    } cases[] = {
        {"UTF-16 marker", {0xFF, 0xFE, 0xFF, 0x01, 'a', 0}, EArchiveError::kBadFormat},
        {"byte length beyond the end", {0x05, 'a', 'b'}, EArchiveError::kEndOfFile},
        {"byte length one beyond the end", {0x03, 'a', 'b'}, EArchiveError::kEndOfFile},
        {"32-bit length beyond the end",
         {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F, 'a'},
         EArchiveError::kEndOfFile},
        {"64-bit length beyond the end",
         {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
          'a'},
         EArchiveError::kEndOfFile},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CArchiveReader reader(c.bytes);
        EXPECT_EQ(ErrorOf([&] { reader.ReadString(); }), c.kind);
        EXPECT_EQ(reader.Position(), 0u);
    }
}

// A small archive of every kind of field, and the reads that take it apart again.
class ArchiveCut : public ::testing::Test {
protected:
    void SetUp() override {
        CArchiveWriter writer(m_archive);
        writer.WriteBytes("MDSA", 4);
        writer.WriteUInt8(7);
        writer.WriteInt16(-300);
        writer.WriteUInt32(123456789);
        writer.WriteInt64(-5);
        writer.WriteDouble(0.25);
        writer.WriteString("short");
        // 300 characters need the three-byte prefix, so some of the cuts fall inside a long prefix
        // as well.
        writer.WriteString(std::string(300, 'z'));
        writer.WriteCount(2);
        writer.WriteUInt16(11);
        writer.WriteString("item");
        writer.WriteUInt16(12);
        writer.WriteString("");
    }

    // Must mirror SetUp field by field. The reader's exceptions are let out on purpose of the cut
    // test, which hands this call to ErrorOf.
    static void ReadAll(CArchiveReader& reader) {
        std::span<const uint8_t> magic = reader.ReadBytes(4);
        EXPECT_EQ(std::memcmp(magic.data(), "MDSA", 4), 0);
        EXPECT_EQ(reader.ReadUInt8(), 7);
        EXPECT_EQ(reader.ReadInt16(), -300);
        EXPECT_EQ(reader.ReadUInt32(), 123456789u);
        EXPECT_EQ(reader.ReadInt64(), -5);
        EXPECT_EQ(reader.ReadDouble(), 0.25);
        EXPECT_EQ(reader.ReadString(), "short");
        EXPECT_EQ(reader.ReadString(), std::string(300, 'z'));
        // Two items need at least 2 * 3 = 6 bytes. The whole archive has 10 left here: 2 + 5 for
        // "item" and 2 + 1 for the empty text. A cut that leaves fewer than 6 is therefore refused
        // at the count already.
        const size_t count = reader.ReadCount(3); // a 16-bit id and at least a length byte
        std::vector<std::string> items;
        // Reserving comes after ReadCount has checked the count against the bytes left, so a false
        // count cannot ask for a huge block.
        items.reserve(count);
        for (size_t i = 0; i < count; ++i) {
            reader.ReadUInt16();
            items.push_back(reader.ReadString());
        }
        EXPECT_EQ(items, std::vector<std::string>({"item", ""}));
    }

    Bytes m_archive;
};

TEST_F(ArchiveCut, WholeArchiveReads) {
    CArchiveReader reader(m_archive);
    ReadAll(reader);
    EXPECT_TRUE(reader.IsAtEnd());
}

TEST_F(ArchiveCut, EveryCutEndsWithEndOfFile) {
    // The full length is left out because it reads without error. Even the longest cut fails,
    // since the last byte of the archive is the length byte of the empty string.
    for (size_t cut = 0; cut < m_archive.size(); ++cut) {
        SCOPED_TRACE(cut);
        // A buffer of exactly the cut length, so that the address sanitizer sees any read
        // past its end.
        const Bytes truncated(m_archive.begin(), m_archive.begin() + cut);
        CArchiveReader reader(truncated);
        EXPECT_EQ(ErrorOf([&] { ReadAll(reader); }), EArchiveError::kEndOfFile);
        EXPECT_LE(reader.Position(), cut);
    }
}

TEST(Archive, FailedReadLeavesThePositionForAnotherTry) {
    const Bytes bytes = {1, 2, 3};
    CArchiveReader reader(bytes);
    EXPECT_EQ(ErrorOf([&] { reader.ReadUInt32(); }), EArchiveError::kEndOfFile);
    EXPECT_EQ(ErrorOf([&] { reader.ReadBytes(4); }), EArchiveError::kEndOfFile);
    EXPECT_EQ(reader.Position(), 0u);
    // The two refused reads consumed nothing, so the bytes 01 02 are still there and give 0x0201.
    EXPECT_EQ(reader.ReadUInt16(), 0x0201);
    EXPECT_EQ(reader.Remaining(), 1u);
    // Asking for zero bytes is valid and yields an empty span.
    EXPECT_EQ(reader.ReadBytes(0).size(), 0u);
}

TEST(Archive, LyingCountIsRefusedBeforeAnythingIsAllocated) {
    // The count claims 4 billion items; eight bytes follow.
    const Bytes lying = {0xFF, 0xFF, 0xFF, 0xFF, 1, 2, 3, 4, 5, 6, 7, 8};
    CArchiveReader reader(lying);
    // 0xFFFFFFFF items of 4 bytes cannot fit into the 8 bytes after the count.
    EXPECT_EQ(ErrorOf([&] { reader.ReadCount(4); }), EArchiveError::kEndOfFile);
    EXPECT_EQ(reader.Position(), 0u);
    // Without a size per item every item still takes one byte.
    EXPECT_EQ(ErrorOf([&] { reader.ReadCount(0); }), EArchiveError::kEndOfFile);

    // A count fits when count * minBytes is at most the 8 bytes that follow: 2 * 4 = 8 passes, 3 *
    // 4 = 12 does not. A minimum of 0 counts as 1, so 8 passes and 9 fails. Zero items fit
    // whatever their size.
    struct Case {
        uint32_t count;
        size_t minBytes;
        size_t maxCount;
        bool fits;
    } cases[] = {
        {2, 4, SIZE_MAX, true}, // exactly fills the eight bytes
        {3, 4, SIZE_MAX, false},       {8, 0, SIZE_MAX, true},         {9, 0, SIZE_MAX, false},
        {0, SIZE_MAX, SIZE_MAX, true}, {1, SIZE_MAX, SIZE_MAX, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.count);
        Bytes bytes;
        CArchiveWriter writer(bytes);
        writer.WriteCount(c.count);
        // The eight payload bytes that the counts are measured against.
        writer.WriteUInt64(0);
        CArchiveReader countReader(bytes);
        if (c.fits)
            EXPECT_EQ(countReader.ReadCount(c.minBytes, c.maxCount), c.count);
        else
            EXPECT_EQ(ErrorOf([&] { countReader.ReadCount(c.minBytes, c.maxCount); }),
                      EArchiveError::kEndOfFile);
    }

    // A caller's own limit wins even where the items would fit.
    const Bytes twoItems = {2, 0, 0, 0, 1, 2};
    // Two items of one byte do fit into the two bytes left, so only the limit of 1 can refuse
    // them, and the kind is kTooLarge. The last check uses 2^63 + 1 items of 2 bytes: the product,
    // 2^64 + 2, would wrap to 2 and seem to fit.
    CArchiveReader limited(twoItems);
    EXPECT_EQ(ErrorOf([&] { limited.ReadCount(1, 1); }), EArchiveError::kTooLarge);
    // Counts read in another form get the same check, and a huge one cannot overflow it.
    EXPECT_EQ(ErrorOf([&] { limited.CheckCountFits(UINT64_MAX / 2 + 2, 2); }),
              EArchiveError::kEndOfFile);
}

TEST(Archive, WriterRefusesCountsBeyondThirtyTwoBits) {
    // Where size_t has 32 bits, no count can exceed the limit and UINT32_MAX + 1 would wrap to 0.
    if constexpr (sizeof(size_t) > 4) {
        Bytes bytes;
        CArchiveWriter writer(bytes);
        EXPECT_EQ(ErrorOf([&] { writer.WriteCount(size_t{UINT32_MAX} + 1); }),
                  EArchiveError::kTooLarge);
        // The refusal comes before the first byte is written, so the target stays as it was.
        EXPECT_TRUE(bytes.empty());
    }
}

TEST(Archive, StringAndVectorWritersAgree) {
    std::string text;
    Bytes bytes;
    for (CArchiveWriter writer : {CArchiveWriter(text), CArchiveWriter(bytes)}) {
        // 70000 lies above 65533, so this string takes the 32-bit length form: 7 + 70000 bytes,
        // then 4 for the integer.
        writer.WriteString(std::string(70000, 'q'));
        writer.WriteInt32(-1);
    }
    // Equal sizes must hold before memcmp, which reads bytes.size() bytes from both buffers.
    ASSERT_EQ(text.size(), bytes.size());
    EXPECT_EQ(std::memcmp(text.data(), bytes.data(), bytes.size()), 0);
}

} // namespace
} // namespace tollaven
