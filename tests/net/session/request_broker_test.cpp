/*
 * Tests how a broker carries questions from blocked worker threads to an owner and brings the
 * answers back. CTestOwner stands in for the owner: a notification sets its event, its thread
 * fetches the pending requests of both kinds, and the handler given by the test decides what
 * becomes of each. The handler therefore runs beside the blocked call, and its results are read
 * once that call has returned. Tests without a handler leave the question to end by time limit, by
 * the owner's absence or by CancelAllRequests. The broker is declared before the owner throughout,
 * because the owner's destructor still calls it.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "net/session/request_broker.h"
#include "platform/kernel/clock.h"
#include "platform/kernel/event.h"

namespace tollaven {
namespace {

// The user-interface side: told of changes through the callback, it fetches requests on a
// thread of its own (as the main frame does on its posted message) and lets a handler answer,
// cancel or leave them.
class CTestOwner : public IRequestOwner {
public:
    using Handler = std::function<void(CRequestBroker&, CUserRequest&)>;

    // Without a handler the owner is there but never answers.
    CTestOwner(CRequestBroker& broker, Handler handler)
        : m_broker(broker), m_handler(std::move(handler)) {
        // Registered in the body, when all members exist: a notification may arrive from here on
        // and touches the counter, the event and the presence flag.
        m_broker.SetCallback(this);
        if (m_handler)
            m_thread = std::thread([this] { Run(); });
    }
    // Detaches first, so that later changes no longer reach this object. m_stop is set before the
    // event so that the woken thread sees it, and the join comes before the members Run uses are
    // destroyed. An owner without a handler has no thread to join.
    ~CTestOwner() {
        m_broker.SetCallback(nullptr);
        m_stop = true;
        m_wake.Set();
        if (m_thread.joinable())
            m_thread.join();
    }

    // Only counts and signals, so the notifying thread is never held up by a handler. The result
    // tells the broker whether somebody is there to answer.
    bool NotifyRequestsChanged() override {
        ++m_notifications;
        m_wake.Set();
        return m_present;
    }

    // Does not tell the broker; it learns of the change from the result of its next notification.
    void SetPresent(bool present) { m_present = present; }
    int GetNotifications() const { return m_notifications; }
    std::vector<uint32_t> GetFoundNumbers() {
        std::lock_guard lock(m_mutex);
        return m_found;
    }

private:
    // One signal may stand for several requests, so each kind is fetched until none is left. The
    // result of the bounded wait is ignored: after a time-out the thread simply looks again.
    void Run() {
        while (!m_stop) {
            m_wake.Wait(50);
            for (int32_t kind : {kRequestCredentials, kRequestReplaceFile}) {
                CUserRequest request;
                while (!m_stop && m_broker.FindRequest(request, kind)) {
                    {
                        // The number is stored before the handler runs, so a worker that has its
                        // answer can rely on finding its number in the list. The lock ends before
                        // the handler, which may take long.
                        std::lock_guard lock(m_mutex);
                        m_found.push_back(request.m_number);
                    }
                    m_handler(m_broker, request);
                }
            }
        }
    }

    CRequestBroker& m_broker;
    Handler m_handler;
    std::atomic<bool> m_present{true};
    std::atomic<bool> m_stop{false};
    std::atomic<int> m_notifications{0};
    CEvent m_wake{false, false};
    std::mutex m_mutex;
    std::vector<uint32_t> m_found; // guarded by m_mutex
    std::thread m_thread;
};

// Passes on the request as it stands, so a handler fills in its answer fields before calling this.
void Answer(CRequestBroker& broker, CUserRequest& request) {
    request.m_taken = true;
    broker.AnswerRequest(request);
}

TEST(RequestBrokerTest, AnAnsweredQuestionBringsTheLoginBack) {
    CRequestBroker broker;
    std::string prompt;
    // Runs on the owner's thread. prompt is declared before owner and so outlives the thread that
    // writes it.
    CTestOwner owner(broker, [&](CRequestBroker& b, CUserRequest& request) {
        prompt = request.m_prompt;
        request.m_userName = "bob";
        request.m_password = "secret";
        Answer(b, request);
    });
    std::atomic<uint32_t> number{0};
    std::string user = "alice";
    std::string password;
    EXPECT_TRUE(broker.AskCredentials(&number, user, password, "ftp://host/"));
    EXPECT_EQ(user, "bob");
    EXPECT_EQ(password, "secret");
    EXPECT_EQ(prompt, "ftp://host/");
    EXPECT_EQ(number, 0u);

    // Numbers start at 500 and count up.
    EXPECT_TRUE(broker.AskCredentials(&number, user, password, "again"));
    // The exact list also shows that an answered request is not found a second time.
    EXPECT_EQ(owner.GetFoundNumbers(), (std::vector<uint32_t>{500, 501}));
}

TEST(RequestBrokerTest, AReplaceAnswerComesBackWithTheRenamedPath) {
    CRequestBroker broker;
    // Starts at -1 so that the 0 expected below can only come from the handler.
    int32_t resumeSeen = -1;
    CTestOwner owner(broker, [&](CRequestBroker& b, CUserRequest& request) {
        resumeSeen = request.m_resumeAllowed;
        EXPECT_EQ(request.m_newFile.m_path, "http://host/a.zip");
        EXPECT_EQ(request.m_newFile.m_size, 2048);
        // The 4 comes out as the result of PostRequest, while the changed path comes back through
        // its existing argument.
        request.m_answer = 4;
        request.m_existingFile.m_path = "/downloads/a (1).zip";
        Answer(b, request);
    });
    CRequestDetail newFile("http://host/a.zip", 0, 2048, "?", 8);
    CRequestDetail existing("/downloads/a.zip", 0, 1024, "01/02/2024 10:00:00", 8);
    std::atomic<uint32_t> number{0};
    EXPECT_EQ(broker.PostRequest(&number, newFile, existing, 0), 4);
    EXPECT_EQ(existing.m_path, "/downloads/a (1).zip");
    EXPECT_EQ(resumeSeen, 0);
    EXPECT_EQ(number, 0u);
}

TEST(RequestBrokerTest, ACancelWakesTheWorkerAtOnceAndRefusesALateAnswer) {
    CRequestBroker broker;
    // Both flags start at the value the test rejects, so a handler that never ran cannot pass.
    std::atomic<bool> lateAnswerTaken{true};
    std::atomic<bool> handled{false};
    CTestOwner owner(broker, [&](CRequestBroker& b, CUserRequest& request) {
        b.CancelRequest(request.m_number);
        // The copy keeps the request number, so the late answer names a request that has just been
        // cancelled.
        CUserRequest late = request;
        late.m_userName = "late";
        lateAnswerTaken = b.AnswerRequest(late);
        CUserRequest again;
        EXPECT_FALSE(b.FindRequest(again, kRequestCredentials));
        handled = true;
    });
    std::string user = "alice";
    std::string password = "old";
    int64_t start = GetMillisecondsSinceStart();
    EXPECT_FALSE(broker.AskCredentials(nullptr, user, password, "p"));
    // Without the cancel the wait would last the full 60 s.
    EXPECT_LT(GetMillisecondsSinceStart() - start, 2000);
    EXPECT_EQ(user, "alice");
    EXPECT_EQ(password, "old");
    // The cancel woke the worker before the owner tried its late answer.
    while (!handled && GetMillisecondsSinceStart() - start < 2000)
        SleepMilliseconds(5);
    EXPECT_TRUE(handled);
    EXPECT_FALSE(lateAnswerTaken);
}

TEST(RequestBrokerTest, NobodyToAskMeansNoWait) {
    // A long slice: a worker that waited at all would take 10 s to notice the owner is gone.
    CRequestBroker broker(10000, 60000);
    std::string user;
    std::string password;
    // Starts at 7 to show that the call clears the number even when nobody can be asked.
    std::atomic<uint32_t> number{7};
    EXPECT_FALSE(broker.AskCredentials(&number, user, password, "p"));
    EXPECT_EQ(number, 0u);
    CRequestDetail existing;
    EXPECT_EQ(broker.PostRequest(&number, CRequestDetail(), existing, 1), 1);

    // An owner that answers "not there" is the same as none.
    CTestOwner absent(broker, nullptr);
    absent.SetPresent(false);
    int64_t start = GetMillisecondsSinceStart();
    EXPECT_FALSE(broker.AskCredentials(&number, user, password, "p"));
    EXPECT_LT(GetMillisecondsSinceStart() - start, 2000);
}

TEST(RequestBrokerTest, AnUnansweredQuestionEndsAtTheLimit) {
    // Slices of 20 ms within a limit of 300 ms leave room for about 15 notifications; the test
    // asks for 3, so a slow machine still passes.
    CRequestBroker broker(20, 300);
    CTestOwner silent(broker, nullptr);
    std::string user;
    std::string password;
    int64_t start = GetMillisecondsSinceStart();
    EXPECT_FALSE(broker.AskCredentials(nullptr, user, password, "p"));
    EXPECT_GE(GetMillisecondsSinceStart() - start, 300);
    EXPECT_LT(GetMillisecondsSinceStart() - start, 2000);
    // The owner heard of the question, of every slice and of its removal.
    EXPECT_GE(silent.GetNotifications(), 3);

    CRequestDetail existing;
    EXPECT_EQ(broker.PostRequest(nullptr, CRequestDetail(), existing, 1), 1);
}

TEST(RequestBrokerTest, AnOwnerThatGoesAwayEndsTheWait) {
    // The owner turns absent after about 100 ms and the next 20 ms slice notices it, long before
    // the limit of 60 s.
    CRequestBroker broker(20, 60000);
    CTestOwner leaving(broker, nullptr);
    std::thread goAway([&] {
        SleepMilliseconds(100);
        leaving.SetPresent(false);
    });
    std::string user;
    std::string password;
    int64_t start = GetMillisecondsSinceStart();
    EXPECT_FALSE(broker.AskCredentials(nullptr, user, password, "p"));
    EXPECT_LT(GetMillisecondsSinceStart() - start, 2000);
    goAway.join();
}

// Several workers ask at once; each gets its own answer, and no request is handed out twice.
TEST(RequestBrokerTest, ManyWorkersAskAtOnce) {
    CRequestBroker broker;
    CTestOwner owner(broker, [](CRequestBroker& b, CUserRequest& request) {
        if (request.m_kind == kRequestReplaceFile) {
            // Answering with the request's own number lets the checks below tell whether two
            // workers got the same answer.
            request.m_answer = static_cast<int32_t>(request.m_number);
            Answer(b, request);
        } else if (request.m_userName.back() % 2 == 0) {
            request.m_password = "pw-" + request.m_userName;
            Answer(b, request);
        } else {
            b.CancelRequest(request.m_number);
        }
    });
    constexpr int kCredentialWorkers = 6;
    constexpr int kReplaceWorkers = 4;
    std::vector<std::string> passwords(kCredentialWorkers);
    // Not a vector of bool, which packs its elements into shared bytes: the workers write their
    // elements at the same time without a lock.
    std::vector<char> answered(kCredentialWorkers);
    std::vector<int32_t> answers(kReplaceWorkers);
    std::vector<std::thread> workers;
    for (int i = 0; i < kCredentialWorkers; ++i) {
        workers.emplace_back([&, i] {
            std::string user = "user" + std::to_string(i);
            std::string password;
            answered[i] = broker.AskCredentials(nullptr, user, password, "p");
            passwords[i] = password;
        });
    }
    for (int i = 0; i < kReplaceWorkers; ++i) {
        workers.emplace_back([&, i] {
            CRequestDetail existing;
            answers[i] = broker.PostRequest(nullptr, CRequestDetail(), existing, 1);
        });
    }
    for (std::thread& worker : workers)
        worker.join();

    for (int i = 0; i < kCredentialWorkers; ++i) {
        // The handler judges by the last character: '4' has the even code 52, so user4 gets a
        // password, while user5 is cancelled and keeps its empty one.
        EXPECT_EQ(answered[i] != 0, i % 2 == 0) << i;
        EXPECT_EQ(passwords[i], i % 2 == 0 ? "pw-user" + std::to_string(i) : "") << i;
    }
    std::set<int32_t> distinct(answers.begin(), answers.end());
    EXPECT_EQ(distinct.size(), static_cast<size_t>(kReplaceWorkers));
    for (int32_t answer : answers) {
        // Both kinds draw from one series, so ten requests use 500 to 509 in whatever order the
        // threads arrive.
        EXPECT_GE(answer, 500);
        EXPECT_LT(answer, 500 + kCredentialWorkers + kReplaceWorkers);
    }
    std::vector<uint32_t> found = owner.GetFoundNumbers();
    EXPECT_EQ(found.size(), static_cast<size_t>(kCredentialWorkers + kReplaceWorkers));
    EXPECT_EQ(std::set<uint32_t>(found.begin(), found.end()).size(), found.size());
}

TEST(RequestBrokerTest, ShutDownReleasesEveryWaitingWorker) {
    CRequestBroker broker;
    CTestOwner silent(broker, nullptr);
    constexpr int kWorkers = 4;
    std::vector<std::atomic<uint32_t>> numbers(kWorkers);
    std::vector<std::thread> workers;
    std::atomic<int> released{0};
    for (int i = 0; i < kWorkers; ++i) {
        workers.emplace_back([&, i] {
            std::string user;
            std::string password;
            if (!broker.AskCredentials(&numbers[i], user, password, "p"))
                ++released;
        });
    }
    int64_t start = GetMillisecondsSinceStart();
    // A number other than 0 means that the worker has posted its question. Waiting for all four
    // makes the cancel meet waiting workers, not threads still starting.
    while (GetMillisecondsSinceStart() - start < 2000 &&
           std::count_if(numbers.begin(), numbers.end(), [](auto& n) { return n != 0; }) < kWorkers)
        SleepMilliseconds(5);
    // Restarted so that only the release is timed.
    start = GetMillisecondsSinceStart();
    broker.CancelAllRequests();
    for (std::thread& worker : workers)
        worker.join();
    EXPECT_EQ(released, kWorkers);
    EXPECT_LT(GetMillisecondsSinceStart() - start, 2000);
}

} // namespace
} // namespace tollaven
