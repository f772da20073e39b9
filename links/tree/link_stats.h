#pragma once
// A record that counts link tree nodes by type, status, category, protocol class and link kind,
// counts the nodes that have broken children and sums byte counts. The walker project keeps one
// for all its nodes and each link view one of its own; a node counts itself into every record
// attached to it (CLinkItem::AddStats) and moves its counts whenever a counted field changes.
// Every count exists twice: over all nodes and over primary nodes only, so that views can show
// totals with or without duplicates.
//
// Locks: the statistics lock guards the contents of every record; the statistics-list lock
// guards each node's list of attached records. Both are made on first use and never destroyed,
// since records may be released by static destructors. Order: the item lock, then the
// statistics-list lock, then the statistics lock. Readers (the views) take only the
// statistics lock, through the getters here.

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/url/link_type.h"
#include "links/base/link_status.h"
#include "platform/kernel/critical_section.h"

namespace tollaven {

CCriticalSection& GetLinkStatsLock();
CCriticalSection& GetLinkStatsListLock();

// The byte counters: 0 to 2 sum what finished transfers report, 3 the second sizes (bytes
// present locally) and 4 the first sizes (total sizes) of primary nodes.
constexpr int kLinkStatsByteCounters = 5;
constexpr int kLinkStatsLocalBytes = 3;
constexpr int kLinkStatsTotalBytes = 4;

// The dimensions a node is counted in.
enum class ELinkCountDimension { kType, kStatus, kCategory, kProtocol, kKind };

struct CLinkCounts {
    int32_t brokenParents = 0;
    int32_t brokenParentsPrimary = 0;
    std::array<int32_t, kLinkTypeCount> byType{};
    std::array<int32_t, kLinkTypeCount> byTypePrimary{};
    std::array<int32_t, kLinkStatusCount> byStatus{};
    std::array<int32_t, kLinkStatusCount> byStatusPrimary{};
    std::array<int32_t, kLinkCategoryCount> byCategory{};
    std::array<int32_t, kLinkCategoryCount> byCategoryPrimary{};
    std::array<int32_t, kLinkProtocolCount> byProtocol{};
    std::array<int32_t, kLinkProtocolCount> byProtocolPrimary{};
    std::array<int32_t, kLinkKindCount> byKind{};
    std::array<int32_t, kLinkKindCount> byKindPrimary{};
    std::array<int64_t, kLinkStatsByteCounters> bytes{};

    bool operator==(const CLinkCounts& other) const = default;
};

// What one node contributes to a record: each counted field, whether it has broken children
// and, for a primary, its two sizes.
struct CLinkNodeCounts {
    int32_t type = 0;
    int32_t status = 0;
    int32_t category = 0;
    int32_t protocol = 0;
    int32_t kind = 0;
    bool hasBrokenChildren = false;
    bool isPrimary = true;
    int64_t firstSize = -1;
    int64_t secondSize = -1;

    bool operator==(const CLinkNodeCounts& other) const = default;
};

class CLinkStats {
public:
    // A record with every count 0 and a reference count of 1.
    CLinkStats();
    CLinkStats(const CLinkStats&) = delete;
    CLinkStats& operator=(const CLinkStats&) = delete;

    int32_t AddRef();
    // Deletes the record when the count reaches 0.
    int32_t Release();

    // Every count and byte counter to 0; touches the stamp.
    void Reset();

    // Adds or subtracts 1 at `value`, and in the primary counters too when `isPrimary`. A value
    // outside the dimension's range is ignored: a stray value must not write outside the arrays.
    void Count(ELinkCountDimension dimension, int32_t value, bool add, bool isPrimary);
    // A node's value of a dimension goes from `from` to `to`: both counts in one hold of the
    // lock and one touch of the stamp.
    void Move(ELinkCountDimension dimension, int32_t from, int32_t to, bool isPrimary);
    void CountType(int32_t value, bool add, bool isPrimary);
    void CountStatus(int32_t value, bool add, bool isPrimary);
    void CountCategory(int32_t value, bool add, bool isPrimary);
    void CountProtocol(int32_t value, bool add, bool isPrimary);
    void CountKind(int32_t value, bool add, bool isPrimary);
    void CountBrokenParent(bool add, bool isPrimary, int32_t amount = 1);
    // Counts a whole node in or out under one hold of the lock.
    void CountNode(const CLinkNodeCounts& node, bool add);

    // Adds a signed value to byte counter `index` (0..4; others are ignored).
    void AddBytes(int64_t value, int index);
    // AddBytes of each value to the counter of its index, in one hold of the lock and one touch
    // of the stamp.
    void AddBytes(const std::array<int64_t, 3>& values);
    // Adds max(newValue, 0) - max(oldValue, 0).
    void AddTaskBytes(int64_t newValue, int64_t oldValue, int index);

    // Sums of the status counters 4..10 (finished) and 11..14 (skipped), of all nodes or of
    // primaries only; CountEnded is both, read under one hold of the lock.
    int32_t CountFinished(bool primaryOnly) const;
    int32_t CountSkipped(bool primaryOnly) const;
    int32_t CountEnded(bool primaryOnly) const;

    CLinkCounts GetCounts() const;
    // Views compare it with the one they saw last to decide whether to redraw.
    uint32_t GetStamp() const;

private:
    ~CLinkStats() = default;
    // Callers hold the statistics lock and touch the stamp once for everything they change:
    // a node counted in or out changes six counters, and a clock read for each showed. False
    // (nothing counted) for a value outside the dimension's range.
    bool CountLocked(ELinkCountDimension dimension, int32_t value, int32_t delta, bool isPrimary);
    void Touch();
    int32_t SumStatuses(int first, int last, bool primaryOnly) const;

    std::atomic<int32_t> m_refCount{1};
    CLinkCounts m_counts;
    uint32_t m_stamp = 0;
};

// The records one node is counted in, without references of its own. Nearly every node is in
// one or two (its project's, a view's), which are held in place: a queue has a million nodes,
// and a heap block for each list cost a call to the allocator and memory touched apart.
class CLinkStatsList {
public:
    CLinkStats* const* begin() const { return Data(); }
    CLinkStats* const* end() const { return Data() + size(); }
    size_t size() const { return m_heap.empty() ? m_inlineCount : m_heap.size(); }
    bool empty() const { return size() == 0; }

    bool Contains(const CLinkStats* stats) const;
    void Add(CLinkStats* stats);
    // Takes `stats` out; false when it is not there.
    bool Remove(const CLinkStats* stats);
    void Clear();

private:
    static constexpr uint32_t kInPlace = 2;

    // The records are in place while the heap list is empty, and all on the heap otherwise.
    CLinkStats* const* Data() const { return m_heap.empty() ? m_inPlace.data() : m_heap.data(); }

    std::array<CLinkStats*, kInPlace> m_inPlace{};
    uint32_t m_inlineCount = 0;
    std::vector<CLinkStats*> m_heap;
};

} // namespace tollaven
