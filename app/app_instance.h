#pragma once
// One running copy of the program per user, and the order in which a copy brings up and takes
// down its data files and services. The steps themselves sit behind IInstanceSteps so that the
// order can be watched with a recording stand-in; CInstanceSteps (instance_steps.h) is the real
// one.
//
// The order matters: the stores are loaded before anything can use them and saved only after
// the transfer manager, whose threads change them, has stopped; and the main window handle is
// cleared and pending questions cancelled before that stop, so that no worker thread waits on a
// question nobody will answer.

#include <cstdint>

#include "platform/kernel/window_handle.h"

namespace tollaven {

// The private message that tells the main window a question waits in the request broker.
inline constexpr uint32_t kUserRequestNotice = 2730;

// The codes of the broadcast between running copies that the instance itself sends.
enum EInstanceBroadcast : uint32_t {
    kBroadcastStarted = 1,
    kBroadcastExiting = 2,
    kBroadcastShowWindow = 8,
};

class IInstanceSteps {
public:
    virtual ~IInstanceSteps() = default;
    // Takes the instance lock and joins the broadcast: false when another copy holds the lock
    // (a copy that cannot take it for another reason runs alone and answers true).
    virtual bool TakeInstanceLock() = 0;
    virtual void ReleaseInstanceLock() = 0;
    virtual void TakeClosingLock() = 0;
    virtual void ReleaseClosingLock() = 0;
    virtual void Broadcast(uint32_t code, int64_t value) = 0;
    // Leaves the broadcast; nothing is sent or received afterwards.
    virtual void LeaveBroadcast() = 0;

    virtual void LoadPasswords() = 0;
    virtual void LoadCookies() = 0;
    virtual void LoadHistory(int index) = 0;
    virtual void ApplyStartupSettings(int32_t screenWidth, int32_t screenHeight) = 0;
    virtual void InstallRequestNotice() = 0;
    virtual void CreateSessionServices() = 0;
    virtual void StartTransfers() = 0;

    virtual void CancelPendingRequests() = 0;
    virtual void StopTransfers() = 0;
    virtual void SavePasswords() = 0;
    virtual void SaveCookies() = 0;
    virtual void SaveSettings() = 0;
};

class CAppInstance {
public:
    // Takes the instance lock and tells every copy that one has started (code 1).
    explicit CAppInstance(IInstanceSteps& steps);
    // Shuts down when Shutdown was not called.
    ~CAppInstance();
    CAppInstance(const CAppInstance&) = delete;
    CAppInstance& operator=(const CAppInstance&) = delete;

    // Another copy held the lock: this one should ask it to show itself and end.
    bool IsAlreadyRunning() const { return m_alreadyRunning; }
    // Asks the running copy to show its window (code 8).
    void ActivateOtherInstance();
    // Loads the data files and settings, then starts the services; 1.
    int32_t Startup(int32_t screenWidth, int32_t screenHeight);
    // Stops the services and saves the data files (only after a Startup), then releases the
    // locks and tells every copy that this one exits (code 2). A second call does nothing.
    void Shutdown();
    // Taken once, when the main window is asked to close.
    void CreateClosingMutex();

private:
    IInstanceSteps& m_steps;
    bool m_alreadyRunning = false;
    bool m_started = false;
    bool m_closingTaken = false;
    bool m_shutDown = false;
};

// The window that answers the request broker's questions; kNoWindow for none. Safe from any
// thread.
void SetMainWindow(WindowHandle window);
WindowHandle GetMainWindow();
// The request broker's notice: posts kUserRequestNotice with the two values to the main
// window. Whether it was posted (false without a main window). Safe from any thread.
bool PostUserRequestNotice(WParam wParam, LParam lParam);

} // namespace tollaven
