#pragma once
// A short, bounded spin before a thread sleeps: on a virtual machine a sleeping thread takes tens
// of microseconds to run again once woken, longer than many of the waits it would sleep through.

#include <chrono>

namespace tollaven {

// Spins with pause instructions until `done()` answers true (then true) or `time` passed (then
// false), reading the clock only every few pauses.
template <typename Done>
bool SpinFor(std::chrono::microseconds time, Done&& done) {
    constexpr int kPausesPerClockRead = 32;
    const auto end = std::chrono::steady_clock::now() + time;
    for (;;) {
        for (int pause = 0; pause < kPausesPerClockRead; ++pause) {
            if (done())
                return true;
            __builtin_ia32_pause();
        }
        if (std::chrono::steady_clock::now() >= end)
            return false;
    }
}

} // namespace tollaven
