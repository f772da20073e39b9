#pragma once
// The real start-up and shut-down steps: the lock files and the broadcast socket in the user's
// runtime folder, the data files of the user data folder, the settings and the transfer
// services. Without a usable runtime folder the copy takes its instance lock in the user data
// folder instead, sends and receives no broadcast, and says so on standard error.

#include <string>

#include "app/app_instance.h"
#include "platform/kernel/broadcast_bus.h"
#include "platform/kernel/instance_lock.h"

namespace tollaven {

class CInstanceSteps : public IInstanceSteps {
public:
    // The runtime folder to use; GetRuntimeFolderPath() by default.
    explicit CInstanceSteps(std::string runtimeFolder = {});
    ~CInstanceSteps() override;

    // This copy's end of the broadcast: the user interface watches its descriptor and reads
    // the records that arrive (closed while the copy runs alone).
    CBroadcastBus& GetBus() { return m_bus; }

    bool TakeInstanceLock() override;
    void ReleaseInstanceLock() override;
    void TakeClosingLock() override;
    void ReleaseClosingLock() override;
    void Broadcast(uint32_t code, int64_t value) override;
    void LeaveBroadcast() override;

    void LoadPasswords() override;
    void LoadCookies() override;
    void LoadHistory(int index) override;
    void ApplyStartupSettings(int32_t screenWidth, int32_t screenHeight) override;
    void InstallRequestNotice() override;
    void CreateSessionServices() override;
    void StartTransfers() override;

    void CancelPendingRequests() override;
    void StopTransfers() override;
    void SavePasswords() override;
    void SaveCookies() override;
    void SaveSettings() override;

private:
    std::string LockPath(int appStringIndex) const;
    // Takes the instance lock at `path`; kFailed for an empty path.
    ELockResult TakeLock(const std::string& path);

    std::string m_folder;
    bool m_folderUsable = false;
    CInstanceLock m_instanceLock;
    CInstanceLock m_closingLock;
    CBroadcastBus m_bus;
};

} // namespace tollaven
