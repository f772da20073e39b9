#pragma once
// The changes told to the link list by nodes on other threads, merged per node until the list
// takes them. A walk can change one node hundreds of times a second (a page's counts follow every
// block its links bring); one message per node in the window's queue at a time keeps the list,
// and the content pane behind its active item, from working through a backlog of stale changes.

#include <cstdint>
#include <mutex>
#include <unordered_map>

namespace tollaven {

class CPendingItemNotices {
public:
    // Merges `code` into what waits for node `id`; true when nothing waited for it before, so
    // the caller posts the one message that will take it.
    bool Add(uint32_t id, int code);
    // What waited for node `id` (0 when nothing), which no longer waits.
    int Take(uint32_t id);
    // Forgets what waited for node `id` when its message could not be posted.
    void Drop(uint32_t id);

private:
    std::mutex m_lock; // a leaf: nothing is called while it is held
    std::unordered_map<uint32_t, int> m_codes;
};

} // namespace tollaven
