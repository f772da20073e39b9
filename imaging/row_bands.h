#pragma once
// Splits row-wise pixel work over a few threads. A large picture's scaling is bounded by one
// core otherwise, while the pane waits for it on the user-interface thread. Each band writes
// its own rows only, so the result is the same however many bands run.

#include <cstdint>
#include <functional>

namespace tollaven {

// Work below this many source pixels a band is not worth a thread.
constexpr int64_t kMinPixelsPerBand = int64_t{1} << 19;
// Threads beyond this gain little on pixel loops bound by memory.
constexpr int32_t kMaxRowBands = 4;

// How many bands `pixels` of work take: one for small work, at most kMaxRowBands and the
// processor count.
int32_t ChooseRowBandCount(int64_t pixels);

// Runs `work(first, end)` over [first, end) cut into `bands` runs of rows as even as may be:
// the first on the calling thread, the others on threads of their own, all joined before it
// returns. A band whose thread cannot start runs on the calling thread.
void ForEachRowBand(int32_t first, int32_t end, int32_t bands,
                    const std::function<void(int32_t band, int32_t first, int32_t end)>& work);

} // namespace tollaven
