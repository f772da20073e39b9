/*
 * Manages the single memory block behind a byte buffer. Reserve works out how far to grow, and
 * Grow moves the bytes in use to a larger block, after which earlier pointers from GetData are
 * stale. The allocator is fixed at construction, so a block is freed the same way it was obtained.
 */
#include "core/files/byte_buffer.h"

#include <algorithm>
#include <cassert>
#include <cstring>
#include <limits>
#include <new>

namespace tollaven {

CByteBuffer::~CByteBuffer() {
    Free();
}

uint8_t* CByteBuffer::AllocateBlock(size_t size) {
    if (m_allocator != nullptr)
        return static_cast<uint8_t*>(m_allocator->Allocate(size));
    return new (std::nothrow) uint8_t[size];
}

void CByteBuffer::FreeBlock(uint8_t* block) {
    if (block == nullptr)
        return;
    if (m_allocator != nullptr)
        m_allocator->Free(block);
    else
        delete[] block;
}

bool CByteBuffer::Grow(int32_t count) {
    if (count <= 0)
        return true;
    if (count > std::numeric_limits<int32_t>::max() - m_capacity)
        return false;
    int32_t capacity = m_capacity + count;
    uint8_t* block = AllocateBlock(static_cast<size_t>(capacity));
    if (block == nullptr)
        return false;
    if (m_length > 0)
        std::memcpy(block, m_data, static_cast<size_t>(m_length));
    FreeBlock(m_data);
    m_data = block;
    m_capacity = capacity;
    return true;
}

bool CByteBuffer::Reserve(int32_t count) {
    if (count <= 0)
        return true;
    int32_t free = m_capacity - m_length;
    if (count <= free)
        return true;
    int32_t needed = count - free;
    int32_t room = std::numeric_limits<int32_t>::max() - m_capacity;
    if (needed > room)
        return false;
    // With 95 of 100 bytes used, a step of 0 and a count of 10, 5 are needed but half the capacity
    // is 50, so the capacity becomes 150. Near the 32-bit limit the growth is cut to the room
    // left, which still covers the need.
    int32_t growth = std::max({needed, m_growthStep, m_capacity / 2});
    return Grow(std::min(growth, room));
}

void CByteBuffer::Free() {
    FreeBlock(m_data);
    m_data = nullptr;
    m_length = 0;
    m_readPosition = 0;
    m_capacity = 0;
}

void CByteBuffer::SetLength(int32_t length) {
    assert(length >= 0 && length <= m_capacity);
    m_length = std::clamp(length, 0, m_capacity);
}

} // namespace tollaven
