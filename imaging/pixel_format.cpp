/*
 * Looks up a format's stated bits per pixel in a table whose order must follow EPixelFormat; the
 * range check guards the index.
 */
#include "imaging/pixel_format.h"

namespace tollaven {

int32_t GetBitsPerPixel(int32_t format) {
    static constexpr int8_t kBits[kPixelFormatCount] = {8,  4,  2,  1,  16, 16, 8,  16, 16,
                                                        24, 24, 32, 32, 48, 48, 64, 64, 48,
                                                        48, 64, 64, 16, 16, 16, 16};
    if (format < 0 || format >= kPixelFormatCount)
        return -1;
    return kBits[format];
}

} // namespace tollaven
