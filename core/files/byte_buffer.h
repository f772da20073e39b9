#pragma once
// The growable byte buffer in which the socket, HTTP, FTP and HTML code collect bytes.

#include <cstddef>
#include <cstdint>

namespace tollaven {

// Where a buffer takes its block from, when not from the global allocation operators.
class IByteAllocator {
public:
    virtual ~IByteAllocator() = default;
    // A block of `size` bytes, or null when there is no memory.
    virtual void* Allocate(size_t size) = 0;
    virtual void Free(void* block) = 0;
};

class CByteBuffer {
public:
    // The allocator (not owned) must outlive the buffer; null uses the global operators.
    explicit CByteBuffer(IByteAllocator* allocator = nullptr, int32_t growthStep = 0)
        : m_allocator(allocator), m_growthStep(growthStep) {}
    virtual ~CByteBuffer();
    CByteBuffer(const CByteBuffer&) = delete;
    CByteBuffer& operator=(const CByteBuffer&) = delete;

    // Raises the capacity by `count` bytes, keeping the bytes in use. Nothing happens for a
    // count of 0 or less. False, with the buffer as it was, when the new capacity would pass
    // the 32-bit limit or no memory is left: network code checks the result rather than
    // catching an exception.
    bool Grow(int32_t count);
    // Makes room for `count` more bytes behind the length. A full buffer grows by at least the
    // growth step and at least half its capacity, so that appending N bytes one piece at a
    // time costs O(N) copying rather than O(N * N / step).
    bool Reserve(int32_t count);
    // Frees the block; length, read position and capacity become 0.
    void Free();

    uint8_t* GetData() { return m_data; }
    const uint8_t* GetData() const { return m_data; }
    int32_t GetLength() const { return m_length; }
    // Between 0 and the capacity.
    void SetLength(int32_t length);
    int32_t GetReadPosition() const { return m_readPosition; }
    void SetReadPosition(int32_t position) { m_readPosition = position; }
    int32_t GetCapacity() const { return m_capacity; }
    int32_t GetGrowthStep() const { return m_growthStep; }
    void SetGrowthStep(int32_t step) { m_growthStep = step; }
    IByteAllocator* GetAllocator() const { return m_allocator; }

private:
    uint8_t* AllocateBlock(size_t size);
    void FreeBlock(uint8_t* block);

    uint8_t* m_data = nullptr;
    IByteAllocator* m_allocator = nullptr;
    int32_t m_length = 0;
    int32_t m_readPosition = 0; // kept by the code that parses the bytes
    int32_t m_capacity = 0;
    int32_t m_growthStep = 0; // by how much an append grows a full buffer
};

} // namespace tollaven
