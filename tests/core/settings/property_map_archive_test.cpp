/*
 * Pins down the bytes that CPropertyMap::Serialize writes and how it reads them back. A map with
 * values is stored as a full tag, a 32-bit count and then entries of 16-bit id, type byte and
 * payload, with numbers low byte first and ids ascending; a map without values is just the empty
 * tag. Store and Load wrap one Serialize call each. Many checks compare raw bytes, so a change of
 * layout shows up even if storing and loading still agree with each other.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "core/settings/property_map.h"
#include "platform/kernel/archive.h"

namespace tollaven {
namespace {

using Bytes = std::vector<uint8_t>;

// The bytes must be in the vector by the time Serialize returns, since the result is taken while
// the writer is still alive.
Bytes Store(const CPropertyMap& map) {
    Bytes bytes;
    CArchiveWriter writer(bytes);
    map.Serialize(writer);
    return bytes;
}

void Load(CPropertyMap& map, const Bytes& bytes) {
    CArchiveReader reader(bytes);
    map.Serialize(reader);
}

Bytes Concat(std::initializer_list<Bytes> parts) {
    Bytes all;
    for (const Bytes& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

const Bytes kFullTag = {'M', 'D', 'S', 'A'};
const Bytes kEmptyTag = {'M', 'D', 'S', 'E'};

TEST(PropertyMapArchive, ByteVectors) {
    CPropertyMap map;
    EXPECT_EQ(Store(map), kEmptyTag);

    // The value needs both halves of an int64: the low word 2 comes out as 2, 0, 0, 0 and the high
    // word 1 as 1, 0, 0, 0. Id 0x0102 likewise starts with its low byte.
    map.SetInt64(0x0102, (int64_t{1} << 32) + 2);
    EXPECT_EQ(Store(map),
              Concat({kFullTag, {1, 0, 0, 0}, {0x02, 0x01, 2}, {2, 0, 0, 0, 1, 0, 0, 0}}));

    map.RemoveAll();
    // Id 7 goes in before id 3, yet id 3 is written first. The blob carries type 5 and a 32-bit
    // length ahead of its data.
    map.SetInt(7, -2);
    map.SetBlob(3, "\xAA\xBB", 2);
    EXPECT_EQ(Store(map), Concat({kFullTag,
                                  {2, 0, 0, 0},
                                  {3, 0, 5, 2, 0, 0, 0, 0xAA, 0xBB},
                                  {7, 0, 1, 0xFE, 0xFF, 0xFF, 0xFF}}));

    // The last removal leaves a map without values.
    map.SetInt(7, 0);
    map.SetBlob(3, nullptr, 0);
    EXPECT_EQ(Store(map), kEmptyTag);
}

// Lengths up to 254 take one byte; 0xFF announces a 16-bit length and 0xFF 0xFF 0xFF a 32-bit one.
// So 300 = 0x012C gives FF 2C 01, and 70000 = 0x00011170 ends in 70 11 01 00.
TEST(PropertyMapArchive, StringLengthPrefixes) {
    struct Case {
        size_t length;
        Bytes prefix;
    } cases[] = {
        {254, {254}},
        {255, {0xFF, 0xFF, 0x00}},
        {300, {0xFF, 0x2C, 0x01}},
        {0xFFFD, {0xFF, 0xFD, 0xFF}},
        {70000, {0xFF, 0xFF, 0xFF, 0x70, 0x11, 0x01, 0x00}},
    };
    for (const Case& c : cases) {
        CPropertyMap map;
        map.SetText(1, std::string(c.length, 'x'));
        const Bytes bytes = Store(map);
        const Bytes header = Concat({kFullTag, {1, 0, 0, 0}, {1, 0, 4}});
        // Stops on a short result, because the iterators below would run past its end.
        ASSERT_EQ(bytes.size(), header.size() + c.prefix.size() + c.length) << c.length;
        EXPECT_EQ(
            Bytes(bytes.begin() + header.size(), bytes.begin() + header.size() + c.prefix.size()),
            c.prefix)
            << c.length;
        CPropertyMap again;
        Load(again, bytes);
        std::string text;
        again.GetText(1, text);
        EXPECT_EQ(text.size(), c.length);
    }
}

TEST(PropertyMapArchive, EveryStorableTypeRoundTrips) {
    CPropertyMap map;
    map.SetInt(1, -123456);
    map.SetInt64(2, INT64_MIN);
    // The explicit length of 7 keeps the zero byte and the x after it, which a plain C string
    // would drop.
    map.SetText(3, std::string("caf\xC3\xA9\0x", 7));
    map.SetBlob(4, "\x00\x01\x02", 3);
    // A double enters only through a loaded archive.
    const Bytes withDouble =
        Concat({kFullTag, {1, 0, 0, 0}, {9, 0, 3}, {0, 0, 0, 0, 0, 0, 0xF8, 0x3F}});
    CPropertyMap doubles;
    Load(doubles, withDouble);
    // Passing false merges, so ids 1 to 4 stay beside the double, whose bytes spell
    // 0x3FF8000000000000, or 1.5.
    map.Copy(doubles, false);

    CPropertyMap again;
    Load(again, Store(map));
    EXPECT_EQ(Store(again), Store(map));
    EXPECT_EQ(again.GetType(9), kPropDouble);
    std::string text;
    again.GetText(9, text);
    EXPECT_EQ(text, "1.5000000000");
    again.GetText(3, text);
    EXPECT_EQ(text, std::string("caf\xC3\xA9\0x", 7));
}

TEST(PropertyMapArchive, LoadingReadsOddTypeBytesAsTheFormatSays) {
    // Type 9 reads as a 4-byte int; types 0 and 6 carry nothing and leave an int 0.
    const Bytes bytes =
        Concat({kFullTag, {3, 0, 0, 0}, {1, 0, 9, 5, 0, 0, 0}, {2, 0, 0}, {3, 0, 6}});
    CPropertyMap map;
    Load(map, bytes);
    int32_t value = 0;
    EXPECT_EQ(map.GetType(1), kPropInt);
    map.GetInt(1, value);
    EXPECT_EQ(value, 5);
    EXPECT_EQ(map.GetType(2), kPropInt);
    EXPECT_EQ(map.GetType(3), kPropInt);
    // The variable still holds 5 here, so a 0 proves that this read wrote it.
    map.GetInt(3, value);
    EXPECT_EQ(value, 0);
}

TEST(PropertyMapArchive, RepeatedAndUnorderedIdsLoadAsIfStoredInTurn) {
    // A repeated id takes the later value, except that a type carrying nothing keeps the
    // earlier one; ids out of order (a made-up file) load the same and are written sorted.
    const Bytes inOrder =
        Concat({kFullTag, {3, 0, 0, 0}, {1, 0, 1, 4, 0, 0, 0}, {1, 0, 0}, {2, 0, 1, 8, 0, 0, 0}});
    // Id 2 takes 8 and id 1 takes 9; then type 6 leaves the 8 in place and the last entry turns
    // the 9 into 4. Four entries end as two values.
    const Bytes unordered = Concat({kFullTag,
                                    {4, 0, 0, 0},
                                    {2, 0, 1, 8, 0, 0, 0},
                                    {1, 0, 1, 9, 0, 0, 0},
                                    {2, 0, 6},
                                    {1, 0, 1, 4, 0, 0, 0}});
    for (const Bytes& bytes : {inOrder, unordered}) {
        CPropertyMap map;
        Load(map, bytes);
        EXPECT_EQ(map.GetIntValue(1), 4);
        EXPECT_EQ(map.GetIntValue(2), 8);
        EXPECT_EQ(Store(map),
                  Concat({kFullTag, {2, 0, 0, 0}, {1, 0, 1, 4, 0, 0, 0}, {2, 0, 1, 8, 0, 0, 0}}));
    }
}

TEST(PropertyMapArchive, AnythingButTheFullTagLoadsAnEmptyMap) {
    for (const Bytes& bytes : {kEmptyTag, Bytes{'M', 'D'}, Bytes{}, Bytes{'X', 'D', 'S', 'A', 1}}) {
        CPropertyMap map;
        map.SetInt(1, 1);
        Load(map, bytes);
        EXPECT_FALSE(map.Has(1));
        EXPECT_EQ(Store(map), kEmptyTag);
    }
    CPropertyMap zero;
    Load(zero, Concat({kFullTag, {0, 0, 0, 0}}));
    EXPECT_EQ(Store(zero), kEmptyTag);
}

// A count or blob length with the sign bit set is a bad format, while a large positive one, such
// as the count 0x0FFFFFFF, runs out of input instead.
TEST(PropertyMapArchive, HostileInputFailsBeforeAllocatingAndLeavesTheMapEmpty) {
    struct Case {
        const char* name;
        Bytes bytes;
        EArchiveError error;
    } cases[] = {
        {"count beyond the input", Concat({kFullTag, {0xFF, 0xFF, 0xFF, 0x0F}, {1, 0, 1}}),
         EArchiveError::kEndOfFile},
        {"negative count", Concat({kFullTag, {0, 0, 0, 0x80}}), EArchiveError::kBadFormat},
        {"negative blob length",
         Concat({kFullTag, {1, 0, 0, 0}, {1, 0, 5, 0xFF, 0xFF, 0xFF, 0xFF}}),
         EArchiveError::kBadFormat},
        {"blob beyond the input",
         Concat({kFullTag, {1, 0, 0, 0}, {1, 0, 5, 0x00, 0x00, 0x00, 0x7F, 1, 2}}),
         EArchiveError::kEndOfFile},
        {"string beyond the input",
         Concat({kFullTag, {1, 0, 0, 0}, {1, 0, 4, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F}}),
         EArchiveError::kEndOfFile},
        {"ends inside an entry",
         Concat({kFullTag, {2, 0, 0, 0}, {1, 0, 1, 5, 0, 0, 0}, {2, 0, 2, 1}}),
         EArchiveError::kEndOfFile},
        {"ends before the count", Concat({kFullTag, {1, 0}}), EArchiveError::kEndOfFile},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CPropertyMap map;
        map.SetInt(1, 1);
        try {
            Load(map, c.bytes);
            ADD_FAILURE() << "loaded";
        } catch (const CArchiveException& error) {
            EXPECT_EQ(error.GetKind(), c.error);
        }
        // Neither the earlier value nor entries read before the failure may remain: "ends inside
        // an entry" delivers a whole id 1 before id 2 breaks off.
        EXPECT_FALSE(map.Has(1));
        EXPECT_EQ(Store(map), kEmptyTag);
    }
}

} // namespace
} // namespace tollaven
