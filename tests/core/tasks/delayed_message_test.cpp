/*
 * Tests delayed posting of window messages: a message is scheduled with a delay and a repeat
 * count, and a recording window shows what arrives and when. In the fixture's tests delays run on
 * a fake clock that moves only when told, while the service thread looks at it in real time. So a
 * test advances the clock, then either waits until the expected count is reached or sleeps a few
 * rounds to show that nothing more comes. The last test uses the free functions and the real clock
 * instead.
 */
#include <gtest/gtest.h>

#include <mutex>
#include <vector>

#include "core/tasks/delayed_message_service.h"
#include "tests/core/tasks/task_item_test_support.h"

namespace tollaven {
namespace {

using task_test::CFakeClock;
using task_test::WaitUntil;

// The window handle is not kept, because each window records only its own posts.
struct SPost {
    uint32_t message;
    WParam wParam;
    LParam lParam;
    bool operator==(const SPost&) const = default;
};

// A window that records what is posted to it.
class CRecordingWindow : public IWindowMessageSink {
public:
    CRecordingWindow() : m_handle(RegisterWindow(this)) {}
    // Unregisters the handle so that it no longer leads to this object. After an explicit Close
    // the same handle is unregistered a second time.
    ~CRecordingWindow() override { Close(); }

    WindowHandle Handle() const { return m_handle; }
    void Close() { UnregisterWindow(m_handle); }
    bool QueuePostedMessage(WindowHandle, uint32_t message, WParam wParam, LParam lParam) override {
        // Delayed posts arrive on the service's thread while the test thread reads the list.
        std::lock_guard lock(m_mutex);
        m_posts.push_back({message, wParam, lParam});
        return true;
    }
    // Returns a copy, so a test can index and compare it without holding the lock.
    std::vector<SPost> Posts() {
        std::lock_guard lock(m_mutex);
        return m_posts;
    }
    size_t Count() { return Posts().size(); }

private:
    const WindowHandle m_handle;
    std::mutex m_mutex;
    std::vector<SPost> m_posts;
};

// The service looks every 50 ms; this is several of its rounds.
void LetTheServiceLook() {
    // Real time, not the fake clock: no delay comes closer to its end during this sleep.
    SleepMilliseconds(200);
}

class DelayedMessageTest : public ::testing::Test {
protected:
    // Declared first because the service keeps a pointer to it. Members are destroyed in reverse
    // order, so the window goes first, then the service, and the clock outlives both.
    CFakeClock m_clock;
    CDelayedMessageService m_service{&m_clock};
    CRecordingWindow m_window;
};

TEST_F(DelayedMessageTest, AMessageIsPostedOnceMoreThanItsDelayHasPassed) {
    const uint32_t id = m_service.Schedule(m_window.Handle(), 2725, 3, -4, 1000, 1);
    ASSERT_NE(id, 0u);
    EXPECT_TRUE(m_service.IsPending(id));
    m_clock.Advance(1000); // exactly the delay is not yet "more than"
    LetTheServiceLook();
    EXPECT_EQ(m_window.Count(), 0u);
    m_clock.Advance(1);
    ASSERT_TRUE(WaitUntil([&] { return m_window.Count() == 1; }));
    EXPECT_EQ(m_window.Posts()[0], (SPost{2725, 3, -4}));
    // After its last post the service forgets the id, so there is nothing left to cancel.
    EXPECT_FALSE(m_service.IsPending(id));
    EXPECT_FALSE(m_service.Cancel(id));
    m_clock.Advance(5000);
    LetTheServiceLook();
    EXPECT_EQ(m_window.Count(), 1u);
}

TEST_F(DelayedMessageTest, RepeatCountsSayHowOftenAMessageIsPosted) {
    struct SCase {
        int32_t repeat;
        size_t expectedPosts; // after five delays
        bool pendingAfter;
    };
    // Zero counts as one post, and -1 repeats until cancelled.
    const SCase cases[] = {{0, 1, false}, {1, 1, false}, {3, 3, false}, {-1, 5, true}};
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.repeat);
        // A new window for each case lets the counts start from zero.
        CRecordingWindow window;
        const uint32_t id = m_service.Schedule(window.Handle(), 7, 0, 0, 100, c.repeat);
        for (size_t round = 1; round <= 5; ++round) {
            // One more than the delay of 100. Each round's post is awaited before the clock moves
            // again, so the count rises by one delay at a time.
            m_clock.Advance(101);
            // With a repeat of 3 the five rounds expect 1, 2, 3, 3 and 3.
            const size_t expected = std::min(round, c.expectedPosts);
            ASSERT_TRUE(WaitUntil([&] { return window.Count() == expected; }));
            if (expected < round) {
                // Once the count has stopped rising, the wait above succeeds at once and proves
                // nothing; this gives a surplus post time to show up.
                LetTheServiceLook();
                EXPECT_EQ(window.Count(), expected);
            }
        }
        EXPECT_EQ(m_service.IsPending(id), c.pendingAfter);
        // Cancel reports whether the message was still pending. For the endless case it also ends
        // the repeats, so the count below stays at 5.
        EXPECT_EQ(m_service.Cancel(id), c.pendingAfter);
        m_clock.Advance(101);
        LetTheServiceLook();
        EXPECT_EQ(window.Count(), c.expectedPosts);
    }
}

TEST_F(DelayedMessageTest, CancelledMessagesAndMessagesToGoneWindowsAreNotPosted) {
    const uint32_t cancelled = m_service.Schedule(m_window.Handle(), 1, 0, 0, 100, 1);
    EXPECT_TRUE(m_service.Cancel(cancelled));
    EXPECT_FALSE(m_service.IsPending(cancelled));

    CRecordingWindow closing;
    // An endless repeat never runs out by itself, so it can stop being pending only because its
    // window is gone.
    const uint32_t orphan = m_service.Schedule(closing.Handle(), 2, 0, 0, 100, -1);
    closing.Close();
    // The gone window's message is dropped at the next look, before its delay is up.
    ASSERT_TRUE(WaitUntil([&] { return !m_service.IsPending(orphan); }));
    m_clock.Advance(500);
    LetTheServiceLook();
    EXPECT_EQ(closing.Count(), 0u);
    EXPECT_EQ(m_window.Count(), 0u);
}

TEST_F(DelayedMessageTest, IdsAreNeverZeroAndNeverRepeat) {
    // Both services draw their ids from one sequence, which is why b falls between a and c. Each
    // still knows only its own messages, so m_service does not find b.
    CDelayedMessageService other(&m_clock);
    const uint32_t a = m_service.Schedule(m_window.Handle(), 1, 0, 0, 100, 1);
    const uint32_t b = other.Schedule(m_window.Handle(), 1, 0, 0, 100, 1);
    const uint32_t c = m_service.Schedule(m_window.Handle(), 1, 0, 0, 100, 1);
    EXPECT_GE(a, kFirstDelayedMessageId);
    EXPECT_GT(b, a);
    EXPECT_GT(c, b);
    EXPECT_FALSE(m_service.IsPending(b));
}

// A Schedule right after a Shutdown must get a thread that serves it: the old thread's end
// cannot swallow the new message.
TEST_F(DelayedMessageTest, ScheduleAfterShutdownIsServedByANewThread) {
    // Repeated so that different timings between the ending thread and the new one get a chance.
    // The round number serves as the posted value and as the total expected so far.
    for (size_t round = 1; round <= 20; ++round) {
        m_service.Shutdown();
        const uint32_t id = m_service.Schedule(m_window.Handle(), 9, round, 0, 10, 1);
        ASSERT_NE(id, 0u);
        m_clock.Advance(11);
        ASSERT_TRUE(WaitUntil([&] { return m_window.Count() == round; }));
    }
    const uint32_t dropped = m_service.Schedule(m_window.Handle(), 9, 0, 0, 10, 1);
    m_service.Shutdown();
    // Shutdown drops what is still waiting, and later time does not bring it back.
    EXPECT_FALSE(m_service.IsPending(dropped));
    m_clock.Advance(100);
    LetTheServiceLook();
    EXPECT_EQ(m_window.Count(), 20u);
}

TEST_F(DelayedMessageTest, RestartReplacesTheHeldMessage) {
    CDelayedMessage holder(&m_service);
    EXPECT_TRUE(holder.Post(100, m_window.Handle(), 2725, 1, 0, true));
    EXPECT_TRUE(holder.IsPending());
    // With restart set, the first message is cancelled and the delay starts anew; only the post
    // with value 2 arrives.
    EXPECT_TRUE(holder.Post(100, m_window.Handle(), 2725, 2, 0, true));
    m_clock.Advance(101);
    ASSERT_TRUE(WaitUntil([&] { return m_window.Count() == 1; }));
    LetTheServiceLook();
    EXPECT_EQ(m_window.Posts(), (std::vector<SPost>{{2725, 2, 0}}));
    EXPECT_FALSE(holder.IsPending());
}

// Without restart a message that is still pending is not scheduled twice; once it has been
// delivered the next post schedules a new one.
TEST_F(DelayedMessageTest, WithoutRestartAPendingMessageIsNotScheduledTwice) {
    CDelayedMessage holder(&m_service);
    EXPECT_TRUE(holder.Post(100, m_window.Handle(), 2744, 1, 0, false));
    // Returns true although nothing new is scheduled: the message already waiting keeps its own
    // values, so 1 is delivered and 2 is not.
    EXPECT_TRUE(holder.Post(100, m_window.Handle(), 2744, 2, 0, false));
    m_clock.Advance(101);
    ASSERT_TRUE(WaitUntil([&] { return m_window.Count() == 1; }));
    LetTheServiceLook();
    EXPECT_EQ(m_window.Posts(), (std::vector<SPost>{{2744, 1, 0}}));
    EXPECT_FALSE(holder.IsPending());

    EXPECT_TRUE(holder.Post(100, m_window.Handle(), 2744, 3, 0, false));
    EXPECT_TRUE(holder.IsPending());
    m_clock.Advance(101);
    ASSERT_TRUE(WaitUntil([&] { return m_window.Count() == 2; }));
    EXPECT_EQ(m_window.Posts()[1], (SPost{2744, 3, 0}));
}

TEST_F(DelayedMessageTest, NoDelayPostsAtOnceAndLeavesTheHolderEmpty) {
    CDelayedMessage holder(&m_service);
    EXPECT_TRUE(holder.Post(100, m_window.Handle(), 2726, 1, 0, true));
    // Cancels the message waiting from the line above and posts before returning, so the list can
    // be checked without a wait.
    EXPECT_TRUE(holder.Post(0, m_window.Handle(), 2726, 2, 0, true));
    EXPECT_EQ(m_window.Posts(), (std::vector<SPost>{{2726, 2, 0}}));
    EXPECT_FALSE(holder.IsPending());
    EXPECT_FALSE(holder.Cancel());
    m_clock.Advance(500);
    LetTheServiceLook();
    EXPECT_EQ(m_window.Count(), 1u);
    // An immediate post to a gone window reports the failure.
    CRecordingWindow gone;
    gone.Close();
    // A negative delay is treated like zero.
    EXPECT_FALSE(holder.Post(-1, gone.Handle(), 2726, 0, 0, false));
}

TEST_F(DelayedMessageTest, TheHolderCancelsWhenDestroyed) {
    uint32_t before = 0;
    {
        CDelayedMessage holder(&m_service);
        EXPECT_TRUE(holder.Post(100, m_window.Handle(), 2728, 0, 0, true));
        // A cancelled holder can be used again, as the next post shows.
        EXPECT_TRUE(holder.Cancel());
        EXPECT_TRUE(holder.Post(100, m_window.Handle(), 2728, 0, 0, true));
        before = m_service.Schedule(m_window.Handle(), 1, 0, 0, 100000, 1);
    }
    EXPECT_TRUE(m_service.Cancel(before)); // only the holder's own message went
    m_clock.Advance(101);
    LetTheServiceLook();
    EXPECT_EQ(m_window.Count(), 0u);
}

// The process-wide service behind the free functions, on the real clock.
TEST(DelayedMessageFunctions, PostCancelAndPendingGoThroughTheProcessWideService) {
    // Another test in the same process may already have made the service, so the check compares
    // with the earlier state and does not demand null.
    const bool existedBefore = CDelayedMessageService::PeekInstance() != nullptr;
    // Delayed message ids start at kFirstDelayedMessageId, so this one belongs to no message.
    EXPECT_FALSE(CancelDelayedMessage(kFirstDelayedMessageId - 1));
    EXPECT_FALSE(IsDelayedMessagePending(kFirstDelayedMessageId - 1));
    // Asking does not make the service.
    EXPECT_EQ(CDelayedMessageService::PeekInstance() != nullptr, existedBefore);

    CRecordingWindow window;
    const uint32_t once = PostDelayedMessage(window.Handle(), 2725, 5, 6, 30, 1);
    ASSERT_NE(once, 0u);
    EXPECT_TRUE(IsDelayedMessagePending(once));
    ASSERT_TRUE(WaitUntil([&] { return window.Count() == 1; }));
    EXPECT_FALSE(IsDelayedMessagePending(once));

    // The delay is far longer than the test runs, so only Cancel can end this message.
    const uint32_t never = PostDelayedMessage(window.Handle(), 2725, 0, 0, 100000, -1);
    EXPECT_TRUE(CancelDelayedMessage(never));
    EXPECT_FALSE(CancelDelayedMessage(never));

    CDelayedMessage holder;
    EXPECT_TRUE(holder.Post(30, window.Handle(), 2730, 0, 0, true));
    ASSERT_TRUE(WaitUntil([&] { return window.Count() == 2; }));
    EXPECT_EQ(window.Posts()[0], (SPost{2725, 5, 6}));
    EXPECT_EQ(window.Posts()[1], (SPost{2730, 0, 0}));
}

} // namespace
} // namespace tollaven
