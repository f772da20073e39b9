/*
 * Shared helpers for the window tests: a loader over the test resources, and a wait that keeps
 * Qt's events running.
 */
#include "tests/platform/window/window_test_support.h"

#include <QCoreApplication>
#include <chrono>
#include <thread>

namespace tollaven {

const CResourceLoader& TestLoader() {
    static const CResourceLoader* loader = new CResourceLoader(TestResources());
    return *loader;
}

bool WaitFor(const std::function<bool()>& condition) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        // Returns at once when no event is pending, so the sleep below keeps the loop from
        // spinning.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

} // namespace tollaven
