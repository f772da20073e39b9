#pragma once
// The application object: owns the QApplication, runs InitInstance, the event loop with its
// idle pass and ExitInstance, and handles the application's commands (last on every route).

#include "platform/window/command_target.h"

class QApplication;

namespace tollaven {

class CApplication : public CCommandTarget {
public:
    CApplication();
    ~CApplication() override;
    CApplication(const CApplication&) = delete;
    CApplication& operator=(const CApplication&) = delete;

    // The running application object, null outside Run.
    static CApplication* Instance();

    // Makes the QApplication, then InitInstance; the loop runs only when it says true.
    // ExitInstance runs on every path out (a false InitInstance and an exception too), and its
    // result is the exit code.
    int Run(int& argc, char** argv);

protected:
    // False ends the program without a loop.
    virtual bool InitInstance();
    // The exit code; by default the one the loop ended with (0 without a loop).
    virtual int ExitInstance();
    // Runs on each idle pass.
    virtual void OnIdle();

    int GetLoopExitCode() const { return m_loopExitCode; }

private:
    int m_loopExitCode = 0;
};

} // namespace tollaven
