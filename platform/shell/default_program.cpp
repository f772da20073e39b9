#include "platform/shell/default_program.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/eventfd.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QMetaObject>
#include <cerrno>
#include <optional>

extern char** environ;

namespace tollaven {
namespace {

// How often an opener is looked at where the kernel gives no descriptor for its end.
constexpr int kReapPollMs = 100;

// The opener's exit status (-1 when it did not exit normally), or nothing when stop became
// readable first.
std::optional<int> ReapOpener(pid_t pid, int stop) {
    // The system call itself: this C library's header declares its wrapper without C linkage.
    const int ended = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
    std::optional<int> result;
    for (;;) {
        pollfd waits[] = {{stop, POLLIN, 0}, {ended, POLLIN, 0}};
        poll(waits, ended >= 0 ? 2 : 1, ended >= 0 ? -1 : kReapPollMs);
        int status = 0;
        const pid_t reaped = waitpid(pid, &status, WNOHANG);
        if (reaped == pid || (reaped < 0 && errno != EINTR)) {
            result = reaped == pid && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            break;
        }
        if ((waits[0].revents & POLLIN) != 0) {
            break;
        }
    }
    if (ended >= 0) {
        close(ended);
    }
    return result;
}

} // namespace

CDefaultProgram::CDefaultProgram(std::string opener)
    : m_opener(std::move(opener)), m_stop(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

CDefaultProgram::~CDefaultProgram() {
    const uint64_t one = 1;
    [[maybe_unused]] const ssize_t written = write(m_stop, &one, sizeof one);
    std::lock_guard guard(m_lock);
    for (SWaiter& waiter : m_waiters) {
        waiter.thread.join();
    }
    if (m_stop >= 0) {
        close(m_stop);
    }
}

void CDefaultProgram::JoinFinished() {
    std::erase_if(m_waiters, [](SWaiter& waiter) {
        if (!waiter.done.load()) {
            return false;
        }
        waiter.thread.join();
        return true;
    });
}

bool CDefaultProgram::Open(const std::string& target, FinishedCallback finished) {
    if (target.empty() || target.front() == '-') {
        return false;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The opener reads nothing of ours.
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    std::string opener = m_opener;
    std::string argument = target;
    char* argv[] = {opener.data(), argument.data(), nullptr};
    pid_t pid = 0;
    const int error = posix_spawnp(&pid, opener.c_str(), &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    if (error != 0) {
        return false;
    }
    std::lock_guard guard(m_lock);
    JoinFinished();
    SWaiter& waiter = m_waiters.emplace_back();
    waiter.thread = std::thread([pid, stop = m_stop, finished = std::move(finished), &waiter] {
        const std::optional<int> exitStatus = ReapOpener(pid, stop);
        if (exitStatus.has_value() && finished) {
            finished(*exitStatus);
        }
        waiter.done.store(true);
    });
    return true;
}

void CDefaultProgram::Beep() {
    // Queued, so that it runs on the application's thread whichever thread asks.
    if (auto* application = qobject_cast<QApplication*>(QCoreApplication::instance())) {
        QMetaObject::invokeMethod(
            application, [] { QApplication::beep(); }, Qt::QueuedConnection);
    }
}

} // namespace tollaven
