/*
 * Checks strlcpy and strlcat on short strings: what is kept, what is returned and, for copies,
 * that nothing is written past the given size. The buffers are first filled with 'x', so a stray
 * byte or a missing terminator shows.
 */
#include "util/BoundedCopy.h"

#include <gtest/gtest.h>

#include <string>

TEST(BoundedCopy, CopyKeepsAtMostSizeMinusOneAndReturnsFullLength) {
    struct Row {
        const char* src;
        size_t size;
        const char* kept;
    };
    const Row rows[] = {
        {"hello", 10, "hello"}, {"hello", 6, "hello"}, {"hello", 5, "hell"},
        {"hello", 1, ""},       {"", 4, ""},
    };
    for (const Row& r : rows) {
        char buf[16];
        std::memset(buf, 'x', sizeof buf);
        EXPECT_EQ(strlcpy(buf, r.src, r.size), std::strlen(r.src)) << r.src << " " << r.size;
        EXPECT_STREQ(buf, r.kept) << r.size;
        // With "hello" and size 5, four letters and the terminator fill indexes 0 to 4, so index 5
        // must still hold the filler. Sizes in the table must stay below 16 for this read.
        EXPECT_EQ(buf[r.size], 'x') << "wrote past size " << r.size;
    }
}

TEST(BoundedCopy, CopyWithSizeZeroWritesNothing) {
    char buf[4] = {'a', 'b', 'c', '\0'};
    EXPECT_EQ(strlcpy(buf, "xyz", 0), 3u);
    EXPECT_STREQ(buf, "abc");
}

TEST(BoundedCopy, AppendKeepsAtMostSizeMinusOneAndReturnsFullLength) {
    struct Row {
        const char* start;
        const char* src;
        size_t size;
        const char* kept;
        // The length the joined text would need, 2 + 2 = 4 for "ab" and "cd"; a result not below
        // size means a cut.
        size_t result;
    };
    const Row rows[] = {
        {"ab", "cd", 10, "abcd", 4}, {"ab", "cd", 5, "abcd", 4},
        {"ab", "cd", 4, "abc", 4}, // the result tells the text was cut
        {"ab", "cd", 3, "ab", 4},  // full already
        {"", "cd", 2, "c", 2},
    };
    for (const Row& r : rows) {
        char buf[16];
        std::memset(buf, 'x', sizeof buf);
        std::strcpy(buf, r.start);
        EXPECT_EQ(strlcat(buf, r.src, r.size), r.result) << r.start << r.src << r.size;
        EXPECT_STREQ(buf, r.kept);
    }
}

// Without a terminator inside size, the result is size plus the source length: 4 + 2 = 6.
TEST(BoundedCopy, AppendToBufferWithoutTerminatorWithinSize) {
    char buf[8] = {'a', 'b', 'c', 'd', 'e', 'f', 'g', '\0'};
    // Only the first 4 bytes are the buffer: it counts as full and stays untouched.
    EXPECT_EQ(strlcat(buf, "xy", 4), 6u);
    EXPECT_STREQ(buf, "abcdefg");
}
