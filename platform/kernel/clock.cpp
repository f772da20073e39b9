#include "platform/kernel/clock.h"

#include <chrono>
#include <thread>

namespace tollaven {
namespace {

using Clock = std::chrono::steady_clock;

// The process start as this clock saw it; a function-local static so that it is set before
// any other static initialiser can ask for the time.
Clock::time_point ProcessStart() {
    static const Clock::time_point start = Clock::now();
    return start;
}

// Taken while statics are initialised so that "since start" really starts near process start.
const Clock::time_point g_startAnchor = ProcessStart();

} // namespace

uint32_t GetTickCount32() {
    auto since =
        std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now().time_since_epoch());
    return static_cast<uint32_t>(static_cast<uint64_t>(since.count()));
}

uint32_t NextChangeStamp(uint32_t previous) {
    const uint32_t now = GetTickCount32();
    return static_cast<int32_t>(now - previous) > 0 ? now : previous + 1;
}

int64_t GetMillisecondsSinceStart() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - ProcessStart())
        .count();
}

int64_t GetMicrosecondsSinceStart() {
    return std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - ProcessStart())
        .count();
}

void SleepMilliseconds(uint32_t milliseconds) {
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

} // namespace tollaven
