#pragma once
// Running a piece of a test as the unprivileged user `nobody`, for permission tests: CI runs as
// root, which every permission bit lets through.

#include <grp.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>

namespace tollaven::testing {

// Whether the process may do what only root may (permission tests then need `nobody`).
inline bool IsRoot() {
    return ::geteuid() == 0;
}

// Runs `body` in a child process, as `nobody` when this process is root (as the same user
// otherwise: the tests only rely on permission bits that refuse the owner too), and returns
// its answer; -1 when the child could not run it.
inline int RunUnprivileged(const std::function<int()>& body) {
    constexpr uid_t kNobodyUser = 65534;
    constexpr gid_t kNobodyGroup = 65534;
    const pid_t child = ::fork();
    if (child < 0)
        return -1;
    if (child == 0) {
        if (IsRoot() && (::setgroups(0, nullptr) != 0 ||
                         ::setresgid(kNobodyGroup, kNobodyGroup, kNobodyGroup) != 0 ||
                         ::setresuid(kNobodyUser, kNobodyUser, kNobodyUser) != 0))
            ::_exit(250);
        ::_exit(body());
    }
    int status = 0;
    if (::waitpid(child, &status, 0) != child || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}

} // namespace tollaven::testing
