#pragma once
// The editor following a transfer log live. The log calls our listener on its writing thread,
// under its lock, after every change; the listener only posts message 2737 to the view, and only
// when none is waiting, so a busy transfer cannot flood the event queue. The view then reads
// what is new on its own thread: from where it stopped, or the whole text again when the log
// dropped lines from its front or was cleared.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/kernel/window_handle.h"

namespace tollaven {

class ILog;

inline constexpr uint32_t kLogChangedMessage = 2737;

// What the view does with its text after reading the log.
struct SLogUpdate {
    enum EAction { kNone, kReplace, kAppend, kClear };
    EAction action = kNone;
    std::string text;
};

class CEditLogFollower {
public:
    explicit CEditLogFollower(WindowHandle window) : m_window(window) {}
    // Detaches.
    ~CEditLogFollower();
    CEditLogFollower(const CEditLogFollower&) = delete;
    CEditLogFollower& operator=(const CEditLogFollower&) = delete;

    // Follows the log (null: none), holding a reference; the previous one is let go.
    void Attach(ILog* log);
    ILog* GetLog() const { return m_log; }
    // Reads what changed since the last update. Clears the pending flag first, so a change
    // made while reading posts again.
    SLogUpdate Update();
    bool IsUpdatePending() const { return m_updatePending.load(); }

private:
    static void OnLogChanged(void* context);

    const WindowHandle m_window;
    ILog* m_log = nullptr;
    std::atomic<bool> m_updatePending{false};
    size_t m_readOffset = 0;
    uint32_t m_changeCount = 0;
    int32_t m_linesRemoved = 0;
};

} // namespace tollaven
