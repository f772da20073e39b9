// Messages posted by handle from any thread, sent on the user-interface thread, and timers.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <atomic>
#include <memory>
#include <thread>

#include "core/tasks/delayed_message_service.h"
#include "platform/kernel/registered_message.h"
#include "platform/window/window.h"
#include "tests/platform/window/window_test_support.h"

namespace tollaven {
namespace {

constexpr uint32_t kRefresh = 2725;
constexpr uint32_t kListChanged = 2726;

// Both parameters need more than 32 bits, so a narrowing anywhere on the way would show. For i = 3
// they are 0xFFFFFFFF00000003 and -1099511627779.
void WorkerPostsArriveInOrderWithWideParameters() {
    CRecordingWindow window;
    const WindowHandle handle = window.GetHandle();
    constexpr int kCount = 1000;
    std::thread worker([handle] {
        for (int i = 0; i < kCount; ++i) {
            EXPECT_TRUE(PostMessage(handle, 2727, WParam{0xFFFFFFFF00000000} + i,
                                    LParam{-(int64_t{1} << 40)} - i));
        }
    });
    worker.join();
    ASSERT_TRUE(WaitFor([&] { return window.Messages().size() == kCount; }));
    for (int i = 0; i < kCount; ++i) {
        // ASSERT stops at the first wrong message instead of reporting up to a thousand.
        ASSERT_EQ(window.Messages()[i], (SMessage{2727, WParam{0xFFFFFFFF00000000} + i,
                                                  LParam{-(int64_t{1} << 40)} - i}));
    }
}

// Destroys the window while another thread keeps posting to its handle. Posts may succeed up to
// that moment, but none that begins afterwards may. Twenty rounds vary the timing.
void WorkerPostingWhileTheWindowIsDestroyed() {
    for (int round = 0; round < 20; ++round) {
        auto window = std::make_unique<CRecordingWindow>();
        const WindowHandle handle = window->GetHandle();
        std::atomic<bool> destroyed{false};
        std::atomic<bool> stop{false};
        std::atomic<int> acceptedAfter{0};
        std::atomic<int> accepted{0};
        std::thread worker([&] {
            while (!stop.load()) {
                // Read before the post. Read after it, a post accepted just before the destruction
                // could be counted as one accepted too late.
                const bool gone = destroyed.load();
                const bool ok = PostMessage(handle, kRefresh, 1, 2);
                accepted += ok ? 1 : 0;
                acceptedAfter += gone && ok ? 1 : 0;
            }
        });
        // Makes sure the worker is really posting before the window goes.
        WaitFor([&] { return accepted.load() > 0; });
        QCoreApplication::processEvents();
        window.reset();
        // Set once reset() has returned, so a worker that sees true starts its post after the
        // destruction.
        destroyed.store(true);
        QCoreApplication::processEvents();
        stop.store(true);
        worker.join();
        EXPECT_EQ(acceptedAfter.load(), 0);
        EXPECT_FALSE(IsWindow(handle));
        // Whatever was queued went with the widget: handling it now would touch freed memory.
        QCoreApplication::processEvents();
    }
}

// The first kRefresh to arrive removes the 999 still queued. kListChanged, posted in their midst
// after number 500, has another number and must survive, which leaves two messages.
void HandlerThatDropsCopiesSeesOneOfAThousand() {
    CRecordingWindow window(nullptr, [](CRecordingWindow& self, const SMessage& message) {
        if (message.message == kRefresh) {
            RemovePostedMessages(self.GetHandle(), kRefresh);
        }
    });
    for (int i = 0; i < 1000; ++i) {
        PostMessage(window.GetHandle(), kRefresh, static_cast<WParam>(i), 0);
        if (i == 500) {
            PostMessage(window.GetHandle(), kListChanged, 0, 0);
        }
    }
    QCoreApplication::processEvents();
    EXPECT_EQ(window.Messages(), (std::vector<SMessage>{{kRefresh, 0, 0}, {kListChanged, 0, 0}}));
}

void DelayedMessageReachesARealWidget() {
    CRecordingWindow window;
    CDelayedMessageService service;
    // The negative LParam has to keep its sign through the service and the queue.
    ASSERT_NE(service.Schedule(window.GetHandle(), kRefresh, 5, -6, 20, 1), 0u);
    EXPECT_TRUE(WaitFor([&] { return !window.Messages().empty(); }));
    service.Shutdown();
    ASSERT_EQ(window.Messages().size(), 1u);
    EXPECT_EQ(window.Messages()[0], (SMessage{kRefresh, 5, -6}));
}

// The same name gives the same number, and a longer name that starts alike gives another. An empty
// name gives 0, which is no registered number.
void RegisteredNameKeepsItsNumber() {
    const uint32_t broadcast = RegisterWindowMessage("_MSG_TVN_BROADCAST_");
    EXPECT_GE(broadcast, kFirstRegisteredMessage);
    EXPECT_EQ(RegisterWindowMessage("_MSG_TVN_BROADCAST_"), broadcast);
    const uint32_t other = RegisterWindowMessage("_MSG_TVN_BROADCAST_2");
    EXPECT_NE(other, broadcast);
    EXPECT_GE(other, kFirstRegisteredMessage);
    EXPECT_EQ(RegisterWindowMessage(""), 0u);

    CRecordingWindow window;
    EXPECT_TRUE(PostMessage(window.GetHandle(), broadcast, 8, 0));
    QCoreApplication::processEvents();
    EXPECT_EQ(window.Messages(), (std::vector<SMessage>{{broadcast, 8, 0}}));
}

void SendRunsTheHandlerAtOnceAndGoneWindowsAnswerZero() {
    auto window = std::make_unique<CRecordingWindow>();
    const WindowHandle handle = window->GetHandle();
    // Answered with no event processing in between, so the handler ran inside the call. The answer
    // is not zero, which sets it apart from that of a window that is gone.
    EXPECT_EQ(SendMessage(handle, 2733, 1, 1), 2734);
    EXPECT_EQ(window->Messages().size(), 1u);
    window.reset();
    EXPECT_EQ(SendMessage(handle, 2733, 1, 1), 0);
    EXPECT_FALSE(PostMessage(handle, 2733, 1, 1));
}

// Given a window, the post goes to its descendants at any depth but not to itself: child and
// grandchild. Given kNoWindow, it goes to the top-level windows: first and second. That makes 2
// each time and one message for each of the four.
void ThreadWindowsAreTheTopLevelOnesOrTheChildren() {
    CRecordingWindow first;
    CRecordingWindow second;
    // Owned by its parent widget and deleted with it, as are the two below.
    auto* child = new CRecordingWindow(&first);
    auto* grandchild = new CRecordingWindow(child);
    new QWidget(&first); // no handle: not a window of ours

    EXPECT_EQ(PostToThreadWindows(first.GetHandle(), 2724, 0, 0), 2);
    EXPECT_EQ(PostToThreadWindows(kNoWindow, 2724, 0, 0), 2);
    QCoreApplication::processEvents();
    EXPECT_EQ(first.Messages().size(), 1u);
    EXPECT_EQ(second.Messages().size(), 1u);
    EXPECT_EQ(child->Messages().size(), 1u);
    EXPECT_EQ(grandchild->Messages().size(), 1u);
}

void TimersGoByIdUntilKilled() {
    CRecordingWindow window;
    window.SetTimer(250, 5);
    window.SetTimer(7, 5);
    // Two ticks of each id show that the timers repeat.
    ASSERT_TRUE(WaitFor([&] {
        const auto& timers = window.Timers();
        return std::count(timers.begin(), timers.end(), 250u) >= 2 &&
               std::count(timers.begin(), timers.end(), 7u) >= 2;
    }));
    EXPECT_TRUE(window.KillTimer(250));
    EXPECT_FALSE(window.KillTimer(250));
    QCoreApplication::processEvents();
    // Counted after the kill. Timer 7 keeps running below, so time passes in which a live 250
    // would have added to this.
    const auto before = std::count(window.Timers().begin(), window.Timers().end(), 250u);
    WaitFor([&] { return window.Timers().size() > 20; });
    EXPECT_EQ(std::count(window.Timers().begin(), window.Timers().end(), 250u), before);
}

// A case is a plain function without arguments, so it builds its own windows and shares no fixture
// with the others.
struct SMessageCase {
    const char* name;
    void (*run)();
};

// A function runs only if it has a row here. The names become part of the test names, so they must
// be unique and made of letters and digits.
const SMessageCase kMessageCases[] = {
    {"WorkerPostsArriveInOrderWithWideParameters", WorkerPostsArriveInOrderWithWideParameters},
    {"WorkerPostingWhileTheWindowIsDestroyed", WorkerPostingWhileTheWindowIsDestroyed},
    {"HandlerThatDropsCopiesSeesOneOfAThousand", HandlerThatDropsCopiesSeesOneOfAThousand},
    {"DelayedMessageReachesARealWidget", DelayedMessageReachesARealWidget},
    {"RegisteredNameKeepsItsNumber", RegisteredNameKeepsItsNumber},
    {"SendRunsTheHandlerAtOnceAndGoneWindowsAnswerZero",
     SendRunsTheHandlerAtOnceAndGoneWindowsAnswerZero},
    {"ThreadWindowsAreTheTopLevelOnesOrTheChildren", ThreadWindowsAreTheTopLevelOnesOrTheChildren},
    {"TimersGoByIdUntilKilled", TimersGoByIdUntilKilled},
};

// Names the case in CTest's list instead of its bytes.
void PrintTo(const SMessageCase& messageCase, std::ostream* out) {
    *out << messageCase.name;
}

class WindowMessages : public testing::TestWithParam<SMessageCase> {};

TEST_P(WindowMessages, Case) {
    // An ASSERT that fails in a case returns from that function alone, which has to be void for
    // it.
    GetParam().run();
}

// The name generator replaces the running index, giving
// Cases/WindowMessages.Case/TimersGoByIdUntilKilled and the like.
INSTANTIATE_TEST_SUITE_P(Cases, WindowMessages, testing::ValuesIn(kMessageCases),
                         [](const testing::TestParamInfo<SMessageCase>& info) {
                             return std::string(info.param.name);
                         });

} // namespace
} // namespace tollaven
