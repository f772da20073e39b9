#pragma once
// Where each item of a data item set stands in the set's list, by item id: one block of slots
// with open addressing. A loaded queue puts a million items into the project's set at once, and
// a node-based map would make (and later touch and free) one heap block for each.

#include <cstddef>
#include <cstdint>
#include <memory>

namespace tollaven {

class CItemIdTable {
public:
    static constexpr uint32_t kNone = UINT32_MAX;

    // The position of `id`, or kNone.
    uint32_t Find(uint32_t id) const;
    // Adds `id` at `position` (not kNone); false, and nothing changes, when the id is there.
    bool Insert(uint32_t id, uint32_t position);
    // Moves an id that is there to another position.
    void Move(uint32_t id, uint32_t position);
    // Takes `id` out; false when it was not there.
    bool Erase(uint32_t id);
    void Clear();
    // Makes room for `count` ids in all without a further rehash.
    void Reserve(size_t count);
    size_t GetCount() const { return m_count; }

private:
    struct CSlot {
        uint32_t id = 0;
        uint32_t position = kNone; // kNone: the slot is free
    };

    // The slot holding `id`, or the free slot where the probe for it ended.
    size_t Probe(uint32_t id) const;
    size_t Home(uint32_t id) const;
    void Rehash(size_t slotCount);

    std::unique_ptr<CSlot[]> m_slots;
    size_t m_slotCount = 0; // 0 or a power of two
    size_t m_count = 0;
};

} // namespace tollaven
