#pragma once
// Command handlers by id. Menu items, toolbar buttons and accelerators send command ids; each
// window, document and the application list the ids they handle with an optional update
// handler that sets the command's state (enabled, checked, radio, text) before it is shown.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <unordered_map>

namespace tollaven {

// What update handlers set; starts enabled, unchecked, with the text left as it is.
class CCommandState {
public:
    explicit CCommandState(uint32_t id) : m_id(id) {}

    uint32_t GetId() const { return m_id; }
    void Enable(bool enabled = true) { m_enabled = enabled; }
    // 0 unchecked, 1 checked, 2 indeterminate (shown checked).
    void SetCheck(int check = 1) { m_check = check; }
    // A check shown as the one chosen of a group.
    void SetRadio(bool on = true) {
        m_radio = true;
        m_check = on ? 1 : 0;
    }
    void SetText(std::string text) { m_text = std::move(text); }

    bool IsEnabled() const { return m_enabled; }
    std::optional<int> GetCheck() const { return m_check; }
    bool IsRadio() const { return m_radio; }
    const std::optional<std::string>& GetText() const { return m_text; }

private:
    uint32_t m_id;
    bool m_enabled = true;
    std::optional<int> m_check;
    bool m_radio = false;
    std::optional<std::string> m_text;
};

class CCommandTarget {
public:
    using Handler = std::function<void()>;
    using UpdateHandler = std::function<void(CCommandState&)>;

    virtual ~CCommandTarget() = default;

    // Lists the id as handled here; a later call for the same id replaces the handlers.
    void AddCommandHandler(uint32_t id, Handler run, UpdateHandler update = {});
    void RemoveCommandHandler(uint32_t id);

    bool HandlesCommand(uint32_t id) const { return m_handlers.contains(id); }
    // False when the id is not handled here.
    bool RunCommand(uint32_t id);
    // Runs the update handler, if any; false when the id is not handled here.
    bool UpdateCommand(CCommandState& state);

private:
    struct SHandlers {
        Handler run;
        UpdateHandler update;
    };
    std::unordered_map<uint32_t, SHandlers> m_handlers;
};

} // namespace tollaven
