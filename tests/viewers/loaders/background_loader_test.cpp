// The loader's queue (deduplicated keys, two priorities, the newest object of a key), its
// thread's start, end and restart, cancelling during a batch, stopping from another thread, and
// a stop that does not wait for the work in hand.

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/kernel/clock.h"
#include "tests/support/wait_until.h"
#include "tests/viewers/loaders/fake_load_request.h"
#include "tests/viewers/loaders/stop_probe.h"
#include "viewers/loaders/background_loader.h"

namespace tollaven {
namespace {

using testing::CFakeRequest;
using testing::ReturnsWhileHeld;
using testing::WaitUntil;

// The base loader with its protected parts in reach.
class CTestLoader : public CBackgroundLoader {
public:
    using CBackgroundLoader::NextRequest;
};

using CLoaderHolder = CLoaderRef<CTestLoader>;

CLoaderHolder MakeLoader() {
    return CLoaderHolder(new CTestLoader);
}

std::string Join(const std::vector<std::string>& parts) {
    std::string text;
    for (const std::string& part : parts)
        text += (text.empty() ? "" : " ") + part;
    return text;
}

std::string KeysText(CBackgroundLoader& loader, bool urgent) {
    std::vector<std::string> parts;
    for (uint32_t key : loader.GetQueuedKeys(urgent))
        parts.push_back(std::to_string(key));
    return Join(parts);
}

// A step: "+A" queues object A normally, "!A" urgently, "n" hands out one request (and drops
// it again). The objects: A and A2 have key 1, B key 2, C key 3.
struct SQueueCase {
    const char* what;
    std::vector<std::string> steps;
    const char* urgent;    // keys of the urgent list
    const char* normal;    // keys of the normal list
    size_t next;           // the next index after the steps
    const char* handedOut; // what a whole pass then hands out, in order
    const char* released;  // objects the loader no longer holds
};

const SQueueCase kQueueCases[] = {
    {"the same object twice: one entry, the pass restarts",
     {"+A", "+B", "n", "n", "+A"},
     "",
     "1 2",
     0,
     "A B",
     ""},
    {"urgent after normal: moved, and ahead of every normal request",
     {"+A", "+B", "+C", "n", "n", "!C"},
     "3",
     "1 2",
     0,
     "C A B",
     ""},
    {"urgent after normal, by another object of the key",
     {"+A", "+B", "!A2"},
     "1",
     "2",
     0,
     "A2 B",
     "A"},
    {"a new object for a queued key replaces the old one",
     {"+A", "+B", "n", "n", "+A2"},
     "",
     "2 1",
     1,
     "A2",
     "A"},
    {"a new urgent object replaces the old one and is handed out next",
     {"!A", "!B", "n", "n", "!A2"},
     "2 1",
     "",
     1,
     "A2",
     "A"},
    {"the same object queued normally stays urgent",
     {"!A", "+B", "n", "n", "+A"},
     "1",
     "2",
     0,
     "A B",
     ""},
    {"another object queued normally takes the key out of the urgent list",
     {"!A", "+B", "+A2"},
     "",
     "2 1",
     0,
     "B A2",
     "A"},
};

TEST(BackgroundLoader, AddRequestKeepsOneRequestAKeyInTheListOfItsLastPriority) {
    for (const SQueueCase& test : kQueueCases) {
        SCOPED_TRACE(test.what);
        std::map<std::string, std::unique_ptr<CFakeRequest>> objects;
        objects["A"] = std::make_unique<CFakeRequest>(1, "A");
        objects["A2"] = std::make_unique<CFakeRequest>(1, "A2");
        objects["B"] = std::make_unique<CFakeRequest>(2, "B");
        objects["C"] = std::make_unique<CFakeRequest>(3, "C");
        CLoaderHolder loader = MakeLoader();
        for (const std::string& step : test.steps) {
            if (step == "n") {
                ASSERT_NE(loader->NextRequest(), nullptr);
                continue;
            }
            CFakeRequest* request = objects.at(step.substr(1)).get();
            loader->AddRequest(request, step[0] == '!', false);
        }
        EXPECT_EQ(KeysText(*loader, true), test.urgent);
        EXPECT_EQ(KeysText(*loader, false), test.normal);
        EXPECT_EQ(loader->GetNextIndex(), test.next);

        std::vector<std::string> handedOut;
        while (CLoadRequestRef request = loader->NextRequest())
            handedOut.push_back(static_cast<CFakeRequest*>(request.get())->Name());
        EXPECT_EQ(Join(handedOut), test.handedOut);

        std::vector<std::string> released;
        for (const auto& [name, object] : objects)
            if (object->m_begun > 0 && object->HeldElsewhere() == 0)
                released.push_back(name);
        EXPECT_EQ(Join(released), test.released);
        loader.reset();
        for (const auto& [name, object] : objects)
            EXPECT_EQ(object->HeldElsewhere(), 0) << name;
    }
}

TEST(BackgroundLoader, TheThreadEndsWhenNothingIsLeftAndALaterRequestStartsItAgain) {
    CLoaderHolder loader = MakeLoader();
    CFakeRequest first(1, "first");
    CFakeRequest second(2, "second");
    loader->AddRequest(&first, false, true);
    ASSERT_TRUE(WaitUntil([&] { return !loader->IsRunning(); }));
    EXPECT_EQ(first.m_runs, 1);
    EXPECT_EQ(first.m_cancelled, 1) << "a settled request is dropped with OnCancel";
    EXPECT_FALSE(loader->IsQueued(1));

    loader->AddRequest(&second, true, true);
    ASSERT_TRUE(WaitUntil([&] { return !loader->IsRunning(); }));
    EXPECT_EQ(second.m_runs, 1);
    EXPECT_EQ(first.HeldElsewhere() + second.HeldElsewhere(), 0);
}

TEST(BackgroundLoader, ARequestQueuedWithoutStartWaitsForOneThatStarts) {
    CLoaderHolder loader = MakeLoader();
    CFakeRequest quiet(1, "quiet");
    CFakeRequest starter(2, "starter");
    loader->AddRequest(&quiet, false, false);
    EXPECT_FALSE(loader->IsRunning());
    loader->AddRequest(&starter, false, true);
    ASSERT_TRUE(WaitUntil([&] { return !loader->IsRunning(); }));
    EXPECT_EQ(quiet.m_runs, 1);
    EXPECT_EQ(starter.m_runs, 1);
}

// A batch of two whose first request waits at a gate, and a third request behind it.
struct SHeldBatch {
    // Queues the three and waits until the thread is held inside the first one's work.
    bool Hold(CBackgroundLoader& loader) {
        held.m_gate = &gate;
        loader.AddRequest(&held, false, false);
        loader.AddRequest(&partner, false, false);
        loader.AddRequest(&waiting, false, true);
        return WaitUntil([&] { return held.m_running.load(); });
    }
    bool NoneQueued(CBackgroundLoader& loader) {
        return !loader.IsQueued(1) && !loader.IsQueued(2) && !loader.IsQueued(3);
    }

    CEvent gate{true, false};
    CFakeRequest held{1, "held"};
    CFakeRequest partner{2, "partner"};
    CFakeRequest waiting{3, "waiting"};
};

TEST(BackgroundLoader, CancellingDuringABatchLetsItFinishAndLeavesNothingQueued) {
    CLoaderHolder loader = MakeLoader();
    SHeldBatch batch;
    ASSERT_TRUE(batch.Hold(*loader));

    loader->CancelAll();
    EXPECT_TRUE(batch.NoneQueued(*loader));
    EXPECT_EQ(batch.waiting.m_cancelled, 1);
    batch.gate.Set();
    ASSERT_TRUE(WaitUntil([&] { return !loader->IsRunning(); }));
    EXPECT_EQ(batch.held.m_runs, 1);
    EXPECT_EQ(batch.partner.m_runs, 1) << "the batch of two finishes";
    EXPECT_EQ(batch.waiting.m_runs, 0);
    for (CFakeRequest* request : {&batch.held, &batch.partner, &batch.waiting})
        EXPECT_EQ(request->HeldElsewhere(), 0) << request->Name();
}

TEST(BackgroundLoader, AnUnsettledRequestIsServedAgainWithoutSpinning) {
    CLoaderHolder loader = MakeLoader();
    CFakeRequest pending(1, "pending");
    pending.m_settled = false;
    const int64_t started = GetMillisecondsSinceStart();
    loader->AddRequest(&pending, false, true);
    ASSERT_TRUE(WaitUntil([&] { return pending.m_runs >= 3; }));
    // Each pass that settles nothing waits before the next one.
    EXPECT_GE(GetMillisecondsSinceStart() - started, 2 * CBackgroundLoader::kIdlePassWaitMs);
    EXPECT_TRUE(loader->IsRunning());
    pending.m_settled = true;
    ASSERT_TRUE(WaitUntil([&] { return !loader->IsRunning(); }));
    EXPECT_EQ(pending.HeldElsewhere(), 0);
}

TEST(BackgroundLoader, StoppingAndReleasingWhileTheThreadEndsIsClean) {
    // Many short lives, with the stop landing at every stage of the thread's end.
    for (int round = 0; round < 300; ++round) {
        auto request = std::make_unique<CFakeRequest>(static_cast<uint32_t>(round), "r");
        request->m_settled = round % 3 != 0;
        auto* loader = new CTestLoader;
        loader->AddRequest(request.get(), round % 2 == 0, true);
        if (round % 4 == 0)
            SleepMilliseconds(1);
        loader->Stop();
        EXPECT_FALSE(loader->IsQueued(static_cast<uint32_t>(round)));
        // Stop does not wait for the thread: every other round releases the loader while the
        // thread may still be ending, and its deletion waits for the thread elsewhere.
        if (round % 2 == 1) {
            ASSERT_TRUE(WaitUntil([&] { return !loader->IsRunning(); }));
        }
        loader->Release();
        ASSERT_TRUE(WaitUntil([&] { return request->HeldElsewhere() == 0; }));
    }
}

TEST(BackgroundLoader, StopReturnsWhileARequestIsWorkedAndALaterRequestGetsANewThread) {
    CLoaderHolder loader = MakeLoader();
    SHeldBatch batch;
    ASSERT_TRUE(batch.Hold(*loader));

    ASSERT_TRUE(ReturnsWhileHeld([&] { loader->Stop(); }, batch.gate));
    EXPECT_EQ(batch.held.m_runs, 0) << "the work is still held";
    EXPECT_TRUE(batch.NoneQueued(*loader));

    // Queued while the stopped thread still works: served once that thread has ended.
    CFakeRequest later(4, "later");
    loader->AddRequest(&later, false, true);
    batch.gate.Set();
    ASSERT_TRUE(WaitUntil([&] { return later.m_runs == 1 && !loader->IsRunning(); }));
    EXPECT_EQ(batch.held.m_runs, 1);
    EXPECT_EQ(batch.partner.m_runs, 0) << "nothing of the stopped batch runs after the held work";
    for (CFakeRequest* request : {&batch.held, &batch.partner, &batch.waiting, &later})
        EXPECT_EQ(request->HeldElsewhere(), 0) << request->Name();
}

TEST(BackgroundLoader, ReleasingAStoppedLoaderWhoseWorkIsHeldDoesNotWait) {
    auto* loader = new CTestLoader;
    SHeldBatch batch;
    ASSERT_TRUE(batch.Hold(*loader));
    // The thread, still held, is joined by the loader's deletion on a task thread of its own.
    ASSERT_TRUE(ReturnsWhileHeld(
        [&] {
            loader->Stop();
            loader->Release();
        },
        batch.gate));
    EXPECT_EQ(batch.held.m_runs, 0);
    batch.gate.Set();
    ASSERT_TRUE(WaitUntil([&] { return batch.held.HeldElsewhere() == 0; }));
    EXPECT_EQ(batch.held.m_runs, 1);
    EXPECT_EQ(batch.partner.HeldElsewhere() + batch.waiting.HeldElsewhere(), 0);
}

} // namespace
} // namespace tollaven
