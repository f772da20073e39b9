#include <gtest/gtest.h>

#include <random>
#include <unordered_map>

#include "core/items/item_id_table.h"

namespace tollaven {
namespace {

// A long random run of inserts, moves and erases against a standard map: taking ids out must
// never hide an id whose probe passed the freed slot, and growing must keep every entry.
TEST(ItemIdTable, AgreesWithAMapOverARandomRun) {
    CItemIdTable table;
    std::unordered_map<uint32_t, uint32_t> expected;
    std::mt19937 random(7);
    // Few distinct ids, so that erases and re-inserts of the same ids meet in crowded runs.
    std::uniform_int_distribution<uint32_t> anyId(1, 3000);
    for (uint32_t step = 0; step < 200000; ++step) {
        const uint32_t id = anyId(random);
        switch (random() % 4) {
        case 0:
        case 1:
            EXPECT_EQ(table.Insert(id, step), expected.emplace(id, step).second) << id;
            break;
        case 2:
            EXPECT_EQ(table.Erase(id), expected.erase(id) == 1) << id;
            break;
        default:
            table.Move(id, step);
            if (auto found = expected.find(id); found != expected.end())
                found->second = step;
        }
        ASSERT_EQ(table.GetCount(), expected.size());
    }
    for (uint32_t id = 0; id <= 3001; ++id) {
        auto found = expected.find(id);
        EXPECT_EQ(table.Find(id), found == expected.end() ? CItemIdTable::kNone : found->second)
            << id;
    }
}

// Ids handed out one after another, as items get them, including 0 and the highest id.
TEST(ItemIdTable, KeepsConsecutiveAndExtremeIdsAcrossReserveAndClear) {
    CItemIdTable table;
    EXPECT_EQ(table.Find(5), CItemIdTable::kNone);
    EXPECT_FALSE(table.Erase(5));
    table.Reserve(100000);
    const uint32_t extremes[] = {0, UINT32_MAX};
    for (uint32_t id : extremes)
        EXPECT_TRUE(table.Insert(id, 1));
    for (uint32_t id = 1; id <= 100000; ++id)
        ASSERT_TRUE(table.Insert(id, id + 10));
    EXPECT_FALSE(table.Insert(77, 0));
    EXPECT_EQ(table.Find(77), 87u);
    for (uint32_t id : extremes)
        EXPECT_EQ(table.Find(id), 1u);
    EXPECT_EQ(table.GetCount(), 100002u);
    table.Clear();
    EXPECT_EQ(table.GetCount(), 0u);
    EXPECT_EQ(table.Find(77), CItemIdTable::kNone);
    EXPECT_TRUE(table.Insert(77, 3));
    EXPECT_EQ(table.Find(77), 3u);
}

} // namespace
} // namespace tollaven
