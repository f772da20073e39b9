#include "platform/security/unicode_upper.h"

#include <cstdint>

namespace tollaven {
namespace {

// A block where the lower-case letter sits `delta` above its capital.
struct SShiftBlock {
    char16_t first;
    char16_t last;
    uint16_t delta;
};

constexpr SShiftBlock kShiftBlocks[] = {
    {u'a', u'z', 0x20},     {0x00E0, 0x00F6, 0x20}, {0x00F8, 0x00FE, 0x20}, {0x03AD, 0x03AF, 0x25},
    {0x03B1, 0x03C1, 0x20}, {0x03C3, 0x03CB, 0x20}, {0x03CD, 0x03CE, 0x3F}, {0x0430, 0x044F, 0x20},
    {0x0450, 0x045F, 0x50}, {0x0561, 0x0586, 0x30}, {0xFF41, 0xFF5A, 0x20},
};

// A block of capital and small letter pairs; `smallIsOdd` says which of the two comes second.
struct SPairBlock {
    char16_t first;
    char16_t last;
    bool smallIsOdd;
};

constexpr SPairBlock kPairBlocks[] = {
    {0x0100, 0x0137, true},  {0x0139, 0x0148, false}, {0x014A, 0x0177, true},
    {0x0179, 0x017E, false}, {0x0460, 0x0481, true},  {0x048A, 0x04BF, true},
    {0x04C1, 0x04CE, false}, {0x04D0, 0x052F, true},  {0x1E00, 0x1E95, true},
    {0x1EA0, 0x1EFF, true},
};

// Single letters whose capitals lie elsewhere.
constexpr char16_t kSingles[][2] = {
    {0x00FF, 0x0178}, {0x03AC, 0x0386}, {0x03C2, 0x03A3}, {0x03CC, 0x038C}, {0x04CF, 0x04C0},
};

} // namespace

char16_t ToUnicodeUpper(char16_t unit) {
    for (const SShiftBlock& block : kShiftBlocks) {
        if (unit >= block.first && unit <= block.last)
            return static_cast<char16_t>(unit - block.delta);
    }
    for (const SPairBlock& block : kPairBlocks) {
        if (unit >= block.first && unit <= block.last)
            return (unit & 1) == block.smallIsOdd ? static_cast<char16_t>(unit - 1) : unit;
    }
    for (const auto& single : kSingles) {
        if (unit == single[0])
            return single[1];
    }
    return unit;
}

} // namespace tollaven
