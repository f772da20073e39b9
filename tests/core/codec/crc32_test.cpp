/*
 * Checks the CRC-32 update, which works on the raw running value: callers start from 0xFFFFFFFF
 * and invert the end result themselves. This is what lets data be folded in piece by piece, and
 * zlib serves as the reference.
 */
#include <gtest/gtest.h>
#include <zlib.h>

#include <string>

#include "core/codec/crc32.h"

namespace tollaven {
namespace {

TEST(Crc32, CheckValueAndRunningValue) {
    const std::string digits = "123456789";
    EXPECT_EQ(~UpdateCrc32(digits.data(), 9, 0xFFFFFFFFu), 0xCBF43926u);
    // Folding in two pieces gives the same as one.
    uint32_t running = UpdateCrc32(digits.data(), 4, 0xFFFFFFFFu);
    EXPECT_EQ(~UpdateCrc32(digits.data() + 4, 5, running), 0xCBF43926u);
}

TEST(Crc32, EmptyOrNegativeLengthLeavesTheValue) {
    EXPECT_EQ(UpdateCrc32("x", 0, 0x12345678u), 0x12345678u);
    EXPECT_EQ(UpdateCrc32("x", -3, 0x12345678u), 0x12345678u);
    EXPECT_EQ(UpdateCrc32(nullptr, 5, 0x12345678u), 0x12345678u);
}

TEST(Crc32, AgreesWithZlibForAnyStartValue) {
    std::string data;
    for (int i = 0; i < 5000; ++i)
        data.push_back(static_cast<char>(i * 7 + (i >> 3)));
    for (uint32_t start : {0u, 0xFFFFFFFFu, 0xDEADBEEFu}) {
        // zlib inverts the value on entry and on return, so both are inverted here to cancel that.
        // The mask matters where uLong has 64 bits, as ~start must stay within 32.
        uLong expected = ~crc32(~start & 0xFFFFFFFFu, reinterpret_cast<const Bytef*>(data.data()),
                                static_cast<uInt>(data.size()));
        EXPECT_EQ(UpdateCrc32(data.data(), static_cast<int64_t>(data.size()), start),
                  static_cast<uint32_t>(expected));
    }
}

} // namespace
} // namespace tollaven
