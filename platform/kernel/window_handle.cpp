#include "platform/kernel/window_handle.h"

#include <unordered_map>

#include "platform/kernel/critical_section.h"

namespace tollaven {
namespace {

struct SWindowRegistry {
    // Re-entrant, so that a sink that forwards a message to another window cannot deadlock.
    CCriticalSection lock;
    std::unordered_map<WindowHandle, IWindowMessageSink*> sinks; // guarded by lock
    WindowHandle lastHandle = kNoWindow;                         // guarded by lock
};

// Made on first use and never destroyed: threads may still post while statics are destroyed
// at exit.
SWindowRegistry& Registry() {
    static SWindowRegistry* registry = new SWindowRegistry;
    return *registry;
}

} // namespace

WindowHandle RegisterWindow(IWindowMessageSink* sink) {
    if (sink == nullptr) {
        return kNoWindow;
    }
    SWindowRegistry& registry = Registry();
    CScopedLock lock(registry.lock);
    const WindowHandle handle = ++registry.lastHandle;
    registry.sinks.emplace(handle, sink);
    return handle;
}

void UnregisterWindow(WindowHandle window) {
    SWindowRegistry& registry = Registry();
    CScopedLock lock(registry.lock);
    registry.sinks.erase(window);
}

bool IsWindow(WindowHandle window) {
    SWindowRegistry& registry = Registry();
    CScopedLock lock(registry.lock);
    return registry.sinks.contains(window);
}

bool PostMessage(WindowHandle window, uint32_t message, WParam wParam, LParam lParam) {
    SWindowRegistry& registry = Registry();
    CScopedLock lock(registry.lock);
    auto found = registry.sinks.find(window);
    if (found == registry.sinks.end()) {
        return false;
    }
    return found->second->QueuePostedMessage(window, message, wParam, lParam);
}

} // namespace tollaven
