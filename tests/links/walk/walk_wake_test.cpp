// How the walker thread and the transfer manager wake each other: the batch wakes the walker for
// the ends of other threads only, and the fetches of one pass wake the manager once.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "links/remote/remote_link_item.h"
#include "links/walk/walk_batch.h"
#include "net/transfer/transfer_task.h"
#include "tests/links/support/walk_test_support.h"

namespace tollaven {
namespace {

// A manager that never starts a task and counts its wakes.
class CCountingManager : public CTransferManager {
public:
    void Wake() override { wakes.fetch_add(1); }
    std::atomic<int> wakes{0};
};

class WalkWakeTest : public testing::CWalkFixture {
protected:
    void SetUp() override {
        CWalkFixture::SetUp();
        SetFetchServices({m_counting, &m_broker});
    }
    void TearDown() override {
        SetFetchServices({m_manager, &m_broker});
        CWalkFixture::TearDown();
        m_counting->Stop();
        m_counting->Release();
    }

    // A Waiting node, fetched whole, not in any tree, with its local file in "dl".
    CRemoteLinkItem* MakeNode(const std::string& name) {
        CSiteItem* site = MakeSite("http://127.0.0.1:1/", kDownloadKindSite);
        CRemoteLinkItem* node = CRemoteLinkItem::Create(site, false, m_project);
        node->SetUrl("http://127.0.0.1:1/" + name);
        node->SetLocalPath((m_folder / "dl" / name).string());
        node->ChangeFlags(kLinkItemFullDownload, 0);
        node->SetStatus(kLinkStatusWaiting);
        m_held.push_back(node);
        return node;
    }

    // A node whose fetch started, held by `batch`; null when the fetch did not start.
    CTransferTask* FetchInBatch(CWalkBatch& batch, CRemoteLinkItem*& node,
                                const std::string& name) {
        node = MakeNode(name);
        node->StartFetch();
        if (node->GetStatus() != kLinkStatusProcessing)
            return nullptr;
        node->AddRef();
        batch.Add(node);
        return node->GetTask(false);
    }

    CCountingManager* m_counting = new CCountingManager();
};

TEST_F(WalkWakeTest, TheBatchIsWokenOnlyByEndsThatOtherThreadsMake) {
    CRemoteLinkItem* node = MakeNode("a.bin");
    node->StartFetch();
    ASSERT_EQ(node->GetStatus(), kLinkStatusProcessing);
    CTransferTask* task = node->GetTask(false);
    ASSERT_NE(task, nullptr);
    CWalkBatch batch;
    node->AddRef();
    batch.Add(node);
    const struct {
        const char* name;
        int32_t code;
        bool otherThread;
        bool recorded;
    } cases[] = {
        {"started elsewhere", kTaskChangedState, true, false},
        {"progress elsewhere", kTaskChangedProgress, true, false},
        {"ended here", kTaskChangedState | kTaskChangedEnd, false, false},
        {"ended elsewhere", kTaskChangedState | kTaskChangedEnd, true, true},
    };
    CEvent stop(true, false);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.otherThread)
            std::thread([&] { task->NotifyListeners(c.code); }).join();
        else
            task->NotifyListeners(c.code);
        EXPECT_EQ(batch.Wait(stop, 0), c.recorded);
        EXPECT_EQ(batch.TakeChanged(),
                  c.recorded ? std::vector<ITaskItem*>{task} : std::vector<ITaskItem*>{});
    }
    batch.RemoveAll();
    node->Stop(true);
}

// While every connection still has a task queued behind the one it runs, ends are recorded but
// wake nobody; the end that leaves no more than that wakes the thread, and so does a parse.
TEST_F(WalkWakeTest, EndsWakeTheBatchOnlyOnceTheEngineRunsLowOnQueuedTasks) {
    constexpr int32_t kConnections = 2;
    CWalkBatch batch;
    batch.SetConnectionLimit(kConnections);
    std::vector<CTransferTask*> tasks;
    for (int i = 0; i < 7; ++i) {
        CRemoteLinkItem* node = MakeNode("n" + std::to_string(i) + ".bin");
        node->StartFetch();
        ASSERT_EQ(node->GetStatus(), kLinkStatusProcessing);
        tasks.push_back(node->GetTask(false));
        node->AddRef();
        batch.Add(node);
    }
    const auto endElsewhere = [](CTransferTask* task) {
        std::thread([task] { task->NotifyListeners(kTaskChangedState | kTaskChangedEnd); }).join();
    };
    CEvent stop(true, false);
    // Seven in the batch, two connections: the third end leaves four, one running and one
    // queued for each connection.
    for (size_t i = 0; i < 3; ++i) {
        endElsewhere(tasks[i]);
        EXPECT_EQ(batch.Wait(stop, 0), i == 2) << "after " << i + 1 << " ends";
    }
    std::vector<ITaskItem*> ended(tasks.begin(), tasks.begin() + 3);
    std::sort(ended.begin(), ended.end());
    EXPECT_EQ(batch.TakeChanged(), ended);
    EXPECT_FALSE(batch.Wait(stop, 0));
    // With no more in the batch than twice the connections, every end wakes it.
    for (size_t i = 0; i < 3; ++i)
        batch.Remove(0);
    endElsewhere(tasks[3]);
    EXPECT_TRUE(batch.Wait(stop, 0));
    EXPECT_EQ(batch.TakeChanged(), std::vector<ITaskItem*>{tasks[3]});
    // A parse that ended wakes it whatever the batch holds.
    batch.Wake();
    EXPECT_TRUE(batch.Wait(stop, 0));
    EXPECT_TRUE(batch.TakeChanged().empty());
    // A node without a task leaves at the next pass: while it is there the thread does not
    // sleep, and it never counts as a task the engine still has queued.
    CRemoteLinkItem* taskless = MakeNode("taskless.bin");
    taskless->AddRef();
    batch.Add(taskless);
    EXPECT_TRUE(batch.Wait(stop, 60000));
    batch.Remove(batch.GetCount() - 1);
    EXPECT_FALSE(batch.Wait(stop, 0));
    batch.RemoveAll();
    for (CTransferTask* task : tasks)
        task->Stop();
}

// The thread sleeps while the ends come: each sleep is ended by the end that reaches the count,
// also after earlier ends woke an earlier sleep.
TEST_F(WalkWakeTest, EachSleepIsWokenByTheEndThatReachesTheCount) {
    CWalkBatch batch;
    CRemoteLinkItem* node = nullptr;
    CTransferTask* task = FetchInBatch(batch, node, "sleep.bin");
    ASSERT_NE(task, nullptr);
    CEvent stop(true, false);
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        std::thread ends([task] {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            for (int i = 0; i < 2; ++i)
                task->NotifyListeners(kTaskChangedState | kTaskChangedEnd);
        });
        // Far longer than the ends take: a wake that never comes shows as a time-out.
        EXPECT_TRUE(batch.Wait(stop, 20000));
        ends.join();
        EXPECT_FALSE(batch.TakeChanged().empty());
    }
    batch.RemoveAll();
    node->Stop(true);
}

// An end that comes soon after the thread began to wait is found by its look before it sleeps:
// the wait ends with it, and the end sets no wake meanwhile, so that the next wait, with no new
// end, sleeps out its time instead of bringing an idle pass. An end that comes as the look gives
// up, or after it, wakes the sleep that follows: none is lost (a lost one shows as a time-out).
// A parse's wake ends a look as it ends a sleep, and leaves no more behind than its own pass.
TEST_F(WalkWakeTest, EndsAndWakesDuringOrAfterTheLookEndTheWaitAndLeaveNoWakeBehind) {
    CEvent stop(true, false);
    const struct {
        int delayUs; // after the wait began; the look lasts 100
        bool end;
        bool wake;
    } cases[] = {
        {20, true, false},  {90, true, false}, {100, true, false}, {110, true, false},
        {300, true, false}, {20, false, true}, {300, false, true}, {20, true, true},
    };
    for (const auto& c : cases) {
        // A batch for each case: looks in vain in one case must not leave the next one's
        // thread resting from its looks.
        CWalkBatch batch;
        CRemoteLinkItem* node = nullptr;
        CTransferTask* task =
            FetchInBatch(batch, node, "look" + std::to_string(&c - cases) + ".bin");
        ASSERT_NE(task, nullptr);
        for (int round = 0; round < 10; ++round) {
            SCOPED_TRACE(::testing::Message() << c.delayUs << " us, end " << c.end << ", wake "
                                              << c.wake << ", round " << round);
            std::atomic<bool> running{false};
            std::atomic<bool> waiting{false};
            std::thread other([&] {
                running.store(true);
                while (!waiting.load()) {
                }
                const auto at =
                    std::chrono::steady_clock::now() + std::chrono::microseconds(c.delayUs);
                while (std::chrono::steady_clock::now() < at) {
                }
                if (c.end)
                    task->NotifyListeners(kTaskChangedState | kTaskChangedEnd);
                if (c.wake)
                    batch.Wake();
            });
            while (!running.load()) {
            }
            waiting.store(true);
            EXPECT_TRUE(batch.Wait(stop, 5000));
            other.join();
            EXPECT_EQ(batch.TakeChanged(),
                      c.end ? std::vector<ITaskItem*>{task} : std::vector<ITaskItem*>{});
            // A wake that came only after an end had ended the wait is a wake of its own, for
            // one more pass.
            if (c.end && c.wake)
                batch.Wait(stop, 20);
            EXPECT_FALSE(batch.Wait(stop, 20));
        }
        batch.RemoveAll();
        node->Stop(true);
    }
}

// An end told of after the pass took the batch's ends, by a task that then left the batch, must
// not end every wait of the emptied batch at once: the walker would spin through its passes,
// taking the locks the parse it waits for needs.
TEST_F(WalkWakeTest, AnEmptiedBatchSleepsThoughAnEndIsStillRecorded) {
    CWalkBatch batch;
    CRemoteLinkItem* node = nullptr;
    CTransferTask* task = FetchInBatch(batch, node, "left.bin");
    ASSERT_NE(task, nullptr);
    CEvent stop(true, false);
    std::thread([task] { task->NotifyListeners(kTaskChangedState | kTaskChangedEnd); }).join();
    EXPECT_TRUE(batch.Wait(stop, 5000));
    batch.Remove(0);
    EXPECT_FALSE(batch.Wait(stop, 20));
    EXPECT_FALSE(batch.Wait(stop, 20));
    node->Stop(true);
}

// A parse's end wakes the thread only while the batch has room for the links it queued; a full
// batch fills from the queue at the pass that frees a place.
TEST_F(WalkWakeTest, AParseWakesTheBatchOnlyWhileItHasRoom) {
    CWalkBatch batch(2);
    CEvent stop(true, false);
    const auto parseEnds = [&batch] { std::thread([&batch] { batch.WakeIfRoom(); }).join(); };
    std::vector<CRemoteLinkItem*> nodes;
    for (const char* name : {"r0.bin", "r1.bin"}) {
        CRemoteLinkItem* node = MakeNode(name);
        node->StartFetch();
        ASSERT_EQ(node->GetStatus(), kLinkStatusProcessing);
        nodes.push_back(node);
    }
    for (size_t held = 0; held <= nodes.size(); ++held) {
        SCOPED_TRACE(held);
        parseEnds();
        EXPECT_EQ(batch.Wait(stop, 0), held < nodes.size());
        if (held < nodes.size()) {
            nodes[held]->AddRef();
            batch.Add(nodes[held]);
        }
    }
    batch.Remove(0);
    parseEnds();
    EXPECT_TRUE(batch.Wait(stop, 0));
    batch.RemoveAll();
    for (CRemoteLinkItem* node : nodes)
        node->Stop(true);
}

TEST_F(WalkWakeTest, FetchesInAWakeScopeWakeTheManagerOnceWhenItEnds) {
    MakeNode("alone.bin")->StartFetch();
    EXPECT_EQ(m_counting->wakes.load(), 1);
    {
        CFetchWakeScope outer;
        MakeNode("b.bin")->StartFetch();
        {
            CFetchWakeScope inner;
            MakeNode("c.bin")->StartFetch();
        }
        WakeFetchManager();
        EXPECT_EQ(m_counting->wakes.load(), 1);
    }
    EXPECT_EQ(m_counting->wakes.load(), 2);
    // Nothing held back: the end of a scope wakes nobody.
    { CFetchWakeScope idle; }
    EXPECT_EQ(m_counting->wakes.load(), 2);
}

TEST_F(WalkWakeTest, AQuestionLetsTheFetchesQueuedBeforeItStart) {
    CFetchWakeScope scope;
    MakeNode("queued.bin")->StartFetch();
    EXPECT_EQ(m_counting->wakes.load(), 0);
    // A local file is there: the question is asked (and, with nobody to answer, skipped).
    CRemoteLinkItem* asking = MakeNode("there.bin");
    asking->SetSize(5, 1);
    asking->StartFetch();
    EXPECT_EQ(asking->GetStatus(), kLinkStatusStopped);
    EXPECT_EQ(m_counting->wakes.load(), 1);
}

} // namespace
} // namespace tollaven
