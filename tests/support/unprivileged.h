#pragma once
// Running a piece of a test as the unprivileged user `nobody`, a small file system that fills
// up, and the rule for a capability a test needs: skipped here, required under CI=true.

#include <grp.h>
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <string_view>

namespace tollaven::testing {

// Whether the process may do what only root may (permission tests then need `nobody`).
inline bool IsRoot() {
    return ::geteuid() == 0;
}

inline constexpr uid_t kNobodyUser = 65534;
inline constexpr gid_t kNobodyGroup = 65534;

// Runs `body` in a child process, as `nobody` when this process is root (as the same user
// otherwise: the tests only rely on permission bits that refuse the owner too), and returns
// its answer; -1 when the child could not run it.
inline int RunUnprivileged(const std::function<int()>& body) {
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

// A tmpfs of `bytes` bytes mounted on a folder; unmounted in the destructor.
class CSmallFileSystem {
public:
    CSmallFileSystem() = default;
    ~CSmallFileSystem() {
        if (!m_folder.empty())
            ::umount2(m_folder.c_str(), MNT_DETACH);
    }
    CSmallFileSystem(const CSmallFileSystem&) = delete;
    CSmallFileSystem& operator=(const CSmallFileSystem&) = delete;

    // False, with the reason, when mounting is not possible here.
    bool Mount(const std::string& folder, size_t bytes, std::string& why) {
        const std::string options = "size=" + std::to_string(bytes) + ",mode=0777";
        if (::mount("tmpfs", folder.c_str(), "tmpfs", 0, options.c_str()) != 0) {
            why = "cannot mount a small tmpfs (" + std::string(std::strerror(errno)) +
                  "): run as root with CAP_SYS_ADMIN";
            return false;
        }
        m_folder = folder;
        return true;
    }

private:
    std::string m_folder;
};

// Under CI=true a capability the test needs must be there.
inline bool IsContinuousIntegration() {
    const char* ci = std::getenv("CI");
    return ci != nullptr && std::string_view(ci) == "true";
}

} // namespace tollaven::testing

// Skips the current test with `why`, or fails it under CI=true.
#define TOLLAVEN_SKIP_OR_FAIL(why)                                                                 \
    do {                                                                                           \
        if (::tollaven::testing::IsContinuousIntegration())                                        \
            FAIL() << "needed under CI=true: " << (why);                                           \
        GTEST_SKIP() << (why);                                                                     \
    } while (false)
