#pragma once
// The values of a property map, kept sorted by id in one block. A map holds a few dozen values
// at most and is copied whole for every transfer (a task's request) and every node's options:
// one block copies, searches and frees in a fraction of the time a tree of one node per value
// takes, and holds less memory.

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "core/settings/prop_value.h"

namespace tollaven {

class CPropEntries {
public:
    using Entry = std::pair<uint16_t, CPropValue>;
    using const_iterator = std::vector<Entry>::const_iterator;
    using iterator = std::vector<Entry>::iterator;

    bool empty() const { return m_entries.empty(); }
    size_t size() const { return m_entries.size(); }
    void clear() { m_entries.clear(); }
    void reserve(size_t count) { m_entries.reserve(count); }
    const_iterator begin() const { return m_entries.begin(); }
    const_iterator end() const { return m_entries.end(); }
    iterator begin() { return m_entries.begin(); }
    iterator end() { return m_entries.end(); }

    // Null when absent.
    const CPropValue* Find(uint16_t id) const;
    CPropValue* Find(uint16_t id);
    // The value of `id`, made from `initial` when absent.
    CPropValue& FindOrAdd(uint16_t id, const CPropValue& initial);
    // Whether a value was removed.
    bool Erase(uint16_t id);
    // Adds a value whose id is above every id held: how a filtered copy is built in order.
    void AppendAbove(uint16_t id, const CPropValue& value);
    void AppendAbove(uint16_t id, CPropValue&& value);
    // Takes every value of `other`, overwriting those of the same id.
    void MergeFrom(CPropEntries&& other);
    // The id of the last value, which is the highest; 0 when empty.
    uint16_t GetLastId() const { return m_entries.empty() ? 0 : m_entries.back().first; }

private:
    iterator LowerBound(uint16_t id);
    const_iterator LowerBound(uint16_t id) const;

    std::vector<Entry> m_entries;
};

} // namespace tollaven
