#pragma once
// Large pixel blocks on huge pages where the system offers them: a fresh 48 MB frame otherwise
// takes some twelve thousand page faults while the decoder fills it, a good part of opening a
// large picture.

#include <cstddef>

namespace tollaven {

// Blocks below this gain too little to ask.
constexpr size_t kHugePageAdviceBytes = size_t{4} << 20;

// Asks the kernel to back the whole pages of [block, block + bytes) with huge pages on first
// touch. Only advice: the block works the same when the kernel says no.
void AdviseHugePages(void* block, size_t bytes);

} // namespace tollaven
