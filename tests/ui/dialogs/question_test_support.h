#pragma once
// What the question dialog tests share: workers that ask through a real request broker from
// threads of their own, and a stand-in for the main frame that receives the broker's notice
// (message 2730) and runs the question dialogs as the frame will.

#include <QWidget>
#include <atomic>
#include <string>
#include <thread>

#include "app/app_instance.h"
#include "net/session/request_broker.h"
#include "platform/window/window.h"
#include "tests/support/wait_until.h"
#include "ui/dialogs/question_dlg.h"

namespace tollaven::testing {

// The broker's owner when no window takes the notices: always there, so workers wait.
class CAlwaysThereOwner : public IRequestOwner {
public:
    bool NotifyRequestsChanged() override { return true; }
};

// A broker with a short wait slice and a time-out far above any test's length, so that a
// worker that is released early shows the release and never its time-out.
class CTestBroker : public CRequestBroker {
public:
    CTestBroker() : CRequestBroker(50, 120000) { SetCallback(&m_owner); }
    ~CTestBroker() override { SetCallback(nullptr); }

private:
    CAlwaysThereOwner m_owner;
};

// One worker question on a thread of its own: a login (the user name and password given as
// proposed) or a file that exists. Joined in the destructor.
class CAskingWorker {
public:
    // A login question.
    CAskingWorker(CRequestBroker& broker, std::string prompt, std::string userName,
                  std::string password = {})
        : m_userName(std::move(userName)), m_password(std::move(password)) {
        m_thread = std::thread([this, &broker, prompt = std::move(prompt)] {
            m_answered = broker.AskCredentials(&m_number, m_userName, m_password, prompt);
            m_done = true;
        });
        WaitForNumber();
    }
    // A replace question.
    CAskingWorker(CRequestBroker& broker, CRequestDetail incoming, CRequestDetail existing,
                  int32_t resumeAllowed)
        : m_existing(std::move(existing)) {
        m_thread = std::thread([this, &broker, incoming = std::move(incoming), resumeAllowed] {
            m_answer = broker.PostRequest(&m_number, incoming, m_existing, resumeAllowed);
            m_done = true;
        });
        WaitForNumber();
    }
    ~CAskingWorker() { m_thread.join(); }
    CAskingWorker(const CAskingWorker&) = delete;
    CAskingWorker& operator=(const CAskingWorker&) = delete;

    uint32_t Number() const { return m_firstNumber; }
    // Waits for the worker to have its answer.
    bool WaitDone() {
        return WaitUntil([this] { return m_done.load(); });
    }
    bool IsDone() const { return m_done.load(); }
    // Read after WaitDone.
    bool Answered() const { return m_answered; }
    const std::string& UserName() const { return m_userName; }
    const std::string& Password() const { return m_password; }
    int32_t Answer() const { return m_answer; }
    const CRequestDetail& Existing() const { return m_existing; }

private:
    void WaitForNumber() {
        WaitUntil([this] { return m_number.load() != 0 || m_done.load(); });
        m_firstNumber = m_number.load();
    }

    std::atomic<uint32_t> m_number{0};
    uint32_t m_firstNumber = 0;
    std::atomic<bool> m_done{false};
    bool m_answered = false;
    std::string m_userName;
    std::string m_password;
    int32_t m_answer = -1;
    CRequestDetail m_existing;
    std::thread m_thread;
};

// The main frame's part in answering questions: the broker's notice is posted to it; with no
// question open it runs the dialog of the pending one, and with one open it passes the notice
// on to that dialog.
class CQuestionFrame : public CWindow<QWidget>, public IRequestOwner {
public:
    explicit CQuestionFrame(CRequestBroker& broker) : m_broker(broker) {
        m_broker.SetCallback(this);
    }
    ~CQuestionFrame() override { m_broker.SetCallback(nullptr); }

    // Called with the broker's lock held, on any thread: only a post.
    bool NotifyRequestsChanged() override {
        PostMessage(GetHandle(), kUserRequestNotice, 0, 0);
        return true;
    }

    LResult OnMessage(uint32_t message, WParam wParam, LParam lParam) override {
        if (message != kUserRequestNotice)
            return CWindowCore::OnMessage(message, wParam, lParam);
        if (!m_open.isNull())
            PostMessage(m_open->GetHandle(), kUserRequestNotice, 0, 0);
        else if (RunPendingQuestion(m_broker, this, m_open))
            ++m_questions;
        return 0;
    }

    int Questions() const { return m_questions; }

private:
    CRequestBroker& m_broker;
    QPointer<CQuestionDlg> m_open;
    int m_questions = 0;
};

} // namespace tollaven::testing
