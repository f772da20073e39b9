/*
 * Exercises CPropertyMap in memory: reading, converting, writing, merging and locking. Much
 * depends on the sparse flag, which is on by default: absent ids then read as zero or empty,
 * getters convert between types, and setting zero or empty text removes the entry. Strict mode
 * stores such values and refuses mismatched reads. The write tests watch the change stamp beside
 * the value, as the two do not always move together. A derived map shows that compound operations
 * go through the virtual methods.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/settings/property_map.h"
#include "platform/kernel/archive.h"

namespace tollaven {
namespace {

constexpr uint16_t kId = 1;
constexpr uint16_t kOtherId = 2;
const uint8_t kBytes[] = {1, 2, 3, 4};

// A map holding a double at `id`: no setter stores one, only a loaded archive does.
void LoadDouble(CPropertyMap& map, uint16_t id, double value) {
    std::string bytes = "MDSA";
    CArchiveWriter writer(bytes);
    // One entry is written by hand after the full tag: count, id, type, payload. Loading it
    // replaces what the map held, so a caller has to load the double before setting other values.
    writer.WriteUInt32(1);
    writer.WriteUInt16(id);
    writer.WriteUInt8(kPropDouble);
    writer.WriteDouble(value);
    CArchiveReader reader(bytes);
    map.Serialize(reader);
}

TEST(PropertyMap, AbsentIdsReadAsZeroOnlyInSparseMode) {
    CPropertyMap map;
    // The outputs start with stale values to show that the getters overwrite them even when the id
    // is absent.
    int32_t number = 42;
    int64_t wide = 42;
    std::string text = "stale";
    int32_t size = 42;
    EXPECT_FALSE(map.Has(kId));
    EXPECT_EQ(map.GetType(kId), kPropNone);
    EXPECT_TRUE(map.GetInt(kId, number));
    EXPECT_TRUE(map.GetInt64(kId, wide));
    EXPECT_TRUE(map.GetText(kId, text));
    EXPECT_TRUE(map.GetBlobSize(kId, size));
    EXPECT_EQ(number, 0);
    EXPECT_EQ(wide, 0);
    EXPECT_EQ(text, "");
    EXPECT_EQ(size, 0);
    EXPECT_EQ(map.GetChangeStamp(), 0u);

    // Strict mode reports the absence through the return value, yet the output is still reset.
    map.SetSparse(false);
    number = 42;
    text = "stale";
    EXPECT_FALSE(map.GetInt(kId, number));
    EXPECT_FALSE(map.GetText(kId, text));
    EXPECT_EQ(number, 0);
    EXPECT_EQ(text, "");
}

TEST(PropertyMap, GettersConvertOnlyInSparseMode) {
    CPropertyMap map;
    map.SetText(kId, "12");
    int32_t number = 0;
    EXPECT_TRUE(map.GetInt(kId, number));
    EXPECT_EQ(number, 12);
    // The stored text is untouched by the switch; the map just stops converting it, and the
    // refused read sets the output to 0.
    map.SetSparse(false);
    EXPECT_FALSE(map.GetInt(kId, number));
    EXPECT_EQ(number, 0);
    std::string text;
    EXPECT_TRUE(map.GetText(kId, text));
    EXPECT_EQ(text, "12");

    map.SetSparse(true);
    map.SetInt64(kOtherId, int64_t{1} << 40);
    EXPECT_TRUE(map.GetText(kOtherId, text));
    EXPECT_EQ(text, "1099511627776");
}

// One row of the write table. The stamp is sampled between setup and operation, so stampAdvances
// speaks of the operation alone.
struct CWriteCase {
    const char* name;
    bool sparse;
    std::function<void(CPropertyMap&)> setup;
    std::function<void(CPropertyMap&)> operation;
    bool stampAdvances;
    EPropType type;   // of kId afterwards; kPropNone when absent
    const char* text; // kId read as text afterwards
};

// Adding follows other rules than setting: 3 plus -3 keeps an int 0 instead of removing the entry,
// 3 plus 2^33 widens to the int64 8589934595, and adding 5 to the text "n" appends to give "n5".
// Bit numbers wrap at 32, so setting bit 33 on 1 sets bit 1 and gives 3.
TEST(PropertyMap, WritingRulesAndStamps) {
    auto none = [](CPropertyMap&) {};
    auto setInt = [](int32_t v) { return [v](CPropertyMap& m) { m.SetInt(kId, v); }; };
    auto setText = [](const char* t) { return [t](CPropertyMap& m) { m.SetText(kId, t); }; };
    auto setBlob = [](CPropertyMap& m) { m.SetBlob(kId, kBytes, 4); };
    auto other = [](CPropertyMap& m) { m.SetInt(kOtherId, 9); };
    // In sparse mode an int is compared with the present value after conversion: 5 over text "5"
    // changes neither type nor stamp, and 0 over text "0" removes the entry without a new stamp.
    // Text is not compared, so the same text again advances the stamp. Empty text on an absent id
    // advances it only if the map holds other values. Strict mode stores int 0 on an absent id but
    // leaves the stamp alone.
    const CWriteCase cases[] = {
        {"int 0 on absent", true, none, setInt(0), false, kPropNone, ""},
        {"int 0 on 7 removes", true, setInt(7), setInt(0), true, kPropNone, ""},
        {"int 0 on text 0 removes quietly", true, setText("0"), setInt(0), false, kPropNone, ""},
        {"int 0 on blob removes", true, setBlob, setInt(0), true, kPropNone, ""},
        {"int 5 on text 5 keeps the text", true, setText("5"), setInt(5), false, kPropText, "5"},
        {"int 5 on int 5", true, setInt(5), setInt(5), false, kPropInt, "5"},
        {"int 6 on int 5", true, setInt(5), setInt(6), true, kPropInt, "6"},
        {"int 3 on absent", true, none, setInt(3), true, kPropInt, "3"},
        {"int64 5 on int 5", true, setInt(5), [](CPropertyMap& m) { m.SetInt64(kId, 5); }, false,
         kPropInt, "5"},
        {"int64 on absent", true, none,
         [](CPropertyMap& m) { m.SetInt64(kId, -(int64_t{1} << 40)); }, true, kPropInt64,
         "-1099511627776"},
        {"int64 0 on int64 removes", true, [](CPropertyMap& m) { m.SetInt64(kId, 8); },
         [](CPropertyMap& m) { m.SetInt64(kId, 0); }, true, kPropNone, ""},
        {"strict: int 0 on absent stores 0", false, none, setInt(0), false, kPropInt, "0"},
        {"strict: int 5 on text 5 replaces", false, setText("5"), setInt(5), true, kPropInt, "5"},
        {"strict: int 0 on blob replaces", false, setBlob, setInt(0), true, kPropInt, "0"},
        {"empty text on absent, map empty", true, none, setText(""), false, kPropNone, ""},
        {"empty text on absent, other values", true, other, setText(""), true, kPropNone, ""},
        {"same text again", true, setText("a"), setText("a"), true, kPropText, "a"},
        {"strict: empty text stored", false, none, setText(""), true, kPropText, ""},
        {"text of n characters", true, none, [](CPropertyMap& m) { m.SetTextN(kId, "abcdef", 3); },
         true, kPropText, "abc"},
        {"null text of n characters removes", true, setText("x"),
         [](CPropertyMap& m) { m.SetTextN(kId, nullptr, 3); }, true, kPropNone, ""},
        {"null blob removes", true, setBlob, [](CPropertyMap& m) { m.SetBlob(kId, nullptr, 4); },
         true, kPropNone, ""},
        {"blob stored", true, none, setBlob, true, kPropBlob, ""},
        {"remove absent", true, other, [](CPropertyMap& m) { EXPECT_FALSE(m.Remove(kId)); }, false,
         kPropNone, ""},
        {"remove present", true, setInt(4), [](CPropertyMap& m) { EXPECT_TRUE(m.Remove(kId)); },
         true, kPropNone, ""},
        {"remove all of nothing", true, none, [](CPropertyMap& m) { m.RemoveAll(); }, true,
         kPropNone, ""},
        {"add 0", true, none, [](CPropertyMap& m) { m.AddInt(kId, 0); }, false, kPropNone, ""},
        {"add 3 to absent", true, none, [](CPropertyMap& m) { m.AddInt(kId, 3); }, true, kPropInt,
         "3"},
        {"add -3 to 3 keeps 0", true, setInt(3), [](CPropertyMap& m) { m.AddInt(kId, -3); }, true,
         kPropInt, "0"},
        {"add int64 to int", true, setInt(3),
         [](CPropertyMap& m) { m.AddInt64(kId, int64_t{1} << 33); }, true, kPropInt64,
         "8589934595"},
        {"add int to text", true, setText("n"), [](CPropertyMap& m) { m.AddInt(kId, 5); }, true,
         kPropText, "n5"},
        {"set bit", true, setInt(1), [](CPropertyMap& m) { m.SetBit(kId, 33, true); }, true,
         kPropInt, "3"},
        {"clear the last bit removes", true, setInt(4),
         [](CPropertyMap& m) { m.SetBit(kId, 2, false); }, true, kPropNone, ""},
    };
    for (const CWriteCase& c : cases) {
        SCOPED_TRACE(c.name);
        CPropertyMap map;
        map.SetSparse(c.sparse);
        c.setup(map);
        const uint32_t before = map.GetChangeStamp();
        c.operation(map);
        EXPECT_EQ(map.GetChangeStamp() != before, c.stampAdvances);
        EXPECT_EQ(map.GetType(kId), c.type);
        // Reads the result through a sparse copy, since a strict map would refuse to give an int
        // as text. An absent id and a blob both come out as empty text, which is why the type is
        // checked separately.
        CPropertyMap reader(map);
        reader.SetSparse(true);
        std::string text;
        reader.GetText(kId, text);
        EXPECT_EQ(text, c.text);
    }
}

TEST(PropertyMap, StampsNeverRepeatWithinOneMillisecond) {
    CPropertyMap map;
    uint32_t last = map.GetChangeStamp();
    int stepsOfOne = 0;
    for (int i = 0; i < 1000; ++i) {
        map.SetText(kId, "x");
        const uint32_t stamp = map.GetChangeStamp();
        // Storing the same text counts as a change, so the stamp must rise strictly on each pass,
        // even for two passes within the same millisecond.
        ASSERT_GT(stamp, last);
        stepsOfOne += stamp == last + 1 ? 1 : 0;
        last = stamp;
    }
    // A thousand stores take far less than a thousand milliseconds.
    EXPECT_GT(stepsOfOne, 0);
}

TEST(PropertyMap, TestBitReadsTheBitModulo32) {
    CPropertyMap map;
    map.SetInt(kId, 2);
    // Bit 33 is bit 1 after the modulo, and 2 has just that bit set.
    EXPECT_TRUE(map.TestBit(kId, 33));
    EXPECT_TRUE(map.TestBit(kId, 1));
    EXPECT_FALSE(map.TestBit(kId, 0));
    EXPECT_FALSE(map.TestBit(kOtherId, 1));
    map.SetBit(kId, 31, true);
    EXPECT_TRUE(map.TestBit(kId, 31));
    int32_t value = 0;
    map.GetInt(kId, value);
    // Bit 31 is the sign bit, so the int32 is negative now and is compared as unsigned: 0x80000000
    // plus the earlier 2.
    EXPECT_EQ(static_cast<uint32_t>(value), 0x80000002u);
}

TEST(PropertyMap, BlobReads) {
    CPropertyMap map;
    map.SetBlob(kId, kBytes, 4);
    map.SetText(kOtherId, "text");

    std::array<uint8_t, 8> buffer{};
    // The size goes in as the room in the buffer and comes out as the number of bytes copied. Room
    // for 2 of the 4 bytes gives a shortened read that still succeeds, and buffer[2] keeps its 0.
    int32_t size = 2;
    EXPECT_TRUE(map.GetBlob(kId, buffer.data(), size));
    EXPECT_EQ(size, 2);
    EXPECT_EQ(buffer[1], 2);
    EXPECT_EQ(buffer[2], 0);
    size = 8;
    EXPECT_TRUE(map.GetBlob(kId, buffer.data(), size));
    EXPECT_EQ(size, 4);
    size = 8;
    // A value of another type fails and leaves the size alone, whereas GetBlobSize sets it to 0 in
    // that case. An absent id succeeds with size 0, as the map is sparse.
    EXPECT_FALSE(map.GetBlob(kOtherId, buffer.data(), size));
    EXPECT_EQ(size, 8);
    EXPECT_TRUE(map.GetBlob(9, buffer.data(), size));
    EXPECT_EQ(size, 0);

    EXPECT_TRUE(map.GetBlobSize(kId, size));
    EXPECT_EQ(size, 4);
    EXPECT_FALSE(map.GetBlobSize(kOtherId, size));
    EXPECT_EQ(size, 0);

    int32_t length = -1;
    const uint8_t* data = map.GetBlobPtr(kId, length);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(length, 4);
    EXPECT_EQ(data[3], 4);
    EXPECT_EQ(map.GetBlobPtr(kOtherId, length), nullptr);
    EXPECT_EQ(length, 0);

    // A locked map may be changed by another thread as soon as the pointer is out.
    map.SetOwnLock(true);
    EXPECT_EQ(map.GetBlobPtr(kId, length), nullptr);
    EXPECT_EQ(length, 0);
}

TEST(PropertyMap, CopyReplacesOrMergesThroughAFilter) {
    CPropertyMap source;
    source.SetInt(1, 10);
    source.SetText(2, "two");
    source.SetInt(3, 30);
    // Giving the source the other mode lets the test tell that a merge keeps the target's mode
    // while assignment takes over the source's.
    source.SetSparse(false);

    CPropertyMap merged;
    merged.SetInt(1, 99);
    merged.SetInt(4, 40);
    const uint32_t before = merged.GetChangeStamp();
    // The filter returns true for ids to be copied. Id 3 stays out, id 1 changes from 99 to 10,
    // and id 4, which the source lacks, survives the merge.
    merged.Copy(source, false, [](uint16_t id) { return id != 3; });
    EXPECT_NE(merged.GetChangeStamp(), before);
    EXPECT_TRUE(merged.IsSparse());
    EXPECT_EQ(merged.GetType(3), kPropNone);
    int32_t value = 0;
    merged.GetInt(1, value);
    EXPECT_EQ(value, 10);
    merged.GetInt(4, value);
    EXPECT_EQ(value, 40);

    CPropertyMap replaced;
    replaced.SetInt(4, 40);
    replaced = source;
    EXPECT_FALSE(replaced.IsSparse());
    EXPECT_FALSE(replaced.Has(4));
    EXPECT_TRUE(replaced.Has(3));
    EXPECT_FALSE(replaced.HasLock());

    CPropertyMap empty;
    // Passing true replaces the contents, so an empty source clears the target.
    replaced.Copy(empty, true);
    EXPECT_FALSE(replaced.Has(1));
    replaced.Copy(replaced, true); // nothing
}

TEST(PropertyMap, CopyConstructorTakesValuesButNoLock) {
    CPropertyMap source(true);
    source.SetText(kId, "a");
    source.SetBlob(kOtherId, kBytes, 4);
    CPropertyMap copy(source);
    EXPECT_FALSE(copy.HasLock());
    EXPECT_TRUE(source.HasLock());
    // Taking over the source's values counts as a change of the new map, which moves its stamp
    // past the initial 0.
    EXPECT_GT(copy.GetChangeStamp(), 0u);
    std::string text;
    copy.GetText(kId, text);
    EXPECT_EQ(text, "a");
    // Shortening the source's blob afterwards must not reach the copy, which still has its 4
    // bytes.
    source.SetBlob(kOtherId, kBytes, 2);
    int32_t size = 0;
    copy.GetBlobSize(kOtherId, size);
    EXPECT_EQ(size, 4);
}

// CopyTo hands values over through the target's setters, and none of them takes a double, so id 5
// does not arrive. Copy, by contrast, does carry doubles across.
TEST(PropertyMap, CopyToSkipsDoubles) {
    CPropertyMap source;
    LoadDouble(source, 5, 2.5);
    source.SetInt(1, 7);
    source.SetInt64(2, int64_t{1} << 40);
    source.SetText(3, "t");
    source.SetBlob(4, kBytes, 4);
    CPropertyMap target;
    target.SetSparse(false);
    source.CopyTo(target);
    EXPECT_EQ(target.GetType(1), kPropInt);
    EXPECT_EQ(target.GetType(2), kPropInt64);
    EXPECT_EQ(target.GetType(3), kPropText);
    EXPECT_EQ(target.GetType(4), kPropBlob);
    EXPECT_EQ(target.GetType(5), kPropNone);
}

// Ids below 8 live in fields of the derived class, as the site item's filter does.
class CFieldMap : public CPropertyMap {
public:
    // An id below 8 counts as present even while its field is 0.
    bool Has(uint16_t id) const override { return id < 8 || CPropertyMap::Has(id); }
    bool GetInt(uint16_t id, int32_t& out) const override {
        if (id >= 8)
            return CPropertyMap::GetInt(id, out);
        out = fields[id];
        return true;
    }
    // Diverts ids below 8 to the array, so the base map gets no entry for them.
    void SetInt(uint16_t id, int32_t value) override {
        if (id < 8)
            fields[id] = value;
        else
            CPropertyMap::SetInt(id, value);
    }
    // Clears both stores: the fields here and, through the base call, the ids from 8 up.
    void RemoveAll() override {
        ++removeAllCalls;
        fields = {};
        CPropertyMap::RemoveAll();
    }

    std::array<int32_t, 8> fields{};
    int removeAllCalls = 0;
};

TEST(PropertyMap, CompoundOperationsReachTheOverrides) {
    CFieldMap map;
    // SetBit has to write through the overridden SetInt: bit 3 turns field 2 from 0 into 8.
    map.SetBit(2, 3, true);
    EXPECT_EQ(map.fields[2], 8);
    EXPECT_TRUE(map.TestBit(2, 3));
    // The qualified call bypasses the override and so shows that the base map stored nothing for
    // id 2.
    EXPECT_FALSE(map.CPropertyMap::Has(2));

    CPropertyMap source;
    source.SetInt(5, 55);
    source.SetInt(9, 99);
    source.CopyTo(map);
    EXPECT_EQ(map.fields[5], 55);
    EXPECT_TRUE(map.CPropertyMap::Has(9));

    map.fields[1] = 1;
    // Even the empty tag, which brings no values, must clear the map through the virtual
    // RemoveAll, or the derived fields would keep their old contents.
    std::string bytes = "MDSE";
    CArchiveReader reader(bytes);
    map.Serialize(reader);
    EXPECT_EQ(map.removeAllCalls, 1);
    EXPECT_EQ(map.fields[1], 0);
}

TEST(PropertyMap, LocksCanBeOwnedSharedOrDropped) {
    CPropertyMap map;
    EXPECT_FALSE(map.HasLock());
    map.SetOwnLock(true);
    EXPECT_TRUE(map.HasLock());
    map.SetOwnLock(false);
    EXPECT_FALSE(map.HasLock());

    // Attaching with false leaves ownership with the caller, so the lock must outlive both maps;
    // being static, it does.
    static CCriticalSection shared;
    CPropertyMap first;
    CPropertyMap second(true);
    first.AttachLock(&shared, false);
    second.AttachLock(&shared, false);
    shared.Lock();
    first.SetInt(kId, 1); // the lock is re-entrant for its holder
    second.SetInt(kId, 2);
    shared.Unlock();
    // Passing true hands the new lock to the map, which is then responsible for deleting it.
    first.AttachLock(new CCriticalSection, true);
    EXPECT_TRUE(first.HasLock());
}

} // namespace
} // namespace tollaven
