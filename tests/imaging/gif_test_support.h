#pragma once
// Shared by the GIF decoder's tests and benchmarks: LZW data written code by code.

#include <cstdint>
#include <string>
#include <vector>

namespace tollaven::testing {

// Codes packed least significant bit first into data sub-blocks, with the code width growing
// as a decoder's table grows.
class CLzwWriter {
public:
    explicit CLzwWriter(int32_t minCodeSize)
        : m_minCodeSize(minCodeSize), m_clear(1 << minCodeSize) {
        Clear();
    }
    void Clear() {
        if (m_codeBits == 0)
            m_codeBits = m_minCodeSize + 1;
        Put(m_clear);
        m_codeBits = m_minCodeSize + 1;
        m_nextCode = m_clear + 2;
        m_first = true;
    }
    // Each index as a code of its own: the table grows by one entry a code after the first.
    void Literals(const std::vector<uint8_t>& indices) {
        for (uint8_t index : indices) {
            Put(index);
            if (!m_first && m_nextCode < 4096 && ++m_nextCode == 1 << m_codeBits && m_codeBits < 12)
                ++m_codeBits;
            m_first = false;
        }
    }
    // The end code, then the sub-blocks (without the size byte before them).
    std::string Finish() {
        Put(m_clear + 1);
        if (m_bitCount > 0)
            m_bytes.push_back(static_cast<char>(m_bits));
        std::string blocks;
        for (size_t at = 0; at < m_bytes.size(); at += 255) {
            const std::string block = m_bytes.substr(at, 255);
            blocks += static_cast<char>(block.size());
            blocks += block;
        }
        return blocks + '\0';
    }

private:
    void Put(int32_t code) {
        m_bits |= static_cast<uint32_t>(code) << m_bitCount;
        m_bitCount += m_codeBits;
        while (m_bitCount >= 8) {
            m_bytes.push_back(static_cast<char>(m_bits));
            m_bits >>= 8;
            m_bitCount -= 8;
        }
    }

    int32_t m_minCodeSize;
    int32_t m_clear;
    int32_t m_codeBits = 0;
    int32_t m_nextCode = 0;
    bool m_first = true;
    uint32_t m_bits = 0;
    int32_t m_bitCount = 0;
    std::string m_bytes;
};

} // namespace tollaven::testing
