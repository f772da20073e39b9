/*
 * Looks command ids up in a map of handler pairs; the returned bool tells whether the id is
 * listed, not whether a handler did anything.
 */
#include "platform/window/command_target.h"

namespace tollaven {

void CCommandTarget::AddCommandHandler(uint32_t id, Handler run, UpdateHandler update) {
    m_handlers[id] = {std::move(run), std::move(update)};
}

void CCommandTarget::RemoveCommandHandler(uint32_t id) {
    m_handlers.erase(id);
}

bool CCommandTarget::RunCommand(uint32_t id) {
    auto found = m_handlers.find(id);
    if (found == m_handlers.end()) {
        return false;
    }
    // A copy: the handler may replace or remove itself.
    Handler run = found->second.run;
    // An id listed with an empty run handler does nothing and still counts as handled.
    if (run) {
        run();
    }
    return true;
}

bool CCommandTarget::UpdateCommand(CCommandState& state) {
    auto found = m_handlers.find(state.GetId());
    if (found == m_handlers.end()) {
        return false;
    }
    if (found->second.update) {
        found->second.update(state);
    }
    return true;
}

} // namespace tollaven
