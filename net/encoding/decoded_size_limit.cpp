#include "net/encoding/decoded_size_limit.h"

#include <algorithm>
#include <limits>

#include "core/settings/setting_ids.h"
#include "core/settings/settings_store.h"

namespace tollaven {
namespace {

// The floor while the settings hold no value (a tool or a test that loads none), or one below
// 1 MiB.
constexpr int32_t kDefaultFloorMiB = 1024;

} // namespace

int64_t GetDecodedSizeLimit(int64_t encodedSize, int32_t floorMiB) {
    constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
    const int64_t floor = int64_t{std::max(floorMiB, 0)} << 20;
    const int64_t size = std::max<int64_t>(encodedSize, 0);
    const int64_t grown = size > kMax / kDecodedSizeRatio ? kMax : size * kDecodedSizeRatio;
    return std::max(floor, grown);
}

int64_t GetDecodedSizeLimit(int64_t encodedSize) {
    // A 0 is never stored (it reads as absent), so anything below 1 MiB is the default.
    int32_t floorMiB = GetSettingsStore()->GetIntValue(kSettingHttpMaxDecodedSize);
    if (floorMiB < 1)
        floorMiB = kDefaultFloorMiB;
    return GetDecodedSizeLimit(encodedSize, floorMiB);
}

} // namespace tollaven
