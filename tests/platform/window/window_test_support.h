#pragma once
// What several window tests share: the tests' own resource set and a window that records the
// messages it gets.

#include <QWidget>
#include <functional>
#include <vector>

#include "platform/window/resource_loader.h"
#include "platform/window/window.h"
#include "res/resource_set.h"

namespace tollaven {

// Made by the build from tests/platform/window/res.
const CResourceSet& TestResources();
const CResourceLoader& TestLoader();

inline constexpr uint32_t kTestMenu = 901;
inline constexpr uint32_t kTestAccelerators = 901;
inline constexpr uint32_t kTestToolBar = 901;

struct SMessage {
    uint32_t message;
    WParam wParam;
    LParam lParam;
    bool operator==(const SMessage&) const = default;
};

class CRecordingWindow : public CWindow<QWidget> {
public:
    using Handler = std::function<void(CRecordingWindow&, const SMessage&)>;

    explicit CRecordingWindow(QWidget* parent = nullptr, Handler handler = {})
        : CWindow<QWidget>(parent), m_handler(std::move(handler)) {}

    const std::vector<SMessage>& Messages() const { return m_messages; }
    const std::vector<uint32_t>& Timers() const { return m_timers; }

    LResult OnMessage(uint32_t message, WParam wParam, LParam lParam) override {
        m_messages.push_back({message, wParam, lParam});
        if (m_handler) {
            m_handler(*this, m_messages.back());
        }
        return static_cast<LResult>(message) + 1;
    }
    void OnTimer(uint32_t id) override { m_timers.push_back(id); }

private:
    Handler m_handler;
    std::vector<SMessage> m_messages;
    std::vector<uint32_t> m_timers;
};

// Handles events until the condition holds or 10 s have passed; the condition's last answer.
bool WaitFor(const std::function<bool()>& condition);

} // namespace tollaven
