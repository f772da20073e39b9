// The program's start-up to its first painted main window, and its end from the close to the
// process's exit, with an empty queue and with a queue of 100 000 nodes, beside a bare
// QApplication showing an empty QMainWindow. Each run is a fresh process of this binary (the
// program's application object, or the bare window) on Qt's offscreen platform, with a home of
// its own; the times are taken from outside, from the spawn to the child's "shown" line and
// from the close to its exit.
//
//   build/release/bench/program_startup_bench

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QEvent>
#include <QMainWindow>
#include <QTimer>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "app/downloader_doc.h"
#include "app/program/downloader_app.h"
#include "app/program/view_factory.h"
#include "bench/bench_queue.h"
#include "platform/kernel/archive.h"
#include "platform/kernel/atomic_file.h"
#include "ui/main/main_frame.h"

// The same binary plays two parts. As the parent it runs the benchmarks, and each iteration has
// RunChild spawn the binary again with a mode word, which main turns into the bare window or the
// program. In the child, CFirstPaintWatch and the parent keep in step over two pipes: the child
// prints its word after the first paint and waits, the parent takes the time and sends one byte,
// and the child closes its window and exits. Measure reports the first span as the benchmark's
// time and the second as a counter.
extern char** environ;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// Says "shown" once its window has been painted the first time (children and all: the word is
// said from the event loop after the paint that began with the window's own), then closes it
// when told on standard input.
class CFirstPaintWatch : public QObject {
public:
    // The window is the parent object, so it deletes the watch when it is destroyed and nobody
    // else has to keep the pointer.
    CFirstPaintWatch(QWidget& window, std::function<void()> close)
        : QObject(&window), m_close(std::move(close)) {
        window.installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint && !m_painted) {
            // Set before the timer is queued, so that further paints do not announce the window
            // again.
            m_painted = true;
            // A zero timer runs only once control is back in the event loop, after the current
            // paint event has been delivered.
            QTimer::singleShot(0, this, [this] {
                std::printf("shown\n");
                // Standard output is a pipe here and so buffered; without the flush the word would
                // stay in the child while both processes wait for each other.
                std::fflush(stdout);
                // The read holds up the event loop until the parent's byte arrives, so no further
                // work of the child's event loop falls between the two spans.
                char byte = 0;
                (void)!::read(STDIN_FILENO, &byte, 1);
                m_close();
            });
        }
        // The event is passed on, so the window still paints itself as usual.
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> m_close;
    bool m_painted = false;
};

void WatchShown(QWidget& window, std::function<void()> close) {
    new CFirstPaintWatch(window, std::move(close));
}

class CBenchApp : public tollaven::CDownloaderApp {
public:
    CBenchApp() : CDownloaderApp(tollaven::MakeProgramView) {}

protected:
    bool InitInstance() override {
        if (!CDownloaderApp::InitInstance())
            return false;
        // Installed only after the base class has succeeded, since the main frame is needed here.
        WatchShown(*GetMainFrame(), [this] { GetMainFrame()->close(); });
        return true;
    }
    std::vector<std::string> GetArguments() const override {
        std::vector<std::string> arguments = CDownloaderApp::GetArguments();
        // Drops the mode word, which main has already found at index 1, so that the program does
        // not take it for an argument of its own.
        arguments.erase(arguments.begin() + 1);
        return arguments;
    }
};

int RunBareWindow(int argc, char** argv) {
    QApplication application(argc, argv);
    QMainWindow window;
    window.resize(800, 600);
    WatchShown(window, [&window] {
        window.close();
        QCoreApplication::quit();
    });
    window.show();
    return QApplication::exec();
}

std::string MakeHome() {
    char pattern[] = "/tmp/tvnstartupXXXXXX";
    if (::mkdtemp(pattern) == nullptr)
        return {};
    // The runtime directory is open to its owner alone, as XDG_RUNTIME_DIR requires.
    fs::create_directories(std::string(pattern) + "/run");
    fs::permissions(std::string(pattern) + "/run", fs::perms::owner_all);
    return pattern;
}

// The queue file of `nodes` Info Only nodes (nothing to fetch), made once.
const std::string& LargeQueueFile(int nodes) {
    // Kept for the process. The caller asks for the path before Measure starts its loop, so
    // building the queue is in no timing.
    static std::string path;
    if (!path.empty())
        return path;
    tollaven::CWalkProject* project = tollaven::bench::BuildProject(nodes, false);
    std::string bytes;
    tollaven::CArchiveWriter writer(bytes);
    project->Serialize(writer);
    project->Release();
    path = "/tmp/tvnstartup-queue-" + std::to_string(nodes) + ".tvn";
    tollaven::WriteFileAtomically(path, bytes, 0600);
    return path;
}

struct SRunTimes {
    double toShownMs = 0;
    double closeToExitMs = 0;
    bool ok = false;
};

SRunTimes RunChild(const std::string& mode, const std::vector<std::string>& arguments) {
    SRunTimes times;
    const std::string home = MakeHome();
    // The child gets this list in place of the parent's environment, so the user's own settings
    // and display do not reach it.
    std::vector<std::string> environment = {"HOME=" + home + "/home",
                                            "XDG_DATA_HOME=" + home + "/home/data",
                                            "XDG_CONFIG_HOME=" + home + "/home/config",
                                            "XDG_CACHE_HOME=" + home + "/home/cache",
                                            "XDG_RUNTIME_DIR=" + home + "/run",
                                            "QT_QPA_PLATFORM=offscreen",
                                            "PATH=/usr/bin:/bin"};
    std::vector<std::string> command = {fs::read_symlink("/proc/self/exe").string(), mode};
    command.insert(command.end(), arguments.begin(), arguments.end());
    int input[2];
    int output[2];
    // Close-on-exec keeps the parent's pipe ends out of the child; the copies made by adddup2 do
    // not carry the flag, so the child has just its standard input and output from these pipes.
    if (::pipe2(input, O_CLOEXEC) != 0 || ::pipe2(output, O_CLOEXEC) != 0)
        return times;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, input[0], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, output[1], STDOUT_FILENO);
    // These pointers lead into the strings of command, which must stay unchanged until the spawn;
    // the same holds for env and environment.
    std::vector<char*> argv;
    for (std::string& part : command)
        argv.push_back(part.data());
    argv.push_back(nullptr);
    std::vector<char*> env;
    for (std::string& entry : environment)
        env.push_back(entry.data());
    env.push_back(nullptr);
    pid_t pid = -1;
    // Taken after the home and the pipes are ready, so that only the child's own start is counted.
    const auto start = Clock::now();
    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), env.data());
    // The parent gives up its copies of the child's ends. If it kept the writing end of output,
    // the read below would never see the end of the pipe when a child dies early.
    posix_spawn_file_actions_destroy(&actions);
    ::close(input[0]);
    ::close(output[1]);
    if (spawned == 0) {
        std::string seen;
        char buffer[256];
        // The word may arrive in pieces or among other output, so all that was read is kept and
        // searched. A child that ends without it closes the pipe, and the loop stops.
        while (seen.find("shown\n") == std::string::npos) {
            const ssize_t got = ::read(output[0], buffer, sizeof(buffer));
            if (got <= 0)
                break;
            seen.append(buffer, static_cast<size_t>(got));
        }
        const auto shown = Clock::now();
        (void)!::write(input[1], "c", 1);
        int status = 0;
        ::waitpid(pid, &status, 0);
        const auto ended = Clock::now();
        times.toShownMs = std::chrono::duration<double, std::milli>(shown - start).count();
        times.closeToExitMs = std::chrono::duration<double, std::milli>(ended - shown).count();
        // Times count only if the word was seen and the child exited by itself with code 0.
        times.ok = seen.find("shown\n") != std::string::npos && WIFEXITED(status) &&
                   WEXITSTATUS(status) == 0;
    }
    ::close(input[1]);
    ::close(output[0]);
    // Every run starts from a new home, so nothing saved by one run speeds up the next.
    fs::remove_all(home);
    return times;
}

void Measure(benchmark::State& state, const std::string& mode,
             const std::vector<std::string>& arguments) {
    double closeTotal = 0;
    for (auto _ : state) {
        const SRunTimes times = RunChild(mode, arguments);
        if (!times.ok) {
            state.SkipWithError("the child did not show its window and end cleanly");
            return;
        }
        // The library expects seconds; the time from close to exit stays out of this figure.
        state.SetIterationTime(times.toShownMs / 1000.0);
        closeTotal += times.closeToExitMs;
    }
    // The library divides the total by the iterations: 10 runs adding up to 500 ms show as 50.
    state.counters["close_to_exit_ms"] =
        benchmark::Counter(closeTotal, benchmark::Counter::kAvgIterations);
}

void BM_BareMainWindow(benchmark::State& state) {
    Measure(state, "--bare-window", {});
}

void BM_ProgramEmptyQueue(benchmark::State& state) {
    Measure(state, "--program", {});
}

void BM_ProgramLargeQueue(benchmark::State& state) {
    Measure(state, "--program", {LargeQueueFile(static_cast<int>(state.range(0)))});
}

// Manual time makes the library use what Measure hands over instead of its own clock around the
// loop. The fixed count keeps it from choosing how many processes to start.
BENCHMARK(BM_BareMainWindow)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_ProgramEmptyQueue)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_ProgramLargeQueue)
    ->Arg(100000)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);

} // namespace

int main(int argc, char** argv) {
    // The mode words are tested before the benchmark library starts, as a child that got past them
    // would run the benchmarks itself.
    if (argc >= 2 && std::string(argv[1]) == "--bare-window")
        return RunBareWindow(argc, argv);
    if (argc >= 2 && std::string(argv[1]) == "--program") {
        CBenchApp application;
        return application.Run(argc, argv);
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
