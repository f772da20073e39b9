#pragma once
// The meeting point between worker threads that need an answer from the user and the user
// interface that asks. A worker posts a numbered request and blocks on an event of its own; the
// owner (the main frame) is told through IRequestOwner, fetches the request by kind, shows its
// dialog and answers or cancels by number; the worker wakes with the answer and removes the
// request.
//
// A worker waits in slices (1000 ms) for at most a limit (60 s); after each slice it asks the
// owner whether it is still there, so a worker never outlives the window that would answer it.
// At shut-down CancelAllRequests releases every waiting worker at once.

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "net/session/user_request.h"
#include "platform/kernel/critical_section.h"

namespace tollaven {

class IRequestOwner {
public:
    virtual ~IRequestOwner() = default;
    // Called whenever the pending requests change and after each slice a worker waited. It runs
    // with the broker's lock held: it must only post a message to the owner's window and
    // return. True when the owner is there to answer.
    virtual bool NotifyRequestsChanged() = 0;
};

class CRequestBroker {
public:
    static constexpr uint32_t kFirstRequestNumber = 500;
    static constexpr uint32_t kDefaultWaitSliceMs = 1000;
    static constexpr int64_t kDefaultWaitLimitMs = 60000;

    // The slice and the limit of a worker's wait; a limit of 0 or less waits without one.
    explicit CRequestBroker(uint32_t waitSliceMs = kDefaultWaitSliceMs,
                            int64_t waitLimitMs = kDefaultWaitLimitMs);
    virtual ~CRequestBroker();
    CRequestBroker(const CRequestBroker&) = delete;
    CRequestBroker& operator=(const CRequestBroker&) = delete;

    // Worker side. `numberOut` (may be null) holds the request's number while it is pending and
    // 0 afterwards, so that another thread can cancel the question (a session's Close).
    //
    // Asks for a user name and password: true when the owner answered, with both copied back;
    // false when the request was cancelled, timed out or nobody was there to ask.
    virtual bool AskCredentials(std::atomic<uint32_t>* numberOut, std::string& userName,
                                std::string& password, const std::string& prompt);
    // Asks whether an existing file may be replaced: the owner's answer, or 1 (skip) when nobody
    // was there to ask or no answer came. The existing file's detail is copied back (a rename
    // answer changes its path).
    virtual int32_t PostRequest(std::atomic<uint32_t>* numberOut, const CRequestDetail& newFile,
                                CRequestDetail& existingFile, int32_t resumeAllowed);

    // Owner side.
    //
    // Marks the pending request cancelled and wakes its worker, who then counts it as not
    // answered; then tells the owner. Unknown or already cancelled numbers change nothing.
    virtual void CancelRequest(uint32_t number);
    // Copies the first pending request of the kind that is neither cancelled nor taken.
    virtual bool FindRequest(CUserRequest& out, int32_t kind);
    // Hands the answer to the pending request of the same number and wakes its worker. False
    // for an unknown or cancelled request, which stays as it was.
    virtual bool AnswerRequest(const CUserRequest& answer);
    // The owner to tell (not owned; null for none). Without one no worker waits.
    virtual void SetCallback(IRequestOwner* owner);
    // Tells the owner; whether it is there to answer.
    virtual bool NotifyOwner();

    // Cancels every pending request (shut-down).
    void CancelAllRequests();

private:
    struct SPending;

    // Files the request, waits when the owner is there, copies the answer back into `request`
    // and removes it. 1 answered, 0 not answered (cancelled, owner gone or never asked), -1
    // timed out.
    int Ask(CUserRequest& request, std::atomic<uint32_t>* numberOut);
    int WaitForAnswer(SPending& pending);
    // Callers hold m_lock.
    SPending* FindPending(uint32_t number);

    const uint32_t m_waitSliceMs;
    const int64_t m_waitLimitMs;
    // Guards everything below and every pending record. The owner callback runs under it.
    CCriticalSection m_lock;
    std::vector<SPending*> m_pending;
    uint32_t m_nextNumber = kFirstRequestNumber;
    IRequestOwner* m_owner = nullptr;
};

// The process-wide broker, made on first use.
CRequestBroker* GetRequestBroker();

} // namespace tollaven
