#include "platform/shell/default_program.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <QApplication>
#include <QMetaObject>
#include <cerrno>

extern char** environ;

namespace tollaven {

CDefaultProgram::CDefaultProgram(std::string opener) : m_opener(std::move(opener)) {}

CDefaultProgram::~CDefaultProgram() {
    std::lock_guard guard(m_lock);
    for (SWaiter& waiter : m_waiters) {
        waiter.thread.join();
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
    waiter.thread = std::thread([pid, finished = std::move(finished), &waiter] {
        int status = 0;
        pid_t ended;
        do {
            ended = waitpid(pid, &status, 0);
        } while (ended < 0 && errno == EINTR);
        const int exitStatus = ended == pid && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        if (finished) {
            finished(exitStatus);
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
