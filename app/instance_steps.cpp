/*
 * Carries out the start-up and shut-down steps of CAppInstance by handing them on to lock files, a
 * broadcast bus, the data file functions, the settings and the session services. TakeInstanceLock
 * comes first: it finds out whether the runtime folder is usable, which decides where the instance
 * lock lies and whether there is a bus and a closing lock. Other code broadcasts through a plain
 * hook, which reaches this object's bus by a shared pointer until LeaveBroadcast clears it.
 */
#include "app/instance_steps.h"

#include <unistd.h>

#include <cstdio>
#include <mutex>

#include "app/data_files.h"
#include "core/settings/app_identity.h"
#include "core/settings/app_settings.h"
#include "core/settings/data_broadcast.h"
#include "core/settings/settings_persistence.h"
#include "net/resource/resource_info_cache.h"
#include "net/session/request_broker.h"
#include "net/transfer/session_pool.h"
#include "net/transfer/transfer_manager.h"
#include "platform/kernel/runtime_folder.h"

namespace tollaven {
namespace {

constexpr int kInstanceLockName = 3; // GetAppString
constexpr int kClosingLockName = 5;

// The savers below the application post through a plain function: it reaches the bus of the
// one copy's steps.
std::mutex g_busLock;
CBroadcastBus* g_bus = nullptr; // guarded by g_busLock

// Send runs under the lock, so LeaveBroadcast cannot close the bus in the middle of it. With no
// bus the code is dropped silently.
void SendThroughBus(uint32_t code, int64_t value) {
    std::lock_guard lock(g_busLock);
    if (g_bus != nullptr)
        g_bus->Send(code, value);
}

// The broker calls it with its own lock held: it only posts.
class CRequestNotice : public IRequestOwner {
public:
    bool NotifyRequestsChanged() override { return PostUserRequestNotice(0, 0); }
};

CRequestNotice g_requestNotice;

} // namespace

CInstanceSteps::CInstanceSteps(std::string runtimeFolder)
    : m_folder(runtimeFolder.empty() ? GetRuntimeFolderPath() : std::move(runtimeFolder)) {}

CInstanceSteps::~CInstanceSteps() {
    LeaveBroadcast();
}

std::string CInstanceSteps::LockPath(int appStringIndex) const {
    return m_folder + "/" + GetAppString(appStringIndex) + ".lock";
}

bool CInstanceSteps::TakeInstanceLock() {
    std::string why;
    m_folderUsable = PrepareRuntimeFolder(m_folder, why);
    if (!m_folderUsable) {
        // Two copies that each ran alone would save over each other's data files when they
        // end: the lock is taken in the data folder, which no other user can reach.
        std::fprintf(stderr,
                     "Tollaven: the runtime folder \"%s\" %s; the instance lock is taken in "
                     "the data folder and no broadcast is sent\n",
                     m_folder.c_str(), why.c_str());
        const std::string path =
            PrepareUserDataFile(std::string(GetAppString(kInstanceLockName)) + ".lock");
        // Only a lock held by another copy answers false. An empty path or a lock that cannot be
        // taken gives kFailed, and this copy runs on alone.
        return TakeLock(path) != ELockResult::kHeldByOther;
    }
    const ELockResult result = TakeLock(LockPath(kInstanceLockName));
    // Opened even when another copy holds the lock, since this one needs the bus to ask it to show
    // its window. A failure is only reported.
    if (!m_bus.Open(m_folder, ::getpid()))
        std::fprintf(stderr, "Tollaven: no broadcast socket in \"%s\"\n", m_folder.c_str());
    {
        std::lock_guard lock(g_busLock);
        g_bus = &m_bus;
    }
    SetBroadcastHook(&SendThroughBus);
    return result != ELockResult::kHeldByOther;
}

ELockResult CInstanceSteps::TakeLock(const std::string& path) {
    const ELockResult result = path.empty() ? ELockResult::kFailed : m_instanceLock.Take(path);
    if (result == ELockResult::kFailed)
        std::fprintf(stderr, "Tollaven: the instance lock \"%s\" cannot be taken\n", path.c_str());
    return result;
}

void CInstanceSteps::ReleaseInstanceLock() {
    m_instanceLock.Release();
}

void CInstanceSteps::TakeClosingLock() {
    // Without a usable runtime folder no closing lock is taken; unlike the instance lock, it has
    // no second place.
    if (m_folderUsable)
        m_closingLock.Take(LockPath(kClosingLockName));
}

void CInstanceSteps::ReleaseClosingLock() {
    m_closingLock.Release();
}

void CInstanceSteps::Broadcast(uint32_t code, int64_t value) {
    SendThroughBus(code, value);
}

void CInstanceSteps::LeaveBroadcast() {
    std::lock_guard lock(g_busLock);
    // Another steps object may have put its own bus here since; that one is left in place.
    if (g_bus == &m_bus)
        g_bus = nullptr;
    m_bus.Close();
}

void CInstanceSteps::LoadPasswords() {
    // The result is dropped: LoadDataFile has already reported a failure, and start-up goes on.
    LoadPasswordsAtStart();
}

void CInstanceSteps::LoadCookies() {
    LoadCookiesAtStart();
}

void CInstanceSteps::LoadHistory(int index) {
    LoadHistoryFile(index);
}

void CInstanceSteps::ApplyStartupSettings(int32_t screenWidth, int32_t screenHeight) {
    // The qualified name reaches the free function; without it the member would call itself
    // without end.
    tollaven::ApplyStartupSettings(screenWidth, screenHeight);
}

void CInstanceSteps::InstallRequestNotice() {
    GetRequestBroker()->SetCallback(&g_requestNotice);
}

void CInstanceSteps::CreateSessionServices() {
    GetSingletonResourceInfo();
    GetSessionPool();
}

void CInstanceSteps::StartTransfers() {
    GetTransferManager()->Start();
}

void CInstanceSteps::CancelPendingRequests() {
    GetRequestBroker()->CancelAllRequests();
}

void CInstanceSteps::StopTransfers() {
    GetTransferManager()->Stop();
}

void CInstanceSteps::SavePasswords() {
    // A failed or refused save is not passed on, so the later steps of the shut-down still run.
    SavePasswordsAtExit();
}

void CInstanceSteps::SaveCookies() {
    SaveCookiesAtExit();
}

void CInstanceSteps::SaveSettings() {
    SaveSettingsThunk();
}

} // namespace tollaven
