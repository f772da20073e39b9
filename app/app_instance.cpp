#include "app/app_instance.h"

#include <atomic>

namespace tollaven {
namespace {

// Worker threads read it through the request broker while shut-down clears it: a handle, not a
// pointer, so that a late post finds no window rather than a destroyed one.
std::atomic<WindowHandle> g_mainWindow{kNoWindow};

} // namespace

CAppInstance::CAppInstance(IInstanceSteps& steps) : m_steps(steps) {
    m_alreadyRunning = !m_steps.TakeInstanceLock();
    // A second copy announces itself too before it asks the first to show: harmless, and what
    // listeners of the broadcast have always seen.
    m_steps.Broadcast(kBroadcastStarted, 0);
}

CAppInstance::~CAppInstance() {
    Shutdown();
}

void CAppInstance::ActivateOtherInstance() {
    m_steps.Broadcast(kBroadcastShowWindow, 0);
}

int32_t CAppInstance::Startup(int32_t screenWidth, int32_t screenHeight) {
    m_started = true;
    m_steps.LoadPasswords();
    m_steps.LoadCookies();
    m_steps.LoadHistory(0);
    m_steps.LoadHistory(1);
    m_steps.ApplyStartupSettings(screenWidth, screenHeight);
    m_steps.InstallRequestNotice();
    m_steps.CreateSessionServices();
    m_steps.StartTransfers();
    return 1;
}

void CAppInstance::Shutdown() {
    if (m_shutDown)
        return;
    m_shutDown = true;
    if (m_started) {
        SetMainWindow(kNoWindow);
        m_steps.CancelPendingRequests();
        m_steps.StopTransfers();
        m_steps.SavePasswords();
        m_steps.SaveCookies();
        m_steps.SaveSettings();
    }
    m_steps.ReleaseInstanceLock();
    m_steps.ReleaseClosingLock();
    m_steps.Broadcast(kBroadcastExiting, 0);
    m_steps.LeaveBroadcast();
}

void CAppInstance::CreateClosingMutex() {
    if (m_closingTaken)
        return;
    m_closingTaken = true;
    m_steps.TakeClosingLock();
}

void SetMainWindow(WindowHandle window) {
    g_mainWindow.store(window, std::memory_order_release);
}

WindowHandle GetMainWindow() {
    return g_mainWindow.load(std::memory_order_acquire);
}

bool PostUserRequestNotice(WParam wParam, LParam lParam) {
    const WindowHandle window = GetMainWindow();
    return window != kNoWindow && PostMessage(window, kUserRequestNotice, wParam, lParam);
}

} // namespace tollaven
