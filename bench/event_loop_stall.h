#pragma once
// What the window benchmarks use to tell how responsive the user-interface thread stays: the
// longest gap of a 1 ms timer while work runs, and a simulated walk's changes at a steady rate.

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <thread>

namespace tollaven::bench {

// The longest gap in milliseconds between the ticks of a 1 ms timer while events run, `work`
// being asked before each round of them until it answers false.
inline double LongestStall(const std::function<bool()>& work) {
    double longest = 0;
    QElapsedTimer gap;
    gap.start();
    QTimer probe;
    probe.setInterval(1);
    QObject::connect(&probe, &QTimer::timeout, [&] {
        longest = std::max(longest, static_cast<double>(gap.nsecsElapsed()) / 1e6);
        gap.restart();
    });
    probe.start();
    while (work()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    // The events the last round of work posted.
    for (int i = 0; i < 20; ++i) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return longest;
}

// Calls `change` with 0, 1, 2... at `perMillisecond` calls a millisecond for `milliseconds`.
inline void RunPacedChanges(int perMillisecond, int milliseconds,
                            const std::function<void(int64_t)>& change) {
    QElapsedTimer clock;
    clock.start();
    for (int64_t count = 0; clock.elapsed() < milliseconds; ++count) {
        while (count > clock.elapsed() * perMillisecond) {
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        change(count);
    }
}

// LongestStall while a thread of its own calls `change` as RunPacedChanges does: a walk's
// changes reaching the windows from another thread.
inline double LongestStallDuringChanges(int perMillisecond, int milliseconds,
                                        const std::function<void(int64_t)>& change) {
    std::atomic<bool> done{false};
    std::thread changer([&] {
        RunPacedChanges(perMillisecond, milliseconds, change);
        done.store(true);
    });
    const double longest = LongestStall([&] { return !done.load(); });
    changer.join();
    return longest;
}

} // namespace tollaven::bench
