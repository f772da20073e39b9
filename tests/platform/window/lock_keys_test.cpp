// The lock keys as a real X server tells them: a private Xvfb, and a child of this binary on Qt's
// X11 platform that locks and unlocks Caps Lock and Num Lock as the keys would, its status bar's
// panes following on the idle pass. Xvfb is a test peer: missing, it fails under CI=true and is
// skipped elsewhere.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QLabel>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/window/idle_pass.h"
#include "platform/window/resource_loader.h"
#include "platform/window/status_bar.h"
#include "res/resource_ids.h"
#include "tests/peers/peer_process.h"
#include "tests/qt_support/child_program.h"

// After Qt: the X11 headers define macros that Qt's own names clash with.
#include <X11/XKBlib.h>
#include <X11/keysym.h>

extern char** environ;

namespace tollaven {
namespace {

// Xvfb on a display number it picks itself (it says which on a pipe once it accepts).
class CPrivateXServer {
public:
    CPrivateXServer() = default;
    ~CPrivateXServer() {
        if (m_pid > 0) {
            kill(m_pid, SIGTERM);
            waitpid(m_pid, nullptr, 0);
        }
    }
    CPrivateXServer(const CPrivateXServer&) = delete;
    CPrivateXServer& operator=(const CPrivateXServer&) = delete;

    // False when Xvfb could not be started or did not get ready within 10 s.
    bool Start(const std::string& program) {
        int ready[2];
        if (pipe2(ready, O_CLOEXEC) != 0) {
            return false;
        }
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, ready[1], 3);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        std::string args[] = {program, "-displayfd", "3", "-nolisten",
                              "tcp",   "-screen",    "0", "320x200x24"};
        char* argv[std::size(args) + 1] = {};
        for (size_t i = 0; i < std::size(args); ++i) {
            argv[i] = args[i].data();
        }
        const int error = posix_spawn(&m_pid, program.c_str(), &actions, nullptr, argv, environ);
        posix_spawn_file_actions_destroy(&actions);
        close(ready[1]);
        if (error != 0) {
            m_pid = -1;
            close(ready[0]);
            return false;
        }
        m_display = ":" + ReadLine(ready[0]);
        close(ready[0]);
        return m_display.size() > 1;
    }
    const std::string& Display() const { return m_display; }

private:
    static std::string ReadLine(int fd) {
        std::string line;
        char c = 0;
        pollfd wait = {fd, POLLIN, 0};
        while (poll(&wait, 1, 10000) == 1 && read(fd, &c, 1) == 1 && c != '\n') {
            line.push_back(c);
        }
        return c == '\n' ? line : std::string();
    }

    pid_t m_pid = -1;
    std::string m_display;
};

TEST(LockKeys, TheXServersLocksShowOnTheStatusBar) {
    const std::string program = testing::FindPeerProgram({"/usr/bin/Xvfb"});
    if (program.empty()) {
        TOLLAVEN_MISSING_PEER("Xvfb");
    }
    CPrivateXServer server;
    ASSERT_TRUE(server.Start(program));
    // The child runs Qt's X11 platform with xcb and glib under it, none built with
    // ThreadSanitizer, whose locking it cannot see; it reads the keys and starts no thread of
    // ours, so under ThreadSanitizer it reports nothing.
    const char* tsanOptions = std::getenv("TSAN_OPTIONS");
    const SChildResult child =
        RunChildProgram("x11_lock_indicators",
                        {"QT_QPA_PLATFORM=xcb", "DISPLAY=" + server.Display(),
                         std::string("TSAN_OPTIONS=") +
                             (tsanOptions != nullptr ? tsanOptions : "") + ":report_bugs=0"});
    EXPECT_EQ(child.exitStatus, 0);
    // Caps Lock, Num Lock and Scroll Lock's panes after each change of the locks.
    EXPECT_EQ(child.output, "none: ||\n"
                            "caps: CAP||\n"
                            "num: |NUM|\n"
                            "both: CAP|NUM|\n"
                            "none: ||\n");
}

} // namespace
} // namespace tollaven

TOLLAVEN_CHILD_PROGRAM(x11_lock_indicators) {
    using namespace tollaven;
    QApplication application(argc, argv);
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (x11 == nullptr || x11->display() == nullptr) {
        return 2;
    }
    ::Display* display = x11->display();
    CStatusBar bar;
    const uint32_t ids[] = {kStringIndicatorCaps, kStringIndicatorNum, kStringIndicatorScroll};
    bar.SetIndicators(CResourceLoader::Program().Strings(), {std::begin(ids), std::end(ids)});
    const unsigned numLock = XkbKeysymToModifiers(display, XK_Num_Lock);
    const std::pair<const char*, unsigned> steps[] = {{"none", 0},
                                                      {"caps", LockMask},
                                                      {"num", numLock},
                                                      {"both", LockMask | numLock},
                                                      {"none", 0}};
    for (const auto& [name, locked] : steps) {
        XkbLockModifiers(display, XkbUseCoreKbd, LockMask | numLock, locked);
        XSync(display, False);
        CIdlePass::Instance().RunNow();
        std::printf("%s: %s|%s|%s\n", name, qPrintable(bar.FindIndicator(ids[0])->text()),
                    qPrintable(bar.FindIndicator(ids[1])->text()),
                    qPrintable(bar.FindIndicator(ids[2])->text()));
    }
    return 0;
}
