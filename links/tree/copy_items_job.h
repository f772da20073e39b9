#pragma once
// The background job of the link views' copy command: the files of the chosen nodes go into one
// folder, one after another, asking about existing files through the request broker.

#include <atomic>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/tasks/worker_thread.h"

namespace tollaven {

class CLinkItem;
class CRequestBroker;
class ILog;

class CCopyItemsJob : public CWorkerThread {
public:
    // Holds a reference to each node (null entries are left out) and to the log (which may be
    // null). `target` may use '\' as separator; a target ending in a separator is a folder,
    // made when missing. `asker` null means the process's request broker.
    CCopyItemsJob(std::span<CLinkItem* const> nodes, std::string_view target, ILog* log,
                  CRequestBroker* asker = nullptr);
    ~CCopyItemsJob() override;

    // The nodes handled so far and the copies made of them.
    int32_t GetDoneCount() const { return m_done.load(); }
    int32_t GetCopiedCount() const { return m_copied.load(); }

protected:
    // Cancels a pending replace question, so that a stop does not wait for the user.
    void OnStopRequested() override;
    int32_t Run() override;

private:
    void CopyNodes(const std::string& target);
    void ReleaseNodes();

    std::vector<CLinkItem*> m_nodes; // referenced until Run ends
    std::string m_target;
    ILog* m_log;
    CRequestBroker* m_asker;
    std::atomic<uint32_t> m_requestNumber{0};
    std::atomic<int32_t> m_done{0};
    std::atomic<int32_t> m_copied{0};
};

} // namespace tollaven
