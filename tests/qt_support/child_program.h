#pragma once
// Child programs: functions of a test binary that run in a process of their own, started from
// the binary itself, for what needs a fresh process (the application object makes the one
// QApplication) or a real display (the screenshot script).
//
//   TOLLAVEN_CHILD_PROGRAM(app_locale) { ...; return exitCode; }
//   SChildResult result = RunChildProgram("app_locale", {"LC_ALL=de_DE.UTF-8"});
//   <test binary> --child app_locale

#include <string>
#include <vector>

namespace tollaven {

using ChildProgramFunction = int (*)(int argc, char** argv);

class CChildProgramRegistrar {
public:
    CChildProgramRegistrar(const char* name, ChildProgramFunction function);
};

#define TOLLAVEN_CHILD_PROGRAM(name)                                                               \
    static int name##ChildProgram(int argc, char** argv);                                          \
    static const ::tollaven::CChildProgramRegistrar name##ChildRegistrar(#name,                    \
                                                                         name##ChildProgram);      \
    static int name##ChildProgram([[maybe_unused]] int argc, [[maybe_unused]] char** argv)

struct SChildResult {
    // The exit status, or -1 when the child could not start or died by a signal.
    int exitStatus = -1;
    std::string output; // what it wrote to standard output
};

// Runs the named child with the environment entries ("NAME=value") added to ours.
SChildResult RunChildProgram(const std::string& name, const std::vector<std::string>& environment);

// For main: runs "--child NAME" when asked and returns its exit code through exitCode.
bool RunChildProgramIfAsked(int argc, char** argv, int& exitCode);

} // namespace tollaven
