/*
 * Gives tests a data item whose living instances can be counted and an observer that logs its
 * notifications. Items are built on the heap with both sizes and the checked flag set. A mutex
 * guards the log, so callbacks may come from several threads.
 */
#pragma once
// Items and observers for the data item tests.

#include <atomic>
#include <mutex>
#include <utility>
#include <vector>

#include "core/items/data_item.h"

namespace tollaven::testing {

// Counts living items, so that tests see leaks and early deletions.
class CCountedItem : public CBaseDataItem {
public:
    CCountedItem() { ++s_alive; }
    CBaseDataItem* Create() const override { return new CCountedItem(); }
    const char* GetRuntimeClass() const override { return "CCountedItem"; }
    static int Alive() { return s_alive.load(); }
    using CBaseDataItem::SetSizesAndTriple;

protected:
    ~CCountedItem() override { --s_alive; }

private:
    // One count for the whole process: an item leaked by one test still shows in the next.
    static inline std::atomic<int> s_alive{0};
};

inline CCountedItem* NewItem(int64_t size = -1, int64_t second = -1, bool checked = false) {
    auto* item = new CCountedItem();
    item->SetSize(size, 0);
    item->SetSize(second, 1);
    item->SetChecked(checked);
    return item;
}

// Records what it is told; answers `keep`.
class CRecordingObserver : public IDataItemObserver {
public:
    int32_t AddRef() override { return ++m_refs; }
    // Never deletes, so an observer can be a local variable; balanced calls bring m_refs back to
    // 1.
    int32_t Release() override { return --m_refs; }
    bool OnDataItemChanged(CBaseDataItem* item, int code) override {
        std::lock_guard<std::mutex> lock(m_mutex);
        // The pointer is stored without taking a reference, so a recorded item may be gone later.
        m_calls.emplace_back(item, code);
        return m_keep;
    }
    std::vector<std::pair<CBaseDataItem*, int>> Calls() {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_calls;
    }
    void Forget() {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_calls.clear();
    }

    std::atomic<int32_t> m_refs{1};
    bool m_keep = true;

private:
    std::mutex m_mutex;
    std::vector<std::pair<CBaseDataItem*, int>> m_calls;
};

} // namespace tollaven::testing
