/*
 * Checks appending single bytes to a buffer that takes its memory from a counting allocator. The
 * counters show whether blocks come from the allocator and go back to it, and a switch makes
 * growth fail on demand.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "core/files/byte_buffer_append.h"

namespace tollaven {
namespace {

class CCountingAllocator : public IByteAllocator {
public:
    void* Allocate(size_t size) override {
        if (failAllocations)
            return nullptr;
        ++allocations;
        return std::malloc(size);
    }
    void Free(void* block) override {
        // Freeing null is allowed but not counted, so the count of frees can be compared with that
        // of allocations.
        if (block != nullptr)
            ++frees;
        std::free(block);
    }
    int allocations = 0;
    int frees = 0;
    bool failAllocations = false;
};

TEST(ByteBufferAppendTest, AppendsThroughTheAllocatorWhateverTheGrowthStep) {
    // A step of 0 must still grow the buffer, or the first append would have no room.
    for (int32_t step : {0, 1, 16}) {
        CCountingAllocator allocator;
        {
            CByteBuffer buffer(&allocator, step);
            const std::string text = "GET / HTTP/1.0\r\n\r\n";
            for (char c : text)
                ASSERT_TRUE(AppendByte(buffer, static_cast<uint8_t>(c)));
            EXPECT_EQ(std::string(reinterpret_cast<const char*>(buffer.GetData()),
                                  static_cast<size_t>(buffer.GetLength())),
                      text);
            EXPECT_GE(buffer.GetCapacity(), buffer.GetLength());
            EXPECT_GT(allocator.allocations, 0);
        }
        // The destructor hands every block back to the allocator.
        EXPECT_EQ(allocator.frees, allocator.allocations) << "step " << step;
    }
}

TEST(ByteBufferAppendTest, AFailedGrowthLeavesTheBufferAsItWas) {
    CCountingAllocator allocator;
    CByteBuffer buffer(&allocator, 2);
    ASSERT_TRUE(AppendByte(buffer, 'a'));
    ASSERT_TRUE(AppendByte(buffer, 'b'));
    // A full buffer forces the next append to ask for memory; with room left, the refusal would
    // not be reached.
    ASSERT_EQ(buffer.GetLength(), buffer.GetCapacity());
    allocator.failAllocations = true;
    EXPECT_FALSE(AppendByte(buffer, 'c'));
    EXPECT_EQ(buffer.GetLength(), 2);
    EXPECT_EQ(buffer.GetData()[1], 'b');
}

} // namespace
} // namespace tollaven
