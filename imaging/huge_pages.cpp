/*
 * Trims a block to the whole pages inside it and advises the kernel about those alone.
 */
#include "imaging/huge_pages.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>

namespace tollaven {

void AdviseHugePages(void* block, size_t bytes) {
    if (block == nullptr || bytes < kHugePageAdviceBytes)
        return;
    const auto page = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
    const auto start = reinterpret_cast<uintptr_t>(block);
    // The start rounds up and the end down, as madvise needs an aligned start: with 4096-byte
    // pages, 4100 becomes 8192.
    const uintptr_t first = (start + page - 1) / page * page;
    const uintptr_t end = (start + bytes) / page * page;
    if (end > first)
        madvise(reinterpret_cast<void*>(first), end - first, MADV_HUGEPAGE);
}

} // namespace tollaven
