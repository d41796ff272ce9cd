#include "platform/ByteBlock.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <new>
#include <utility>

namespace {

// Writes a pattern over every byte and checks it back: the whole block is usable memory.
void fillAndCheck(ByteBlock& block) {
    for (size_t i = 0; i < block.size(); ++i)
        block.data()[i] = static_cast<unsigned char>(i * 7 + 3);
    for (size_t i = 0; i < block.size(); ++i)
        ASSERT_EQ(block.data()[i], static_cast<unsigned char>(i * 7 + 3)) << i;
}

} // namespace

TEST(ByteBlock, EverySizeIsWholeMemory) {
    // Heap blocks, large blocks of small pages, whole large pages, and large pages with a tail
    // of small ones (past an eighth of waste).
    const size_t sizes[] = {1,
                            4095,
                            ByteBlock::largeSize - 1,
                            ByteBlock::largeSize,
                            (size_t{2} << 20) - 1,
                            size_t{2} << 20,
                            (size_t{4} << 20) - 160 * 1024,
                            (size_t{2} << 20) + 12345};
    for (size_t size : sizes) {
        ByteBlock block(size);
        EXPECT_EQ(block.size(), size);
        EXPECT_FALSE(block.empty());
        ASSERT_NE(block.data(), nullptr);
        fillAndCheck(block);
    }
    ByteBlock none(0);
    EXPECT_TRUE(none.empty());
    EXPECT_EQ(ByteBlock().size(), 0u);
}

TEST(ByteBlock, MovesPassTheBytes) {
    for (size_t size : {size_t{100}, size_t{3} << 20}) {
        ByteBlock a(size);
        fillAndCheck(a);
        unsigned char* bytes = a.data();
        ByteBlock b(std::move(a));
        EXPECT_EQ(b.data(), bytes);
        EXPECT_EQ(b.size(), size);
        EXPECT_TRUE(a.empty()); // NOLINT: a moved-from block is empty
        ByteBlock c(10);
        c = std::move(b); // the old ten bytes are released
        EXPECT_EQ(c.data(), bytes);
        EXPECT_EQ(c.data()[size - 1], static_cast<unsigned char>((size - 1) * 7 + 3));
        c = ByteBlock();
        EXPECT_TRUE(c.empty());
    }
}

TEST(ByteBlock, NoMemoryIsBadAlloc) {
    EXPECT_THROW(ByteBlock(SIZE_MAX - 10), std::bad_alloc);
}
