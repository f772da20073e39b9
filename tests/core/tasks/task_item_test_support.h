#pragma once
// Small doubles for the task tests: a task whose run the test controls, a recording listener,
// owner and context, a clock moved by hand and a stop signal raised by hand.

#include <algorithm>
#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "core/base/stop_signal.h"
#include "core/tasks/clock_source.h"
#include "core/tasks/task_item.h"
#include "platform/kernel/clock.h"
#include "platform/kernel/event.h"
#include "tests/support/wait_until.h"

namespace tollaven::task_test {

using ::tollaven::testing::WaitUntil;

// Bounds only end a test that would otherwise hang.
constexpr uint32_t kLongWaitMs = 10000;

class CFakeClock : public IClockSource {
public:
    int64_t GetMillisecondsSinceStart() override { return m_now.load(); }
    void Advance(int64_t ms) { m_now.fetch_add(ms); }

private:
    std::atomic<int64_t> m_now{1000000};
};

class CStopFlag : public IStopSignal {
public:
    bool IsStopRequested() override { return raised.load(); }
    std::atomic<bool> raised{false};
};

// A task whose run waits for the gate (open unless the test closes it), then sets the chosen
// result and ends.
class CTestTask : public ITaskItem {
public:
    explicit CTestTask(std::atomic<int>* deleted = nullptr) : m_deleted(deleted) {}

    std::string GetHostKey() override { return "http://host"; }
    int32_t PreStartCheck() override { return preStartAnswer.load(); }
    void Run() override {
        runs.fetch_add(1);
        entered.Set();
        gate.Wait(kLongWaitMs);
        if (const int32_t result = runResult.load(); result != 0) {
            SetResult(result);
        }
        OnThreadEnd();
    }

    std::atomic<int32_t> preStartAnswer{0};
    std::atomic<int32_t> runResult{0};
    std::atomic<int> runs{0};
    CEvent gate{true, true};
    CEvent entered{true, false};

protected:
    ~CTestTask() override {
        if (m_deleted != nullptr) {
            m_deleted->fetch_add(1);
        }
    }

private:
    std::atomic<int>* m_deleted;
};

// Releases the test's own reference at the end of a scope.
struct STaskRef {
    explicit STaskRef(CTestTask* created) : task(created) {}
    ~STaskRef() { task->Release(); }
    STaskRef(const STaskRef&) = delete;
    STaskRef& operator=(const STaskRef&) = delete;
    CTestTask* operator->() const { return task; }
    CTestTask* task;
};

// Reference counted like the real ones, but owned by the test: reaching 0 deletes nothing,
// so the test can check that every reference it was given came back.
class CCountedObject {
public:
    int32_t AddRefCount() { return m_refs.fetch_add(1) + 1; }
    int32_t ReleaseCount() { return m_refs.fetch_sub(1) - 1; }
    int32_t Refs() const { return m_refs.load(); }

private:
    std::atomic<int32_t> m_refs{1};
};

class CRecordingListener : public ITaskListener, public CCountedObject {
public:
    explicit CRecordingListener(bool stay = true, std::vector<int>* order = nullptr, int tag = 0)
        : m_stay(stay), m_order(order), m_tag(tag) {}

    int32_t AddRef() override { return AddRefCount(); }
    int32_t Release() override { return ReleaseCount(); }
    bool OnTaskChanged(ITaskItem*, int32_t code) override {
        std::lock_guard lock(m_mutex);
        m_codes.push_back(code);
        if (m_order != nullptr) {
            m_order->push_back(m_tag);
        }
        return m_stay;
    }
    std::vector<int32_t> Codes() {
        std::lock_guard lock(m_mutex);
        return m_codes;
    }
    // The codes heard after the first `first`.
    std::vector<int32_t> CodesSince(size_t first) {
        std::lock_guard lock(m_mutex);
        return {m_codes.begin() + static_cast<std::ptrdiff_t>(std::min(first, m_codes.size())),
                m_codes.end()};
    }
    int CountOf(int32_t code) {
        std::lock_guard lock(m_mutex);
        int count = 0;
        for (int32_t seen : m_codes) {
            count += seen == code ? 1 : 0;
        }
        return count;
    }

private:
    const bool m_stay;
    std::vector<int>* m_order;
    const int m_tag;
    std::mutex m_mutex;
    std::vector<int32_t> m_codes;
};

class CRecordingOwner : public ITaskOwner {
public:
    void OnTaskStateChanged(ITaskItem*) override { calls.fetch_add(1); }
    std::atomic<int> calls{0};
};

class CCountingContext : public ITaskContext, public CCountedObject {
public:
    int32_t AddRef() override { return AddRefCount(); }
    int32_t Release() override { return ReleaseCount(); }
    void Wake() override { wakes.fetch_add(1); }
    std::atomic<int> wakes{0};
};

} // namespace tollaven::task_test
