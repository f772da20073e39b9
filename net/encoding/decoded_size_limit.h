#pragma once
// How far a gzip or deflate body may grow when it is decoded. Text and markup compress by ten or
// twenty times; a body that decodes to thousands of times its size is made to fill the disk,
// and its decode stops at the limit with "decompression failed".

#include <cstdint>

namespace tollaven {

// A body may always decode to this many times its own size.
constexpr int64_t kDecodedSizeRatio = 100;

// The most bytes that `encodedSize` bytes may decode to: kDecodedSizeRatio times the size, and
// never less than `floorMiB` MiB ("HTTP/Max Decoded Size"; a value below 0 counts as 0).
int64_t GetDecodedSizeLimit(int64_t encodedSize, int32_t floorMiB);

// The same with the floor from the settings store: its default (1024 MiB) while the settings
// hold none, or one below 1 MiB.
int64_t GetDecodedSizeLimit(int64_t encodedSize);

} // namespace tollaven
