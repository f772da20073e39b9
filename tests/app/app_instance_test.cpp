// The order in which a copy brings up and takes down its data files and services, watched
// through recording steps, and the request broker's notice to the main window.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/app_instance.h"
#include "platform/kernel/window_handle.h"

namespace tollaven {
namespace {

// Writes every step as text into one list, so that a test compares the whole sequence and an
// extra, missing or misplaced call fails it. The flag given to the constructor is the answer to
// taking the instance lock, which decides whether the instance under test acts as the first copy
// or a later one.
class CRecordingSteps : public IInstanceSteps {
public:
    explicit CRecordingSteps(bool lockFree) : m_lockFree(lockFree) {}

    // The comma operator records the call first and then returns the flag.
    bool TakeInstanceLock() override { return Note("take instance lock"), m_lockFree; }
    void ReleaseInstanceLock() override { Note("release instance lock"); }
    void TakeClosingLock() override { Note("take closing lock"); }
    void ReleaseClosingLock() override { Note("release closing lock"); }
    void Broadcast(uint32_t code, int64_t value) override {
        Note("broadcast " + std::to_string(code) + " " + std::to_string(value));
    }
    void LeaveBroadcast() override { Note("leave broadcast"); }
    void LoadPasswords() override { Note("load passwords"); }
    void LoadCookies() override { Note("load cookies"); }
    void LoadHistory(int index) override { Note("load history " + std::to_string(index)); }
    void ApplyStartupSettings(int32_t width, int32_t height) override {
        Note("settings " + std::to_string(width) + "x" + std::to_string(height));
    }
    void InstallRequestNotice() override { Note("install request notice"); }
    void CreateSessionServices() override { Note("create session services"); }
    void StartTransfers() override { Note("start transfers"); }
    void CancelPendingRequests() override {
        // Stopping the transfers must not wait on a question: by now nobody is told of one.
        Note(PostUserRequestNotice(0, 0) ? "cancel requests (window still set)"
                                         : "cancel requests");
    }
    void StopTransfers() override { Note("stop transfers"); }
    void SavePasswords() override { Note("save passwords"); }
    void SaveCookies() override { Note("save cookies"); }
    void SaveSettings() override { Note("save settings"); }

    std::vector<std::string> calls;

private:
    void Note(std::string call) { calls.push_back(std::move(call)); }
    bool m_lockFree;
};

// Stands in for the main window and accepts whatever reaches it, so a false from
// PostUserRequestNotice means that the post never got this far.
class CCountingSink : public IWindowMessageSink {
public:
    bool QueuePostedMessage(WindowHandle, uint32_t message, WParam wParam, LParam lParam) override {
        posted.push_back({message, wParam, lParam});
        return true;
    }
    struct SPost {
        uint32_t message;
        WParam wParam;
        LParam lParam;
    };
    std::vector<SPost> posted;
};

TEST(AppInstance, TheFirstCopyLoadsStartsStopsAndSavesInOrder) {
    CCountingSink sink;
    const WindowHandle window = RegisterWindow(&sink);
    CRecordingSteps steps(true);
    {
        // The inner scope destroys the instance before the comparison, so the steps its destructor
        // takes are in the list too.
        CAppInstance instance(steps);
        ASSERT_FALSE(instance.IsAlreadyRunning());
        EXPECT_EQ(instance.Startup(1920, 1080), 1);
        // Set after startup so that Shutdown has a window to clear; the plain "cancel requests"
        // below shows that it is cleared before that step.
        SetMainWindow(window);
        instance.CreateClosingMutex();
        // The repeated call must not lock again: the expected list has "take closing lock" once.
        instance.CreateClosingMutex();
        instance.Shutdown();
    }
    UnregisterWindow(window);
    const std::vector<std::string> expected = {
        "take instance lock", "broadcast 1 0",          "load passwords",
        "load cookies",       "load history 0",         "load history 1",
        "settings 1920x1080", "install request notice", "create session services",
        "start transfers",    "take closing lock",      "cancel requests",
        "stop transfers",     "save passwords",         "save cookies",
        "save settings",      "release instance lock",  "release closing lock",
        "broadcast 2 0",      "leave broadcast"};
    EXPECT_EQ(steps.calls, expected);
    EXPECT_EQ(GetMainWindow(), kNoWindow);
}

TEST(AppInstance, ASecondCopyOnlyAsksTheFirstToShowAndReleasesItsLocks) {
    CRecordingSteps steps(false);
    {
        CAppInstance instance(steps);
        ASSERT_TRUE(instance.IsAlreadyRunning());
        instance.ActivateOtherInstance();
    }
    // No load, start or save may appear here. The closing lock is released although this copy
    // never took it, so an implementation of the steps must accept that call without a matching
    // take.
    const std::vector<std::string> expected = {
        "take instance lock",   "broadcast 1 0", "broadcast 8 0",  "release instance lock",
        "release closing lock", "broadcast 2 0", "leave broadcast"};
    EXPECT_EQ(steps.calls, expected);
}

TEST(AppInstance, TheRequestNoticeReachesTheMainWindowOnlyWhileItIsSet) {
    CCountingSink sink;
    const WindowHandle window = RegisterWindow(&sink);
    // The main window handle outlives a single test, so it is cleared here and again at the end.
    SetMainWindow(kNoWindow);
    EXPECT_FALSE(PostUserRequestNotice(1, 2));
    SetMainWindow(window);
    EXPECT_TRUE(PostUserRequestNotice(7, -3));
    UnregisterWindow(window);
    // A window that went without clearing the handle takes no post either.
    EXPECT_FALSE(PostUserRequestNotice(1, 2));
    SetMainWindow(kNoWindow);
    // Only the middle of the three posts may arrive. ASSERT ends the test on a wrong count, before
    // posted[0] could read an empty vector.
    ASSERT_EQ(sink.posted.size(), 1u);
    EXPECT_EQ(sink.posted[0].message, kUserRequestNotice);
    EXPECT_EQ(sink.posted[0].wParam, 7u);
    // A negative value shows that the sign survives the trip through LParam.
    EXPECT_EQ(sink.posted[0].lParam, -3);
}

} // namespace
} // namespace tollaven
