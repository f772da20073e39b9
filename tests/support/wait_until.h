#pragma once
// Waiting in tests for something another thread does. The limit is generous: it only decides
// how long a broken test takes to fail, never whether a working one passes on a busy machine.

#include <cstdint>
#include <functional>

#include "platform/kernel/clock.h"

namespace tollaven::testing {

constexpr int64_t kDefaultWaitLimitMs = 30000;

// Polls the condition every millisecond; false when it still fails after the limit.
inline bool WaitUntil(const std::function<bool()>& condition,
                      int64_t limitMs = kDefaultWaitLimitMs) {
    const int64_t deadline = GetMillisecondsSinceStart() + limitMs;
    while (!condition()) {
        if (GetMillisecondsSinceStart() > deadline)
            return false;
        SleepMilliseconds(1);
    }
    return true;
}

} // namespace tollaven::testing
