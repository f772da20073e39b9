/*
 * Starts the running binary again as a new process and, inside that process, runs the function
 * registered under the requested name. Static registrars fill a shared map before main, which must
 * then call RunChildProgramIfAsked before its own work. On the parent side RunChildProgram merges
 * the environment, spawns with standard output on a pipe, reads until end of file and then
 * collects the exit status.
 */
#include "tests/qt_support/child_program.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <map>
#include <string_view>

extern char** environ;

namespace tollaven {
namespace {

std::map<std::string, ChildProgramFunction>& Children() {
    // Created on first use, since registrars in other source files may run before this file's
    // statics are initialised.
    static auto* children = new std::map<std::string, ChildProgramFunction>;
    return *children;
}

} // namespace

CChildProgramRegistrar::CChildProgramRegistrar(const char* name, ChildProgramFunction function) {
    Children()[name] = function;
}

bool RunChildProgramIfAsked(int argc, char** argv, int& exitCode) {
    if (argc < 3 || std::string_view(argv[1]) != "--child") {
        return false;
    }
    auto found = Children().find(argv[2]);
    if (found == Children().end()) {
        exitCode = 127;
        return true;
    }
    exitCode = found->second(argc, argv);
    return true;
}

SChildResult RunChildProgram(const std::string& name, const std::vector<std::string>& environment) {
    SChildResult result;
    std::vector<std::string> entries;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        entries.emplace_back(*entry);
    }
    // Ours override inherited entries of the same name.
    for (const std::string& added : environment) {
        // The prefix keeps the '=', so adding "LC_ALL=C" drops "LC_ALL=de_DE" but leaves
        // "LC_ALLX=1".
        const std::string prefix = added.substr(0, added.find('=') + 1);
        std::erase_if(entries,
                      [&prefix](const std::string& entry) { return entry.starts_with(prefix); });
        entries.push_back(added);
    }
    // These pointers refer into entries, which must stay unchanged until the spawn.
    std::vector<char*> envp;
    for (std::string& entry : entries) {
        envp.push_back(entry.data());
    }
    envp.push_back(nullptr);

    int pipeFds[2];
    if (pipe2(pipeFds, O_CLOEXEC) != 0) {
        return result;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 1);
    std::string self = "/proc/self/exe";
    std::string flag = "--child";
    std::string child = name;
    char* argv[] = {self.data(), flag.data(), child.data(), nullptr};
    pid_t pid = 0;
    const int error = posix_spawn(&pid, self.c_str(), &actions, nullptr, argv, envp.data());
    posix_spawn_file_actions_destroy(&actions);
    // While the parent holds this write end, the read loop below would never see end of file.
    close(pipeFds[1]);
    if (error != 0) {
        close(pipeFds[0]);
        return result;
    }
    char buffer[4096];
    ssize_t got;
    // Reading comes before waitpid because a child that fills the pipe would block and never exit.
    while ((got = read(pipeFds[0], buffer, sizeof buffer)) > 0 || (got < 0 && errno == EINTR)) {
        if (got > 0) {
            result.output.append(buffer, static_cast<size_t>(got));
        }
    }
    close(pipeFds[0]);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    result.exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

} // namespace tollaven
