/*
 * Tests the link between window handles and message sinks. RegisterWindow gives a handle for a
 * sink, PostMessage passes a message to the QueuePostedMessage of that sink and returns its
 * answer, and UnregisterWindow ends the link. The sinks belong to the tests, so each one must stay
 * alive until its handle is unregistered. CRecordingSink keeps what arrives for comparison, and
 * the last test lets several threads post while windows come and go.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/kernel/window_handle.h"

namespace tollaven {
namespace {

struct SPost {
    WindowHandle window;
    uint32_t message;
    WParam wParam;
    LParam lParam;
    // Compares all four members, which lets the tests compare whole vectors of posts, order
    // included.
    bool operator==(const SPost&) const = default;
};

class CRecordingSink : public IWindowMessageSink {
public:
    // With accept false the sink still records each post but reports it as refused.
    explicit CRecordingSink(bool accept = true) : m_accept(accept) {}

    bool QueuePostedMessage(WindowHandle window, uint32_t message, WParam wParam,
                            LParam lParam) override {
        std::lock_guard lock(m_mutex);
        m_posts.push_back({window, message, wParam, lParam});
        return m_accept;
    }
    std::vector<SPost> Posts() {
        std::lock_guard lock(m_mutex);
        // Returns a copy made under the lock, so the caller can read it while further posts
        // arrive.
        return m_posts;
    }

private:
    const bool m_accept;
    std::mutex m_mutex;
    std::vector<SPost> m_posts;
};

TEST(WindowHandle, PostsReachTheSinkOfTheirWindowWithTheirParameters) {
    CRecordingSink first;
    CRecordingSink second;
    const WindowHandle a = RegisterWindow(&first);
    const WindowHandle b = RegisterWindow(&second);
    ASSERT_NE(a, kNoWindow);
    ASSERT_NE(b, kNoWindow);
    EXPECT_NE(a, b);
    EXPECT_TRUE(IsWindow(a));

    EXPECT_TRUE(PostMessage(a, 2725, 7, -3));
    // All bits set and a negative value show that neither parameter is cut to 32 bits on the way.
    EXPECT_TRUE(PostMessage(b, 2730, WParam{0xFFFFFFFFFFFFFFFF}, LParam{-1}));
    EXPECT_TRUE(PostMessage(a, 2726, 0, 0));

    // The post to b was made between these two, so this also shows that the order within one
    // window is kept.
    EXPECT_EQ(first.Posts(), (std::vector<SPost>{{a, 2725, 7, -3}, {a, 2726, 0, 0}}));
    EXPECT_EQ(second.Posts(), (std::vector<SPost>{{b, 2730, 0xFFFFFFFFFFFFFFFF, -1}}));
    UnregisterWindow(a);
    UnregisterWindow(b);
}

TEST(WindowHandle, PostsToAGoneOrUnknownWindowAreDropped) {
    CRecordingSink sink;
    const WindowHandle window = RegisterWindow(&sink);
    UnregisterWindow(window);
    EXPECT_FALSE(IsWindow(window));
    EXPECT_FALSE(PostMessage(window, 1, 0, 0));
    EXPECT_FALSE(PostMessage(kNoWindow, 1, 0, 0));
    EXPECT_FALSE(IsWindow(kNoWindow));
    EXPECT_TRUE(sink.Posts().empty());
    UnregisterWindow(window); // twice is harmless

    // A handle is never handed out again, so a stale one cannot reach a newer window.
    CRecordingSink later;
    const WindowHandle newer = RegisterWindow(&later);
    EXPECT_NE(newer, window);
    EXPECT_FALSE(PostMessage(window, 1, 0, 0));
    EXPECT_TRUE(later.Posts().empty());
    UnregisterWindow(newer);
}

TEST(WindowHandle, NullSinkGetsNoHandleAndRefusedPostsReportFailure) {
    EXPECT_EQ(RegisterWindow(nullptr), kNoWindow);
    CRecordingSink refusing(false);
    const WindowHandle window = RegisterWindow(&refusing);
    EXPECT_FALSE(PostMessage(window, 5, 0, 0));
    // The post did reach the sink, so the false above is the sink's own answer and not that of an
    // unknown handle.
    EXPECT_EQ(refusing.Posts().size(), 1u);
    UnregisterWindow(window);
}

// Posting threads race a window that is opened and closed again and again: no post may reach
// a sink after its window was unregistered (the sink is destroyed right after).
TEST(WindowHandle, UnregisterIsABarrierForPostsFromOtherThreads) {
    // The handle the posters aim at. It starts as kNoWindow, and posts to that are simply dropped
    // until the first window is there.
    std::atomic<WindowHandle> current{kNoWindow};
    std::atomic<bool> done{false};
    std::atomic<int> delivered{0};

    class CCheckingSink : public IWindowMessageSink {
    public:
        explicit CCheckingSink(std::atomic<int>& delivered) : m_delivered(delivered) {}
        // Marks the sink as gone, so that a post still arriving during its destruction can fail
        // the check in QueuePostedMessage.
        ~CCheckingSink() override { m_alive = false; }
        bool QueuePostedMessage(WindowHandle, uint32_t, WParam, LParam) override {
            EXPECT_TRUE(m_alive);
            m_delivered.fetch_add(1);
            return true;
        }

    private:
        std::atomic<int>& m_delivered;
        std::atomic<bool> m_alive{true};
    };

    std::vector<std::thread> posters;
    for (int i = 0; i < 4; ++i) {
        posters.emplace_back([&] {
            while (!done.load()) {
                // The handle may be unregistered between the load and the post. That is the race
                // under test, and such a post must be dropped or finish before UnregisterWindow
                // returns.
                PostMessage(current.load(), 42, 0, 0);
            }
        });
    }
    for (int round = 0; round < 500; ++round) {
        auto sink = std::make_unique<CCheckingSink>(delivered);
        const WindowHandle window = RegisterWindow(sink.get());
        // Published only after registration. It keeps the old handle until the next round, so the
        // posters also go on trying a window that is already closed.
        current.store(window);
        std::this_thread::yield();
        if (round == 0) {
            // Make sure the posters really reach a live window at least once, however loaded
            // the machine is, so that the race below is a real one.
            auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
            while (delivered.load() == 0 && std::chrono::steady_clock::now() < deadline)
                std::this_thread::yield();
        }
        // Has to wait for a delivery that is under way in another thread, because the next line
        // destroys the sink.
        UnregisterWindow(window);
        sink.reset();
    }
    // The posters loop until this is set, and they must be joined before the vector goes, since
    // destroying a joinable std::thread ends the program.
    done.store(true);
    for (auto& poster : posters) {
        poster.join();
    }
    // Without a single delivery the rounds above would have shown nothing.
    EXPECT_GT(delivered.load(), 0);
}

} // namespace
} // namespace tollaven
