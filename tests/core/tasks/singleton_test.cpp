/*
 * Checks objects that are created on first use and destroyed through an at-exit list in the order
 * of their creation. Small services append to g_events when they are built and destroyed, so a
 * single string shows the whole order. Other tests cover racing first calls, the independence of
 * static locks, and a list that grows while it is being emptied.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "core/tasks/singleton.h"

namespace tollaven {
namespace {

std::string g_events;

struct CServiceA {
    CServiceA() { g_events += "+A"; }
    ~CServiceA() { g_events += "-A"; }
};
struct CServiceB {
    CServiceB() { g_events += "+B"; }
    ~CServiceB() { g_events += "-B"; }
};
// Declared ahead so that g_serviceC can be named in the destructor of CServiceD; the full type
// follows below.
struct CServiceC;
constinit CLazySingleton<CServiceC> g_serviceC;
struct CServiceC {
    CServiceC() { g_events += "+C"; }
    ~CServiceC() { g_events += "-C"; }
};

constinit CLazySingleton<CServiceA> g_serviceA;
constinit CLazySingleton<CServiceB> g_serviceB;

// A service whose exit work needs another service that does not exist yet.
struct CServiceD {
    ~CServiceD() {
        g_events += "-D";
        g_serviceC.Get();
    }
};
constinit CLazySingleton<CServiceD> g_serviceD;

TEST(SingletonDeathTest, DestroyedAtExitInCreationOrderIncludingLateOnes) {
    // Runs in a child process: destroying the process-wide list cannot be undone.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // CServiceD logs no construction. The order of creation is A, D, B, and the second Get of A
    // adds nothing. Destroying D creates C, which joins the end of the list, so B goes before C:
    // +A+B-A-D+C-B-C.
    EXPECT_EXIT(
        {
            g_serviceA.Get();
            g_serviceD.Get();
            g_serviceB.Get();
            g_serviceA.Get();
            GetAtExitList().DestroyAll();
            bool ok = g_events == "+A+B-A-D+C-B-C" && g_serviceA.Peek() == nullptr &&
                      g_serviceC.Peek() == nullptr && GetAtExitList().GetCount() == 0;
            std::fprintf(stderr, "%s\n", g_events.c_str());
            std::exit(ok ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
}

struct CCountedService {
    static std::atomic<int> constructed;
    CCountedService() {
        // Widen the window in which a second thread could also see no object.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        ++constructed;
    }
};
std::atomic<int> CCountedService::constructed{0};
constinit CLazySingleton<CCountedService> g_counted;

TEST(Singleton, ConcurrentFirstUseConstructsOnce) {
    std::atomic<bool> go{false};
    std::vector<CCountedService*> seen(8);
    std::vector<std::thread> threads;
    for (size_t i = 0; i < seen.size(); ++i) {
        threads.emplace_back([&, i] {
            // Holds the threads back until all have been started, so that their first calls to Get
            // fall close together.
            while (!go.load())
                std::this_thread::yield();
            seen[i] = g_counted.Get();
        });
    }
    go = true;
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(CCountedService::constructed.load(), 1);
    for (CCountedService* object : seen)
        EXPECT_EQ(object, seen[0]);
}

class CRecordingDestroyer : public CSingletonDestroyer {
public:
    CRecordingDestroyer(std::string& log, char name, CAtExitList* registerMore = nullptr)
        : m_log(log), m_name(name), m_registerMore(registerMore) {}
    void Destroy() override {
        m_log += m_name;
        // Lengthens the list while DestroyAll is running through it. This must come before the
        // delete, since it still uses the members.
        if (m_registerMore != nullptr)
            m_registerMore->Add(new CRecordingDestroyer(m_log, 'z'));
        // The object frees itself, so it must have been made with new.
        delete this;
    }

private:
    std::string& m_log;
    char m_name;
    CAtExitList* m_registerMore;
};

TEST(ImmortalCriticalSection, EachInstanceIsItsOwnLock) {
    static constinit CImmortalCriticalSection first;
    static constinit CImmortalCriticalSection second;
    EXPECT_EQ(&first.Get(), &first.Get());
    EXPECT_NE(&first.Get(), &second.Get());
    first.Lock();
    bool tookOther = false;
    std::thread other([&] {
        // Tried from a second thread while the first lock is held: if both objects shared one
        // lock, this would fail.
        tookOther = second.Get().TryLock();
        if (tookOther)
            second.Unlock();
    });
    other.join();
    first.Unlock();
    EXPECT_TRUE(tookOther);
}

TEST(AtExitList, DestroysFirstRegisteredFirstAndWhatDestroyAdds) {
    CAtExitList list;
    std::string log;
    list.Add(new CRecordingDestroyer(log, 'a'));
    list.Add(new CRecordingDestroyer(log, 'b', &list));
    list.Add(new CRecordingDestroyer(log, 'c'));
    // A null entry is ignored, so the count stays at 3.
    list.Add(nullptr);
    EXPECT_EQ(list.GetCount(), 3);
    list.DestroyAll();
    // The z added while b is destroyed goes to the end, after c, and is handled in the same run.
    EXPECT_EQ(log, "abcz");
    EXPECT_EQ(list.GetCount(), 0);
}

} // namespace
} // namespace tollaven
