#include "core/items/item_id_table.h"

#include <bit>

namespace tollaven {

namespace {

// At most three quarters of the slots are used, so every probe soon meets a free one.
bool IsOverLoaded(size_t count, size_t slotCount) {
    return count * 4 > slotCount * 3;
}

} // namespace

// Ids are handed out one after another, so the multiplier spreads neighbours over the table
// and the high bits of the product, which every id's bits reach, pick the slot.
size_t CItemIdTable::Home(uint32_t id) const {
    const uint64_t mixed = static_cast<uint64_t>(id) * 0x9E3779B97F4A7C15ULL;
    return static_cast<size_t>(mixed >> 32) & (m_slotCount - 1);
}

size_t CItemIdTable::Probe(uint32_t id) const {
    const size_t mask = m_slotCount - 1;
    size_t i = Home(id);
    while (m_slots[i].position != kNone && m_slots[i].id != id)
        i = (i + 1) & mask;
    return i;
}

uint32_t CItemIdTable::Find(uint32_t id) const {
    if (m_count == 0)
        return kNone;
    return m_slots[Probe(id)].position;
}

bool CItemIdTable::Insert(uint32_t id, uint32_t position) {
    if (m_slotCount == 0 || IsOverLoaded(m_count + 1, m_slotCount))
        Rehash(m_slotCount == 0 ? 16 : m_slotCount * 2);
    CSlot& slot = m_slots[Probe(id)];
    if (slot.position != kNone)
        return false;
    slot = {id, position};
    ++m_count;
    return true;
}

void CItemIdTable::Move(uint32_t id, uint32_t position) {
    if (m_count == 0)
        return;
    CSlot& slot = m_slots[Probe(id)];
    if (slot.position != kNone)
        slot.position = position;
}

// Linear probing without markers for taken-out ids: the entries after the freed slot that
// could sit in it move back, so that no probe meets a gap before its id.
bool CItemIdTable::Erase(uint32_t id) {
    if (m_count == 0)
        return false;
    const size_t mask = m_slotCount - 1;
    size_t hole = Probe(id);
    if (m_slots[hole].position == kNone)
        return false;
    for (size_t next = (hole + 1) & mask; m_slots[next].position != kNone;
         next = (next + 1) & mask) {
        // The entry may fill the hole when its home is not between the hole and it.
        const size_t home = Home(m_slots[next].id);
        if (((next - home) & mask) >= ((next - hole) & mask)) {
            m_slots[hole] = m_slots[next];
            hole = next;
        }
    }
    m_slots[hole] = CSlot{};
    --m_count;
    return true;
}

void CItemIdTable::Clear() {
    m_slots.reset();
    m_slotCount = 0;
    m_count = 0;
}

void CItemIdTable::Reserve(size_t count) {
    if (count == 0 || !IsOverLoaded(count, m_slotCount))
        return;
    size_t slotCount = std::bit_ceil(count + count / 3 + 1);
    while (IsOverLoaded(count, slotCount))
        slotCount *= 2;
    Rehash(slotCount);
}

void CItemIdTable::Rehash(size_t slotCount) {
    const std::unique_ptr<CSlot[]> old = std::move(m_slots);
    const size_t oldCount = m_slotCount;
    m_slots = std::make_unique<CSlot[]>(slotCount);
    m_slotCount = slotCount;
    for (size_t i = 0; i < oldCount; ++i) {
        if (old[i].position != kNone)
            m_slots[Probe(old[i].id)] = old[i];
    }
}

} // namespace tollaven
