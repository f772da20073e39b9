/*
 * Checks the growable byte buffer: exact growth, geometric growth, release, and failure without
 * loss. An allocator that records live blocks shows that memory replaced by growth is given back
 * and that nothing remains after destruction. The tests write through the data pointer and then
 * set the length themselves, since the buffer copies only the bytes it has been told are in use.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <map>

#include "core/files/byte_buffer.h"

namespace tollaven {
namespace {

// Counts what it hands out and can be told to run dry.
class CCountingAllocator : public IByteAllocator {
public:
    void* Allocate(size_t size) override {
        if (dry)
            return nullptr;
        void* block = ::operator new(size);
        live[block] = size;
        ++allocations;
        return block;
    }
    void Free(void* block) override {
        // Erasing must find exactly one entry, so a block freed twice, a foreign pointer or a null
        // fails the test here.
        ASSERT_EQ(live.erase(block), 1u);
        ::operator delete(block);
    }

    bool dry = false;
    int allocations = 0;
    std::map<void*, size_t> live;
};

TEST(ByteBuffer, GrowKeepsTheBytesInUse) {
    CCountingAllocator allocator;
    {
        CByteBuffer buffer(&allocator, 256);
        ASSERT_TRUE(buffer.Grow(4));
        std::memcpy(buffer.GetData(), "abcd", 4);
        buffer.SetLength(4);
        buffer.SetReadPosition(2);
        ASSERT_TRUE(buffer.Grow(10));
        // 4 + 10 gives exactly 14: Grow does not round up to the step of 256.
        EXPECT_EQ(buffer.GetCapacity(), 14);
        EXPECT_EQ(buffer.GetLength(), 4);
        EXPECT_EQ(std::memcmp(buffer.GetData(), "abcd", 4), 0);
        // One live block means that the old one was released after its bytes were copied.
        EXPECT_EQ(allocator.live.size(), 1u);

        const uint8_t* block = buffer.GetData();
        // Zero and negative requests succeed without moving the block, so pointers into it stay
        // valid.
        EXPECT_TRUE(buffer.Grow(0));
        EXPECT_TRUE(buffer.Grow(-3));
        EXPECT_EQ(buffer.GetData(), block);
        EXPECT_EQ(buffer.GetCapacity(), 14);

        buffer.Free();
        EXPECT_EQ(buffer.GetData(), nullptr);
        EXPECT_EQ(buffer.GetCapacity(), 0);
        EXPECT_EQ(buffer.GetLength(), 0);
        EXPECT_EQ(buffer.GetReadPosition(), 0);
        // The buffer can be used again after Free, and this leaves the destructor a block to
        // release.
        ASSERT_TRUE(buffer.Grow(8));
    }
    // The destructor gave the last block back through the allocator.
    EXPECT_TRUE(allocator.live.empty());
}

TEST(ByteBuffer, GrowFailsCleanlyOnOverflowAndWithoutMemory) {
    CCountingAllocator allocator;
    CByteBuffer buffer(&allocator);
    ASSERT_TRUE(buffer.Grow(16));
    std::memcpy(buffer.GetData(), "0123456789", 10);
    buffer.SetLength(10);
    const uint8_t* block = buffer.GetData();

    // 16 + 2147483647 does not fit in an int32_t. The allocator still has memory here, so the
    // refusal comes from the size alone.
    EXPECT_FALSE(buffer.Grow(std::numeric_limits<int32_t>::max()));
    allocator.dry = true;
    EXPECT_FALSE(buffer.Grow(16));
    EXPECT_FALSE(buffer.Reserve(100));
    EXPECT_EQ(buffer.GetData(), block);
    EXPECT_EQ(buffer.GetCapacity(), 16);
    EXPECT_EQ(std::memcmp(buffer.GetData(), "0123456789", 10), 0);
}

TEST(ByteBuffer, ReserveGrowsGeometrically) {
    CCountingAllocator allocator;
    CByteBuffer buffer(&allocator, 256);
    // One byte at a time up to 1 MB: a fixed step of 256 would take 4096 blocks.
    for (int32_t i = 0; i < (1 << 20); ++i) {
        ASSERT_TRUE(buffer.Reserve(1));
        buffer.GetData()[i] = static_cast<uint8_t>(i);
        buffer.SetLength(i + 1);
    }
    // Doubling from 256 reaches 1 MB in 12 steps and growth by half in about 21, so the bound
    // leaves the factor open but rules out a fixed step.
    EXPECT_LT(allocator.allocations, 40);
    EXPECT_EQ(buffer.GetData()[12345], static_cast<uint8_t>(12345));
    EXPECT_TRUE(buffer.Reserve(0));
    int32_t capacity = buffer.GetCapacity();
    // Reserve counts from the length, not the capacity: asking for just the room that is left must
    // not grow the buffer.
    EXPECT_TRUE(buffer.Reserve(capacity - buffer.GetLength()));
    EXPECT_EQ(buffer.GetCapacity(), capacity);
}

TEST(ByteBuffer, GlobalAllocatorWhenNoneIsGiven) {
    CByteBuffer buffer;
    EXPECT_EQ(buffer.GetAllocator(), nullptr);
    ASSERT_TRUE(buffer.Reserve(1000));
    EXPECT_GE(buffer.GetCapacity(), 1000);
    std::memset(buffer.GetData(), 0x5A, 1000);
}

} // namespace
} // namespace tollaven
