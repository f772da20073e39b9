/*
 * Keeps running totals of link nodes that several threads change and read. The counting calls take
 * the statistics lock, pass their values through CountLocked or AddSaturated, and then Touch the
 * stamp when something was counted, so a reader can compare one number instead of whole tables.
 * Totals are adjusted by differences and not recomputed, so a node has to be counted out with the
 * same values it was counted in with. The pointer list at the end takes no lock itself and leaves
 * that to its caller.
 */
#include "links/tree/link_stats.h"

#include <algorithm>
#include <climits>
#include <span>

#include "platform/kernel/clock.h"

namespace tollaven {
namespace {

// An unset size, such as the -1 a CLinkNodeCounts starts with, counts as 0 and so cannot lower a
// total.
int64_t Counted(int64_t size) {
    return size > 0 ? size : 0;
}

// Byte counters stop at the ends of their range rather than overflow.
void AddSaturated(int64_t& counter, int64_t value) {
    // The builtin stores the wrapped sum even when it reports overflow, so the counter is
    // overwritten next. Overflow needs both operands to have the same sign, so the sign of the
    // value tells which end was passed.
    if (__builtin_add_overflow(counter, value, &counter))
        counter = value > 0 ? INT64_MAX : INT64_MIN;
}

} // namespace

CCriticalSection& GetLinkStatsLock() {
    static CCriticalSection* section = new CCriticalSection;
    return *section;
}

CCriticalSection& GetLinkStatsListLock() {
    static CCriticalSection* section = new CCriticalSection;
    return *section;
}

CLinkStats::CLinkStats() {
    // The stamp is never 0 after this: Touch takes the clock when it reads as a positive signed
    // number, and 1 otherwise.
    Reset();
}

int32_t CLinkStats::AddRef() {
    return m_refCount.fetch_add(1, std::memory_order_relaxed) + 1;
}

int32_t CLinkStats::Release() {
    // Release ordering publishes this thread's writes and acquire lets the last holder see them
    // all before it deletes.
    const int32_t count = m_refCount.fetch_sub(1, std::memory_order_acq_rel) - 1;
    if (count == 0)
        delete this;
    // The local copy is returned because the record may be gone by now.
    return count;
}

// Stamps strictly increase, by one when the clock has not moved past the last one.
void CLinkStats::Touch() {
    const uint32_t now = GetTickCount32();
    // The difference is read as signed so that the clock may wrap: after 0xFFFFFFFF a reading of 5
    // is 6 ahead and is taken. Two touches at tick 100 give 100 and then 101.
    m_stamp = static_cast<int32_t>(now - m_stamp) > 0 ? now : m_stamp + 1;
}

void CLinkStats::Reset() {
    CScopedLock lock(GetLinkStatsLock());
    m_counts = CLinkCounts();
    Touch();
}

bool CLinkStats::CountLocked(ELinkCountDimension dimension, int32_t value, int32_t delta,
                             bool isPrimary) {
    std::span<int32_t> all, primary;
    switch (dimension) {
    case ELinkCountDimension::kType:
        all = m_counts.byType, primary = m_counts.byTypePrimary;
        break;
    case ELinkCountDimension::kStatus:
        all = m_counts.byStatus, primary = m_counts.byStatusPrimary;
        break;
    case ELinkCountDimension::kCategory:
        all = m_counts.byCategory, primary = m_counts.byCategoryPrimary;
        break;
    case ELinkCountDimension::kProtocol:
        all = m_counts.byProtocol, primary = m_counts.byProtocolPrimary;
        break;
    case ELinkCountDimension::kKind:
        all = m_counts.byKind, primary = m_counts.byKindPrimary;
        break;
    }
    // Both arrays of a dimension have the same length, so one test covers both. An unlisted
    // dimension leaves the spans empty and ends here too.
    if (value < 0 || static_cast<size_t>(value) >= all.size())
        return false;
    all[static_cast<size_t>(value)] += delta;
    if (isPrimary)
        primary[static_cast<size_t>(value)] += delta;
    return true;
}

void CLinkStats::Count(ELinkCountDimension dimension, int32_t value, bool add, bool isPrimary) {
    CScopedLock lock(GetLinkStatsLock());
    // An ignored value leaves the stamp alone, so views see no change.
    if (CountLocked(dimension, value, add ? 1 : -1, isPrimary))
        Touch();
}

void CLinkStats::Move(ELinkCountDimension dimension, int32_t from, int32_t to, bool isPrimary) {
    CScopedLock lock(GetLinkStatsLock());
    const bool left = CountLocked(dimension, from, -1, isPrimary);
    // The count of the new value stands first because || would skip it if the old value had been
    // counted. If one value is out of range, the other is still counted: from -1 to 3 just adds 1
    // at 3.
    if (CountLocked(dimension, to, 1, isPrimary) || left)
        Touch();
}

void CLinkStats::CountType(int32_t value, bool add, bool isPrimary) {
    Count(ELinkCountDimension::kType, value, add, isPrimary);
}

void CLinkStats::CountStatus(int32_t value, bool add, bool isPrimary) {
    Count(ELinkCountDimension::kStatus, value, add, isPrimary);
}

void CLinkStats::CountCategory(int32_t value, bool add, bool isPrimary) {
    Count(ELinkCountDimension::kCategory, value, add, isPrimary);
}

void CLinkStats::CountProtocol(int32_t value, bool add, bool isPrimary) {
    Count(ELinkCountDimension::kProtocol, value, add, isPrimary);
}

void CLinkStats::CountKind(int32_t value, bool add, bool isPrimary) {
    Count(ELinkCountDimension::kKind, value, add, isPrimary);
}

void CLinkStats::CountBrokenParent(bool add, bool isPrimary, int32_t amount) {
    CScopedLock lock(GetLinkStatsLock());
    const int32_t delta = add ? amount : -amount;
    m_counts.brokenParents += delta;
    if (isPrimary)
        m_counts.brokenParentsPrimary += delta;
    Touch();
}

void CLinkStats::CountNode(const CLinkNodeCounts& node, bool add) {
    CScopedLock lock(GetLinkStatsLock());
    const int32_t delta = add ? 1 : -1;
    if (node.hasBrokenChildren) {
        m_counts.brokenParents += delta;
        if (node.isPrimary)
            m_counts.brokenParentsPrimary += delta;
    }
    // The results are ignored: a field out of range is skipped while the others still count, and
    // the stamp moves in any case.
    CountLocked(ELinkCountDimension::kType, node.type, delta, node.isPrimary);
    CountLocked(ELinkCountDimension::kStatus, node.status, delta, node.isPrimary);
    CountLocked(ELinkCountDimension::kProtocol, node.protocol, delta, node.isPrimary);
    CountLocked(ELinkCountDimension::kCategory, node.category, delta, node.isPrimary);
    CountLocked(ELinkCountDimension::kKind, node.kind, delta, node.isPrimary);
    // Bytes are summed for primaries alone, so duplicates do not add the same data again. A first
    // size of 500 with a second size of -1 adds 500 to the total bytes and 0 to the local ones.
    if (node.isPrimary) {
        AddSaturated(m_counts.bytes[kLinkStatsLocalBytes], delta * Counted(node.secondSize));
        AddSaturated(m_counts.bytes[kLinkStatsTotalBytes], delta * Counted(node.firstSize));
    }
    Touch();
}

void CLinkStats::AddBytes(int64_t value, int index) {
    if (index < 0 || index >= kLinkStatsByteCounters)
        return;
    CScopedLock lock(GetLinkStatsLock());
    AddSaturated(m_counts.bytes[static_cast<size_t>(index)], value);
    Touch();
}

void CLinkStats::AddBytes(const std::array<int64_t, 3>& values) {
    CScopedLock lock(GetLinkStatsLock());
    bool added = false;
    for (size_t index = 0; index < values.size(); ++index) {
        if (values[index] == 0)
            continue;
        AddSaturated(m_counts.bytes[index], values[index]);
        added = true;
    }
    // Three zeros leave the stamp as it was.
    if (added)
        Touch();
}

void CLinkStats::AddTaskBytes(int64_t newValue, int64_t oldValue, int index) {
    // Going from -1 to 300 adds 300, and from 300 to 120 subtracts 180. Neither operand is
    // negative, so the subtraction cannot overflow.
    AddBytes(Counted(newValue) - Counted(oldValue), index);
}

// Both ends are included and neither is checked, so they must be valid statuses. The caller holds
// the statistics lock.
int32_t CLinkStats::SumStatuses(int first, int last, bool primaryOnly) const {
    const auto& counts = primaryOnly ? m_counts.byStatusPrimary : m_counts.byStatus;
    int32_t sum = 0;
    for (int status = first; status <= last; ++status)
        sum += counts[static_cast<size_t>(status)];
    return sum;
}

int32_t CLinkStats::CountFinished(bool primaryOnly) const {
    CScopedLock lock(GetLinkStatsLock());
    return SumStatuses(kLinkStatusParsed, kLinkStatusOffline, primaryOnly);
}

int32_t CLinkStats::CountSkipped(bool primaryOnly) const {
    CScopedLock lock(GetLinkStatsLock());
    return SumStatuses(kLinkStatusFiltered, kLinkStatusExternal, primaryOnly);
}

int32_t CLinkStats::CountEnded(bool primaryOnly) const {
    CScopedLock lock(GetLinkStatsLock());
    // Adding CountFinished to CountSkipped instead could count a node twice or miss it if its
    // status moved between the two holds.
    return SumStatuses(kLinkStatusParsed, kLinkStatusExternal, primaryOnly);
}

CLinkCounts CLinkStats::GetCounts() const {
    CScopedLock lock(GetLinkStatsLock());
    // The whole table is copied under the lock, so the caller's figures belong to one moment.
    return m_counts;
}

uint32_t CLinkStats::GetStamp() const {
    CScopedLock lock(GetLinkStatsLock());
    return m_stamp;
}

bool CLinkStatsList::Contains(const CLinkStats* stats) const {
    return std::find(begin(), end(), stats) != end();
}

void CLinkStatsList::Add(CLinkStats* stats) {
    // Nothing checks for a record already in the list; one added twice is held twice, and Remove
    // takes out one entry at a time.
    if (m_heap.empty() && m_inlineCount < kInPlace) {
        m_inPlace[m_inlineCount++] = stats;
        return;
    }
    if (m_heap.empty()) {
        // Both places are full here, so the whole array is copied: with A and B in place, adding C
        // leaves A, B, C on the heap.
        m_heap.assign(m_inPlace.begin(), m_inPlace.end());
        // This must be 0 because size() falls back on it once removals have emptied the heap list.
        m_inlineCount = 0;
    }
    m_heap.push_back(stats);
}

bool CLinkStatsList::Remove(const CLinkStats* stats) {
    if (!m_heap.empty()) {
        auto found = std::find(m_heap.begin(), m_heap.end(), stats);
        if (found == m_heap.end())
            return false;
        m_heap.erase(found);
        return true;
    }
    auto* const first = m_inPlace.data();
    auto* const last = first + m_inlineCount;
    auto* found = std::find(first, last, stats);
    if (found == last)
        return false;
    // Closes the gap and keeps the order: taking A out of A, B moves B to the front and nulls the
    // second place.
    std::copy(found + 1, last, found);
    *(last - 1) = nullptr;
    --m_inlineCount;
    return true;
}

void CLinkStatsList::Clear() {
    m_inPlace.fill(nullptr);
    m_inlineCount = 0;
    m_heap.clear();
}

} // namespace tollaven
