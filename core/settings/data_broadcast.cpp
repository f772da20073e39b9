/*
 * Keeps one process-wide hook in an atomic, so savers can post from any thread while the
 * application installs or clears it.
 */
#include "core/settings/data_broadcast.h"

#include <atomic>

namespace tollaven {
namespace {

std::atomic<BroadcastHook> g_broadcastHook{nullptr};

} // namespace

void SetBroadcastHook(BroadcastHook hook) {
    g_broadcastHook.store(hook, std::memory_order_release);
}

void PostDataBroadcast(uint32_t code, int64_t value) {
    if (const BroadcastHook hook = g_broadcastHook.load(std::memory_order_acquire))
        hook(code, value);
}

} // namespace tollaven
