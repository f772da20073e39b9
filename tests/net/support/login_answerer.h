#pragma once
// The user of the login tests: the owner of the process's request broker that answers each
// login question with the next scripted answer (a user name and password, or a cancel) and
// remembers what it was asked. Without answers left it cancels. It fetches questions on a
// thread of its own, as the main frame does on its posted message.

#include <atomic>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "net/session/request_broker.h"
#include "platform/kernel/event.h"

namespace tollaven::testing {

struct SLoginAnswer {
    bool cancel = false;
    std::string userName;
    std::string password;
};

inline SLoginAnswer CancelLogin() {
    return {true, {}, {}};
}

class CLoginAnswerer : public IRequestOwner {
public:
    explicit CLoginAnswerer(std::vector<SLoginAnswer> answers)
        : m_answers(answers.begin(), answers.end()) {
        GetRequestBroker()->SetCallback(this);
        m_thread = std::thread([this] { Run(); });
    }
    ~CLoginAnswerer() override {
        GetRequestBroker()->SetCallback(nullptr);
        m_stop = true;
        m_wake.Set();
        m_thread.join();
    }
    CLoginAnswerer(const CLoginAnswerer&) = delete;
    CLoginAnswerer& operator=(const CLoginAnswerer&) = delete;

    bool NotifyRequestsChanged() override {
        m_wake.Set();
        return true;
    }

    // "prompt|proposed user" of every question, in order.
    std::vector<std::string> GetQuestions() {
        std::lock_guard lock(m_mutex);
        return m_questions;
    }

private:
    void Run() {
        CRequestBroker& broker = *GetRequestBroker();
        while (!m_stop) {
            m_wake.Wait(50);
            CUserRequest request;
            while (!m_stop && broker.FindRequest(request, kRequestCredentials)) {
                SLoginAnswer answer = CancelLogin();
                {
                    std::lock_guard lock(m_mutex);
                    m_questions.push_back(request.m_prompt + "|" + request.m_userName);
                    if (!m_answers.empty()) {
                        answer = m_answers.front();
                        m_answers.pop_front();
                    }
                }
                if (answer.cancel) {
                    broker.CancelRequest(request.m_number);
                    continue;
                }
                request.m_userName = answer.userName;
                request.m_password = answer.password;
                request.m_taken = true;
                broker.AnswerRequest(request);
            }
        }
    }

    std::mutex m_mutex;
    std::deque<SLoginAnswer> m_answers;   // guarded by m_mutex
    std::vector<std::string> m_questions; // guarded by m_mutex
    std::atomic<bool> m_stop{false};
    CEvent m_wake{false, false};
    std::thread m_thread;
};

} // namespace tollaven::testing
