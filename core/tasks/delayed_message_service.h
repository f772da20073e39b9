#pragma once
// Window messages posted after a delay, once or repeatedly, from one background thread: a
// list refreshes once after a burst of changes, a tip shows after a pause, a rate display
// ticks every second.
//
// The thread looks at every scheduled message every 50 ms, so a message arrives between its
// delay and about 50 ms after. A message whose window is gone is dropped unposted. The thread
// starts with the first Schedule and runs until Shutdown.
//
// Lock order: the service's lock, then the window-handle registry's (posts are made under the
// service's lock). A window's message sink therefore never calls into this service.

#include <condition_variable>
#include <cstdint>
#include <map>
#include <memory>

#include "core/tasks/clock_source.h"
#include "platform/kernel/critical_section.h"
#include "platform/kernel/thread.h"
#include "platform/kernel/window_handle.h"

namespace tollaven {

// Ids count up from here, process-wide; 0 is never an id.
inline constexpr uint32_t kFirstDelayedMessageId = 500;

class CDelayedMessageService {
public:
    // The clock of the delays; null for the system clock. Tests give one they move by hand.
    explicit CDelayedMessageService(IClockSource* clock = nullptr);
    // Shutdown.
    ~CDelayedMessageService();
    CDelayedMessageService(const CDelayedMessageService&) = delete;
    CDelayedMessageService& operator=(const CDelayedMessageService&) = delete;

    // The process-wide service, made on first use and destroyed at exit.
    static CDelayedMessageService* GetInstance();
    // The process-wide service when it exists, without making it: cancelling late in the
    // exit must not bring the service (and its thread) back.
    static CDelayedMessageService* PeekInstance();

    // Posts the message once more than delayMs have passed, then again after each further
    // delay: repeatCount times in all (0 counts as 1), without end when negative. Returns the
    // message's id, 0 when the service thread cannot be started.
    uint32_t Schedule(WindowHandle window, uint32_t message, WParam wParam, LParam lParam,
                      int32_t delayMs, int32_t repeatCount);
    // True when the message was still listed.
    bool Cancel(uint32_t id);
    bool IsPending(uint32_t id);
    // Drops every message and ends the thread; the next Schedule starts a new one. Never from
    // a message sink.
    void Shutdown();

private:
    struct SScheduled {
        WindowHandle window;
        uint32_t message;
        WParam wParam;
        LParam lParam;
        int32_t delayMs;
        int32_t repeatCount;
        int64_t startMs;
    };

    void ThreadLoop(uint64_t generation);
    void PostDueLocked();
    bool StartThreadLocked();
    uint32_t TakeIdLocked();

    IClockSource* const m_clock;
    // Guards everything below; held while messages are posted.
    CCriticalSection m_lock;
    std::condition_variable_any m_wake;
    std::map<uint32_t, SScheduled> m_messages;
    std::unique_ptr<CThread> m_thread;
    // A thread serves while its generation is current; Shutdown moves on to the next one, so a
    // thread never needs a flag of its own that a Schedule could clear behind its back.
    uint64_t m_generation = 0;
};

uint32_t PostDelayedMessage(WindowHandle window, uint32_t message, WParam wParam, LParam lParam,
                            int32_t delayMs, int32_t repeatCount);
bool CancelDelayedMessage(uint32_t id);
bool IsDelayedMessagePending(uint32_t id);

// The one pending message of a window for one purpose, so that a newer request replaces the
// older one. Used by one thread (the window's); the destructor cancels.
class CDelayedMessage {
public:
    // Null for the process-wide service.
    explicit CDelayedMessage(CDelayedMessageService* service = nullptr);
    ~CDelayedMessage();
    CDelayedMessage(const CDelayedMessage&) = delete;
    CDelayedMessage& operator=(const CDelayedMessage&) = delete;

    // With a delay above 0: with restart the held message is cancelled and a new one
    // scheduled; without it a held message that is still pending stays and nothing more is
    // scheduled. True means a message will arrive. With a delay of 0 or below, or when nothing
    // can be scheduled, the held message is cancelled and this one posted at once (the post's
    // result).
    bool Post(int32_t delayMs, WindowHandle window, uint32_t message, WParam wParam, LParam lParam,
              bool restart);
    // Cancels the held message; true when it was still pending.
    bool Cancel();
    bool IsPending();

private:
    // Without create, the process-wide service only when it exists.
    CDelayedMessageService* GetService(bool create);

    CDelayedMessageService* const m_service;
    uint32_t m_id = 0;
};

} // namespace tollaven
