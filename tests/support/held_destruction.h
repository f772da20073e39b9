#pragma once
// Holds a reference-counted object's destruction part-way while the test acts: its count has
// reached 0, but the destructors of its base classes have not yet unlinked it from the pointers
// that hold no reference of it (a child's parent pointer, a chain of duplicates). Another thread
// that turns such a pointer into a reference then would delete the object a second time.

#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <thread>

#include "tests/support/wait_until.h"

namespace tollaven::testing {

class CDestructionHold {
public:
    // Called by the held class's destructor; only the first call waits (a second deletion, the
    // fault this looks for, goes on to the sanitizers' report).
    void Hold() {
        if (m_held.exchange(true))
            return;
        m_entered.set_value();
        m_resumed.wait();
    }

    // Runs `release` (which drops the last reference) on a thread of its own, `act` while the
    // destructor holds, then lets the destructor finish. False when the destructor never came.
    bool During(const std::function<void()>& release, const std::function<void()>& act) {
        std::future<void> entered = m_entered.get_future();
        std::thread releaser(release);
        const bool came = entered.wait_for(std::chrono::milliseconds(kDefaultWaitLimitMs)) ==
                          std::future_status::ready;
        if (came)
            act();
        m_resume.set_value();
        releaser.join();
        return came;
    }

private:
    std::atomic<bool> m_held{false};
    std::promise<void> m_entered;
    std::promise<void> m_resume;
    std::shared_future<void> m_resumed{m_resume.get_future()};
};

} // namespace tollaven::testing
