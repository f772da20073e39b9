/*
 * Copies the files of a list of link nodes to one target on a worker thread. The constructor takes
 * references, Run passes the nodes to CopyToLocal one by one and gives them back. A stop ends the
 * loop between files and cancels the question whose number the two threads share.
 */
#include "links/tree/copy_items_job.h"

#include <algorithm>
#include <unordered_set>

#include "core/files/file_system.h"
#include "core/log/log.h"
#include "links/tree/link_copy.h"
#include "links/tree/link_item.h"
#include "net/session/request_broker.h"

namespace tollaven {

CCopyItemsJob::CCopyItemsJob(std::span<CLinkItem* const> nodes, std::string_view target, ILog* log,
                             CRequestBroker* asker)
    : m_target(target), m_log(log), m_asker(asker) {
    for (CLinkItem* node : nodes) {
        if (node == nullptr)
            continue;
        node->AddRef();
        m_nodes.push_back(node);
    }
    if (m_log != nullptr)
        m_log->AddRef();
}

CCopyItemsJob::~CCopyItemsJob() {
    // Stop comes first, since a running loop still uses the nodes and the log.
    Stop();
    ReleaseNodes();
    if (m_log != nullptr)
        m_log->Release();
}

void CCopyItemsJob::OnStopRequested() {
    const uint32_t number = m_requestNumber.load();
    if (number == 0)
        return;
    CRequestBroker* broker = m_asker != nullptr ? m_asker : GetRequestBroker();
    broker->CancelRequest(number);
}

int32_t CCopyItemsJob::Run() {
    // Stored targets and typed ones may be written with the other platform's separator.
    std::string target = m_target;
    std::replace(target.begin(), target.end(), '\\', '/');
    if (!target.empty())
        CopyNodes(target);
    ReleaseNodes();
    return OnThreadExit(0);
}

void CCopyItemsJob::CopyNodes(const std::string& target) {
    // Without the final slash, a target that is no existing folder is left to CopyToLocal, which
    // takes it as a file path.
    if (target.back() == '/' && !FolderExists(target) && !CreateFolderPath(target)) {
        if (m_log != nullptr)
            m_log->WriteMessage(kLogError, 31, target);
        return;
    }
    // Duplicates share their primary's file: each file is copied once.
    std::unordered_set<uint32_t> primaries;
    // Kept across nodes, so kAnswerReplaceAll (2) given once settles later conflicts; 0 asks.
    int32_t storedAnswer = 0;
    for (CLinkItem* node : m_nodes) {
        if (IsStopRequested())
            return;
        uint32_t primaryId = 0;
        {
            // The primary may change hands meanwhile; its id is read while it cannot.
            CScopedLock lock(GetDataItemLock());
            primaryId = node->GetPrimary()->GetId();
        }
        if (!primaries.insert(primaryId).second)
            continue;
        if (CopyToLocal(*node, target, &m_requestNumber, m_log, m_asker, storedAnswer))
            ++m_copied;
        // Failed and skipped copies count too.
        ++m_done;
    }
}

void CCopyItemsJob::ReleaseNodes() {
    for (CLinkItem* node : m_nodes)
        node->Release();
    // Emptied so that the destructor's call after Run releases nothing twice.
    m_nodes.clear();
}

} // namespace tollaven
