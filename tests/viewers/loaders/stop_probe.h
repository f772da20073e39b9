#pragma once
// Whether a call (a loader's Stop, its release) returns while the work in hand is held at a
// gate: the call runs on a thread of its own, and the gate opens only once it has returned (or,
// for a call that waits for the work, once the wait limit has passed, so that the failing test
// still ends).

#include <atomic>
#include <functional>

#include "platform/kernel/event.h"
#include "platform/kernel/thread.h"
#include "tests/support/wait_until.h"

namespace tollaven::testing {

inline bool ReturnsWhileHeld(const std::function<void()>& call, CEvent& gate) {
    std::atomic<bool> returned{false};
    CThread caller([&] {
        call();
        returned = true;
    });
    if (!caller.Start())
        return false;
    const bool held = WaitUntil([&] { return returned.load(); });
    if (!held)
        gate.Set();
    caller.Join();
    return held;
}

} // namespace tollaven::testing
