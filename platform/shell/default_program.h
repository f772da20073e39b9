#pragma once
// Opens targets with the desktop's default program through xdg-open, started with posix_spawn
// and the target as its one argument (never through a shell, so no character of the target is
// interpreted). The opener is waited for on a thread of this object's own, never the caller's,
// and reaped there when it ends; the object's end does not wait for it, since xdg-open may run
// the program it opens in the foreground, for as long as the user keeps that open.

#include <atomic>
#include <list>
#include <mutex>
#include <string>
#include <thread>

#include "platform/kernel/default_program.h"

namespace tollaven {

class CDefaultProgram : public IDefaultProgram {
public:
    // The opener program, looked up in PATH when it has no '/'.
    explicit CDefaultProgram(std::string opener = "xdg-open");
    // Lets the waiting threads go at once, without the exit statuses of the openers still
    // running: those are never reported, and end as the program's children unreaped.
    ~CDefaultProgram() override;
    CDefaultProgram(const CDefaultProgram&) = delete;
    CDefaultProgram& operator=(const CDefaultProgram&) = delete;

    // False for an empty target and for one starting with '-', which the opener would take
    // for an option.
    bool Open(const std::string& target, FinishedCallback finished) override;
    // QApplication::beep on the user-interface thread; nothing without an application.
    void Beep() override;

private:
    struct SWaiter {
        std::thread thread;
        std::atomic<bool> done{false};
    };
    void JoinFinished();

    const std::string m_opener;
    // Readable once the object is going: every waiting thread stops there.
    const int m_stop;
    std::mutex m_lock;
    std::list<SWaiter> m_waiters; // guarded by m_lock
};

} // namespace tollaven
