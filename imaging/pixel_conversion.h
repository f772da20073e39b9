#pragma once
// Turns one run of decoded samples, in any EPixelFormat, into 32-bit pixels. Every decode ends
// in this loop, so a converter is chosen once per run and each is a tight loop of its own.

#include <cstdint>

namespace tollaven {

struct CPixelRun {
    uint32_t* m_target = nullptr;    // the pixel the first sample lands on
    const uint8_t* m_data = nullptr; // the first sample
    int32_t m_count = 0;             // pixels, all of them inside the data and the target row
    int32_t m_column = 0;            // the target column of the first pixel, for the mask
    // Bit (7 - column % 8) of byte column / 8 set: the pixel is not drawn. Columns past the
    // mask's bytes are drawn; formats with their own alpha ignore the mask.
    const uint8_t* m_mask = nullptr;
    int32_t m_maskBytes = 0;
    int32_t m_key = -1; // the index or grey sample that is not drawn; -1 for none
    // Index and grey samples are looked up when there is a palette; an index beyond its
    // count gives opaque black.
    bool m_hasPalette = false;
    const uint32_t* m_palette = nullptr;
    int32_t m_paletteCount = 0;
    bool m_blend = false; // composite by alpha over the target instead of storing
};

// How many whole pixels of the format `byteCount` bytes hold; -1 for an unknown format.
int64_t CountRunPixels(int32_t format, int64_t byteCount);

// Converts the run; false for an unknown format.
bool ConvertPixelRun(int32_t format, const CPixelRun& run);

} // namespace tollaven
