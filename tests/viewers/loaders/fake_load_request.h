#pragma once
// A load request for the loader tests: a key and a name, what the loader did with it, and a
// Run that may wait on an event until the test lets it go on.

#include <atomic>
#include <cstdint>
#include <string>

#include "core/url/link_type.h"
#include "platform/kernel/event.h"
#include "viewers/loaders/load_request.h"

namespace tollaven::testing {

class CFakeRequest : public ILoadRequest {
public:
    CFakeRequest(uint32_t key, std::string name, int32_t type = kLinkTypeImage,
                 std::string path = {})
        : m_key(key), m_name(std::move(name)), m_type(type), m_path(std::move(path)) {}

    uint32_t GetKey() override { return m_key; }
    int32_t GetType() override { return m_type; }
    std::string GetLocalPath() override { return m_path; }
    int32_t GetIconIndex() override { return m_icon; }
    void SetIconIndex(int32_t index) override { m_icon = index; }
    std::shared_ptr<const CItemIdBytes> GetShellItemId() override { return nullptr; }
    void NotifyDone() override { ++m_done; }
    int32_t OnBegin() override { return ++m_begun; }
    int32_t OnCancel() override { return ++m_cancelled; }
    int32_t IsSettled() override { return m_settled ? 1 : 0; }
    void Run() override {
        m_running = true;
        if (m_gate != nullptr)
            m_gate->Wait(kInfinite);
        ++m_runs;
    }
    int32_t AddRef() override { return ++m_references; }
    // Never deletes: the test owns the object and reads the count.
    int32_t Release() override { return --m_references; }

    const std::string& Name() const { return m_name; }
    // References other than the test's own.
    int32_t HeldElsewhere() const { return m_references - 1; }

    std::atomic<bool> m_settled{true};
    std::atomic<int32_t> m_icon{-1};
    std::atomic<int32_t> m_begun{0};
    std::atomic<int32_t> m_cancelled{0};
    std::atomic<int32_t> m_runs{0};
    std::atomic<int32_t> m_done{0};
    std::atomic<bool> m_running{false};
    CEvent* m_gate = nullptr; // when set, Run waits for it

private:
    std::atomic<int32_t> m_references{1};
    uint32_t m_key;
    std::string m_name;
    int32_t m_type;
    std::string m_path;
};

} // namespace tollaven::testing
