// The application object, each run in a process of its own: it makes the one QApplication.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTimer>
#include <clocale>
#include <cstdio>
#include <stdexcept>

#include "platform/window/application.h"
#include "tests/qt_support/child_program.h"

namespace tollaven {
namespace {

// Shows which decimal sign the C locale in force uses: "0.50" with a point, "0,50" with a comma.
std::string FormatHalf() {
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", 0.5);
    return text;
}

// Prints from InitInstance, when the application object already exists, and returns false so that
// Run ends without entering the event loop.
class CLocaleApp : public CApplication {
protected:
    bool InitInstance() override {
        std::printf("after=%s\n", FormatHalf().c_str());
        return false;
    }
};

TOLLAVEN_CHILD_PROGRAM(app_locale) {
    // What the user's locale makes of numbers before the application object resets it.
    std::setlocale(LC_ALL, "");
    std::printf("before=%s\n", FormatHalf().c_str());
    // Back to "C" after the probe, so that the later output shows the effect of the application
    // object and not of the call above.
    std::setlocale(LC_ALL, "C");
    CLocaleApp app;
    return app.Run(argc, argv);
}

// Its ExitInstance result, 3, becomes the result of Run even though InitInstance refused to start.
class CFailingApp : public CApplication {
protected:
    bool InitInstance() override {
        std::printf("init\n");
        return false;
    }
    int ExitInstance() override {
        std::printf("exit\n");
        return 3;
    }
};

TOLLAVEN_CHILD_PROGRAM(app_failed_init) {
    CFailingApp app;
    return app.Run(argc, argv);
}

// Inherits ExitInstance, which still prints "exit" before the exception reaches the caller. Its 3
// is lost on this path; the child returns 9 from the catch block.
class CThrowingApp : public CFailingApp {
protected:
    bool InitInstance() override { throw std::runtime_error("no queue"); }
};

TOLLAVEN_CHILD_PROGRAM(app_throwing_init) {
    CThrowingApp app;
    try {
        return app.Run(argc, argv);
    } catch (const std::runtime_error&) {
        return 9;
    }
}

class CLoopApp : public CApplication {
protected:
    bool InitInstance() override {
        // The timer fires once the loop is running. Calling exit directly here would have no
        // effect, because Qt ignores it before the loop has started.
        QTimer::singleShot(0, [] { QCoreApplication::exit(5); });
        return true;
    }
    void OnIdle() override { ++m_idlePasses; }
    int ExitInstance() override {
        std::printf("loop=%d\n", GetLoopExitCode());
        // Hands on the code the loop was left with, so the 5 given to exit becomes the exit status
        // of the process.
        return GetLoopExitCode();
    }

private:
    int m_idlePasses = 0;
};

TOLLAVEN_CHILD_PROGRAM(app_loop) {
    CLoopApp app;
    return app.Run(argc, argv);
}

TEST(Application, NumbersFormatWithAPointOnceTheApplicationExists) {
    const SChildResult result = RunChildProgram("app_locale", {"LC_ALL=de_DE.UTF-8"});
    EXPECT_EQ(result.exitStatus, 0);
    // setlocale fails if the German locale is not installed, and the first number then has a point
    // anyway. The second would prove nothing, so the test is skipped.
    if (result.output.find("before=0,50") == std::string::npos) {
        GTEST_SKIP() << "no comma-decimal locale here (./test makes one): " << result.output;
    }
    EXPECT_NE(result.output.find("after=0.50"), std::string::npos) << result.output;
}

TEST(Application, ExitInstanceRunsOnEveryPathOut) {
    struct SCase {
        const char* child;
        int exitStatus;
        const char* output;
    };
    // The output is compared as a whole, so the order counts as well: after a refused start "init"
    // is followed by "exit", and after a throw just "exit" appears.
    const SCase cases[] = {
        {"app_failed_init", 3, "init\nexit\n"},
        {"app_throwing_init", 9, "exit\n"},
        {"app_loop", 5, "loop=5\n"},
    };
    for (const SCase& test : cases) {
        const SChildResult result = RunChildProgram(test.child, {});
        EXPECT_EQ(result.exitStatus, test.exitStatus) << test.child;
        EXPECT_EQ(result.output, test.output) << test.child;
    }
}

} // namespace
} // namespace tollaven
