#pragma once
// The first-in first-out queue of the ids of nodes that wait to be walked. It holds ids rather
// than pointers, so a node that leaves the project meanwhile is simply not found when its id
// comes up, and it compacts lazily: the live ids move to the front only when the read index has
// passed 65536 or the array would otherwise grow while more than half of it is consumed.
//
// Invariant: read <= write <= capacity; the live ids are those from read up to write. Not
// locked: the walker project guards it with its queue lock.

#include <cstdint>
#include <memory>

namespace tollaven {

class CWalkQueue {
public:
    static constexpr uint32_t kGrowStep = 32768;
    static constexpr uint32_t kCompactLimit = 65536;

    void Append(const uint32_t* ids, uint32_t count);
    void Append(uint32_t id) { Append(&id, 1); }
    // The next id, or false when the queue is empty; compacts after the take.
    bool Take(uint32_t& id);
    void Clear();

    uint32_t GetCount() const { return m_write - m_read; }
    uint32_t GetRead() const { return m_read; }
    uint32_t GetWrite() const { return m_write; }
    uint32_t GetCapacity() const { return m_capacity; }

private:
    void Compact(uint32_t limit);
    void MoveToFront();

    std::unique_ptr<uint32_t[]> m_ids;
    uint32_t m_capacity = 0;
    uint32_t m_read = 0;
    uint32_t m_write = 0;
};

} // namespace tollaven
