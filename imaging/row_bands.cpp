#include "imaging/row_bands.h"

#include <algorithm>
#include <array>
#include <system_error>
#include <thread>

namespace tollaven {

int32_t ChooseRowBandCount(int64_t pixels) {
    const auto processors = static_cast<int32_t>(std::thread::hardware_concurrency());
    const int32_t most = std::clamp(processors, 1, kMaxRowBands);
    return static_cast<int32_t>(std::clamp<int64_t>(pixels / kMinPixelsPerBand, 1, most));
}

void ForEachRowBand(int32_t first, int32_t end, int32_t bands,
                    const std::function<void(int32_t band, int32_t first, int32_t end)>& work) {
    if (end <= first)
        return;
    const int64_t rows = int64_t{end} - first;
    bands =
        static_cast<int32_t>(std::clamp<int64_t>(bands, 1, std::min<int64_t>(rows, kMaxRowBands)));
    const auto bandStart = [&](int32_t band) {
        return static_cast<int32_t>(first + rows * band / bands);
    };
    // Fixed arrays: starting the bands allocates nothing that could fail half-way.
    std::array<std::jthread, kMaxRowBands> helpers;
    std::array<bool, kMaxRowBands> started{};
    for (int32_t band = 1; band < bands; ++band) {
        try {
            helpers[static_cast<size_t>(band)] =
                std::jthread(std::cref(work), band, bandStart(band), bandStart(band + 1));
            started[static_cast<size_t>(band)] = true;
        } catch (const std::system_error&) {
            // No thread to be had: the band runs here after the first.
        }
    }
    work(0, first, bandStart(1));
    for (int32_t band = 1; band < bands; ++band)
        if (!started[static_cast<size_t>(band)])
            work(band, bandStart(band), bandStart(band + 1));
    // The helpers join as they go out of scope.
}

} // namespace tollaven
