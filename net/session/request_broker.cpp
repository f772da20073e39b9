/*
 * Blocks a worker on a question until the owner answers it, it is cancelled, the owner goes away
 * or time runs out. Ask lists a record from the worker's own stack in m_pending, waits outside the
 * lock, then copies the result out and removes the record. The owner's calls reach the record
 * under m_lock and wake the worker through its event. The owner is told of changes with the lock
 * held, so m_lock must be one that its holder can enter again.
 */
#include "net/session/request_broker.h"

#include <algorithm>
#include <cassert>

#include "core/tasks/singleton.h"
#include "platform/kernel/clock.h"
#include "platform/kernel/event.h"

namespace tollaven {
namespace {

constinit CLazySingleton<CRequestBroker> g_requestBroker;

} // namespace

// A request while its worker waits; it lives on the worker's stack and is listed in m_pending
// from posting until the worker removes it.
struct CRequestBroker::SPending {
    CUserRequest request;
    CEvent answered{false, false};
};

// A slice of 0 would turn the wait into a loop without a pause, so it is raised to 1 ms.
CRequestBroker::CRequestBroker(uint32_t waitSliceMs, int64_t waitLimitMs)
    : m_waitSliceMs(std::max<uint32_t>(waitSliceMs, 1)), m_waitLimitMs(waitLimitMs) {}

CRequestBroker::~CRequestBroker() {
    // Workers must be stopped before the broker goes; their records live on their stacks.
    assert(m_pending.empty());
}

bool CRequestBroker::AskCredentials(std::atomic<uint32_t>* numberOut, std::string& userName,
                                    std::string& password, const std::string& prompt) {
    CUserRequest request;
    request.m_kind = kRequestCredentials;
    request.m_userName = userName;
    request.m_password = password;
    request.m_prompt = prompt;
    int waited = Ask(request, numberOut);
    // Copied back whatever the outcome; only 1 marks them as an answer, so a timeout (-1) and a
    // cancel (0) both return false.
    userName = request.m_userName;
    password = request.m_password;
    return waited == 1;
}

int32_t CRequestBroker::PostRequest(std::atomic<uint32_t>* numberOut, const CRequestDetail& newFile,
                                    CRequestDetail& existingFile, int32_t resumeAllowed) {
    CUserRequest request;
    request.m_kind = kRequestReplaceFile;
    request.m_newFile = newFile;
    request.m_existingFile = existingFile;
    request.m_resumeAllowed = resumeAllowed;
    // The wait's outcome is not needed, because Ask presets the answer to 1, which stays when
    // nobody answers.
    Ask(request, numberOut);
    existingFile = request.m_existingFile;
    return request.m_answer;
}

int CRequestBroker::Ask(CUserRequest& request, std::atomic<uint32_t>* numberOut) {
    SPending pending;
    pending.request = request;
    pending.request.m_cancelled = false;
    pending.request.m_taken = false;
    pending.request.m_answer = 1;
    bool ownerThere = false;
    {
        CScopedLock lock(m_lock);
        uint32_t number = m_nextNumber++;
        // After 4294967295 the counter wraps to 0 and restarts at 500.
        if (m_nextNumber == 0)
            m_nextNumber = kFirstRequestNumber; // 0 means "no question"
        pending.request.m_number = number;
        // Published under the lock, so a canceller that reads the number at once waits until the
        // record is listed.
        if (numberOut != nullptr)
            numberOut->store(number);
        m_pending.push_back(&pending);
        ownerThere = NotifyOwner();
    }
    int waited = ownerThere ? WaitForAnswer(pending) : 0;
    {
        CScopedLock lock(m_lock);
        request = pending.request;
        m_pending.erase(std::find(m_pending.begin(), m_pending.end(), &pending));
        if (numberOut != nullptr)
            numberOut->store(0);
        NotifyOwner();
    }
    return waited;
}

int CRequestBroker::WaitForAnswer(SPending& pending) {
    const int64_t start = GetMillisecondsSinceStart();
    while (!pending.answered.Wait(m_waitSliceMs)) {
        if (m_waitLimitMs > 0 && GetMillisecondsSinceStart() - start >= m_waitLimitMs)
            return -1;
        // The lock lasts to the end of this pass only; held during the wait it would keep the
        // owner from answering.
        CScopedLock lock(m_lock);
        if (!NotifyOwner())
            return 0;
    }
    CScopedLock lock(m_lock);
    return pending.request.m_cancelled ? 0 : 1;
}

CRequestBroker::SPending* CRequestBroker::FindPending(uint32_t number) {
    for (SPending* pending : m_pending) {
        if (pending->request.m_number == number)
            return pending;
    }
    return nullptr;
}

void CRequestBroker::CancelRequest(uint32_t number) {
    CScopedLock lock(m_lock);
    SPending* pending = FindPending(number);
    if (pending != nullptr && !pending->request.m_cancelled) {
        pending->request.m_cancelled = true;
        pending->answered.Set();
    }
    NotifyOwner();
}

void CRequestBroker::CancelAllRequests() {
    CScopedLock lock(m_lock);
    for (SPending* pending : m_pending) {
        if (!pending->request.m_cancelled) {
            pending->request.m_cancelled = true;
            pending->answered.Set();
        }
    }
    NotifyOwner();
}

bool CRequestBroker::FindRequest(CUserRequest& out, int32_t kind) {
    CScopedLock lock(m_lock);
    for (const SPending* pending : m_pending) {
        const CUserRequest& request = pending->request;
        if (request.m_kind == kind && !request.m_cancelled && !request.m_taken) {
            // A copy, because the record may vanish once the lock is released. Finding a request
            // does not mark it taken.
            out = request;
            return true;
        }
    }
    return false;
}

bool CRequestBroker::AnswerRequest(const CUserRequest& answer) {
    CScopedLock lock(m_lock);
    SPending* pending = FindPending(answer.m_number);
    if (pending == nullptr || pending->request.m_cancelled)
        return false;
    // Replaces the whole record, flags and texts included, so an answer has to be built on the
    // copy from FindRequest.
    pending->request = answer;
    pending->answered.Set();
    return true;
}

void CRequestBroker::SetCallback(IRequestOwner* owner) {
    CScopedLock lock(m_lock);
    // Once this returns, no callback is running in the old owner on another thread, since
    // NotifyOwner calls it under the same lock.
    m_owner = owner;
}

bool CRequestBroker::NotifyOwner() {
    CScopedLock lock(m_lock);
    return m_owner != nullptr && m_owner->NotifyRequestsChanged();
}

CRequestBroker* GetRequestBroker() {
    return g_requestBroker.Get();
}

} // namespace tollaven
