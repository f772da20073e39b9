/*
 * Keeps property values in a vector sorted by id, with one entry per id. Lookups, inserts and
 * removals all start from the same binary search, so an entry out of order would make values
 * impossible to find.
 */
#include "core/settings/prop_entries.h"

#include <algorithm>

namespace tollaven {
namespace {

bool IdBelow(const CPropEntries::Entry& entry, uint16_t id) {
    return entry.first < id;
}

} // namespace

CPropEntries::iterator CPropEntries::LowerBound(uint16_t id) {
    return std::lower_bound(m_entries.begin(), m_entries.end(), id, IdBelow);
}

CPropEntries::const_iterator CPropEntries::LowerBound(uint16_t id) const {
    return std::lower_bound(m_entries.begin(), m_entries.end(), id, IdBelow);
}

const CPropValue* CPropEntries::Find(uint16_t id) const {
    const auto it = LowerBound(id);
    return it != m_entries.end() && it->first == id ? &it->second : nullptr;
}

CPropValue* CPropEntries::Find(uint16_t id) {
    const auto it = LowerBound(id);
    return it != m_entries.end() && it->first == id ? &it->second : nullptr;
}

// The reference points into the vector: the next insert or removal may leave it dangling.
CPropValue& CPropEntries::FindOrAdd(uint16_t id, const CPropValue& initial) {
    auto it = LowerBound(id);
    if (it == m_entries.end() || it->first != id)
        it = m_entries.emplace(it, id, initial);
    return it->second;
}

bool CPropEntries::Erase(uint16_t id) {
    const auto it = LowerBound(id);
    if (it == m_entries.end() || it->first != id)
        return false;
    m_entries.erase(it);
    return true;
}

// The order is not checked here; the caller must add ids in rising order.
void CPropEntries::AppendAbove(uint16_t id, const CPropValue& value) {
    m_entries.emplace_back(id, value);
}

void CPropEntries::AppendAbove(uint16_t id, CPropValue&& value) {
    m_entries.emplace_back(id, std::move(value));
}

// Merges two sorted lists in one pass. Ids {1, 5} with {5, 9} give 1, then the other's 5, then 9.
// The values of `other` are moved out, so it must not be read afterwards.
void CPropEntries::MergeFrom(CPropEntries&& other) {
    if (m_entries.empty()) {
        m_entries = std::move(other.m_entries);
        return;
    }
    std::vector<Entry> merged;
    merged.reserve(m_entries.size() + other.m_entries.size());
    auto mine = m_entries.begin();
    for (Entry& theirs : other.m_entries) {
        while (mine != m_entries.end() && mine->first < theirs.first)
            merged.push_back(std::move(*mine++));
        // Same id: our value is skipped and the other's takes its place.
        if (mine != m_entries.end() && mine->first == theirs.first)
            ++mine;
        merged.push_back(std::move(theirs));
    }
    std::move(mine, m_entries.end(), std::back_inserter(merged));
    m_entries = std::move(merged);
}

} // namespace tollaven
