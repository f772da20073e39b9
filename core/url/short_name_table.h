#pragma once
// Fixed sets of short tag names, looked up ignoring ASCII case for every element of every page.
// A name of up to eight bytes is folded to upper case into one number, and the numbers of a set
// are spread over a small table by a multiplier chosen when the program is compiled, so that a
// look-up costs one multiply and one compare.

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <type_traits>

#include "platform/kernel/ascii.h"

namespace tollaven {

inline constexpr size_t kShortTagNameBytes = 8;

// The name upper-cased, its first byte lowest: two names of one length are equal ignoring case
// exactly when their numbers are. Only the first kShortTagNameBytes bytes count.
constexpr uint64_t FoldShortTagName(std::string_view name) {
    if (std::is_constant_evaluated() || name.size() > kShortTagNameBytes) {
        uint64_t key = 0;
        for (size_t i = 0; i < name.size() && i < kShortTagNameBytes; ++i)
            key |= uint64_t{static_cast<unsigned char>(ToAsciiUpper(name[i]))} << (8 * i);
        return key;
    }
    static_assert(std::endian::native == std::endian::little);
    uint64_t bytes = 0;
    if (!name.empty())
        std::memcpy(&bytes, name.data(), name.size());
    // Every byte from 'a' to 'z' loses 0x20, eight bytes at once: a byte's top bit marks it
    // at or above 'a', not above 'z', and not above 0x7F itself.
    constexpr uint64_t kOnes = 0x0101010101010101u;
    const uint64_t low = bytes & (0x7F * kOnes);
    const uint64_t atLeastA = low + (0x80 - 'a') * kOnes;
    const uint64_t aboveZ = low + (0x80 - 'z' - 1) * kOnes;
    const uint64_t lower = atLeastA & ~aboveZ & ~bytes & (0x80 * kOnes);
    return bytes - (lower >> 2);
}

template <size_t N>
class CShortNameTable {
public:
    // Every name must be 1 to kShortTagNameBytes bytes long and differ from the others ignoring
    // case; otherwise a table declared constexpr does not compile.
    constexpr explicit CShortNameTable(const std::array<std::string_view, N>& names) {
        static_assert(N <= kSlots / 2);
        uint64_t candidate = 0x9E3779B97F4A7C15u;
        for (int attempt = 0; attempt < 4096; ++attempt) {
            if (TrySpread(names, candidate | 1))
                return;
            candidate += 0x5851F42D4C957F2Eu;
        }
        throw "no multiplier spreads these names: two of them are equal ignoring case";
    }

    // The position of `name` in the list given, or -1.
    int Find(std::string_view name) const {
        if (name.empty() || name.size() > kShortTagNameBytes)
            return -1;
        const uint64_t key = FoldShortTagName(name);
        const size_t slot = SlotOf(key);
        if (m_keys[slot] != key || m_lengths[slot] != name.size())
            return -1;
        return m_positions[slot];
    }

private:
    static constexpr size_t kSlotBits = 6;
    static constexpr size_t kSlots = size_t{1} << kSlotBits;

    constexpr size_t SlotOf(uint64_t key) const {
        return static_cast<size_t>((key * m_multiplier) >> (64 - kSlotBits));
    }

    constexpr bool TrySpread(const std::array<std::string_view, N>& names, uint64_t multiplier) {
        m_multiplier = multiplier;
        m_keys = {};
        m_lengths = {};
        m_positions = {};
        for (size_t i = 0; i < N; ++i) {
            if (names[i].empty() || names[i].size() > kShortTagNameBytes)
                throw "a short name table holds names of 1 to 8 bytes";
            const uint64_t key = FoldShortTagName(names[i]);
            const size_t slot = SlotOf(key);
            if (m_lengths[slot] != 0)
                return false;
            m_keys[slot] = key;
            m_lengths[slot] = static_cast<uint8_t>(names[i].size());
            m_positions[slot] = static_cast<int8_t>(i);
        }
        return true;
    }

    uint64_t m_multiplier = 0;
    std::array<uint64_t, kSlots> m_keys{};
    std::array<uint8_t, kSlots> m_lengths{};
    std::array<int8_t, kSlots> m_positions{};
};

} // namespace tollaven
