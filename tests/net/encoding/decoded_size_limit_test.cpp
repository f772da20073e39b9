/*
 * Checks that the size allowed for a decoded body is the larger of a floor in MiB and a hundred
 * times the encoded size.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

#include "net/encoding/decoded_size_limit.h"

namespace tollaven {
namespace {

TEST(DecodedSizeLimit, TheLargerOfTheFloorAndTheGrownBody) {
    constexpr int64_t kMiB = int64_t{1} << 20;
    constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
    // A negative floor or size counts as nothing: 1000 bytes with floor -5 give 100000. A hundred
    // times kMax / 50 would be about twice kMax, so the limit stays at kMax.
    struct Case {
        int64_t encoded;
        int32_t floorMiB;
        int64_t limit;
    } cases[] = {
        {250 * 1024, 1024, 1024 * kMiB}, // a small bomb stops at the floor
        {20 * 1024 * kMiB, 1024, 2000 * 1024 * kMiB},
        {1000, 0, 100000},
        {1000, -5, 100000},
        {0, 0, 0},
        {-1, 3, 3 * kMiB},
        {kMax / 50, 1, kMax}, // no overflow
        {1, INT32_MAX, int64_t{INT32_MAX} * kMiB},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GetDecodedSizeLimit(c.encoded, c.floorMiB), c.limit) << c.encoded;
}

} // namespace
} // namespace tollaven
