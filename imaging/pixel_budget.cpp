/*
 * Holds one process-wide pixel limit in a relaxed atomic, so threads can read or replace it
 * without a lock.
 */
#include "imaging/pixel_budget.h"

#include <atomic>

namespace tollaven {
namespace {

std::atomic<int64_t> g_pixelBudget{kDefaultPixelBudget};

} // namespace

int64_t GetPixelBudget() {
    return g_pixelBudget.load(std::memory_order_relaxed);
}

void SetPixelBudget(int64_t pixels) {
    g_pixelBudget.store(pixels, std::memory_order_relaxed);
}

} // namespace tollaven
