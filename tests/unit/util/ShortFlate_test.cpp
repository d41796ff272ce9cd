/*
 * Checks ShortFlate::compress by handing its output to zlib, an independent decoder, and comparing
 * the result with the input byte for byte. Hand-picked and seeded random strings go through
 * roundTrip, which compresses, inflates and returns the bytes. Separate tests pin exact stream
 * sizes and the refusal of input longer than maxInput.
 */
#include "util/ShortFlate.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <zlib.h>

using namespace std::string_literals;

namespace {

// zlib's inflate of the whole stream: the bytes, and whether it ended cleanly with the check.
bool inflateAll(const std::string& z, std::string& out) {
    // uncompress needs the output space up front and fails if it is too small, so the buffer is
    // larger than the longest accepted input.
    out.assign(ShortFlate::maxInput + 16, '\0');
    uLongf len = static_cast<uLongf>(out.size());
    const int rc =
        uncompress(reinterpret_cast<Bytef*>(out.data()), &len,
                   reinterpret_cast<const Bytef*>(z.data()), static_cast<uLong>(z.size()));
    out.resize(len);
    return rc == Z_OK;
}

// EXPECT is used because ASSERT can only return from a void function; the caller's comparison
// still runs after a failure.
std::string roundTrip(const std::string& in) {
    std::string z;
    EXPECT_TRUE(ShortFlate::compress(in, z));
    std::string back;
    EXPECT_TRUE(inflateAll(z, back)) << "inflate refused the stream of " << in.size() << " bytes";
    return back;
}

std::string randomBytes(std::mt19937& rng, size_t n, int alphabet) {
    // Both bounds are inclusive, so an alphabet of 2 gives bytes 0 and 1, and 256 gives 0 to 255.
    std::uniform_int_distribution<int> pick(0, alphabet - 1);
    std::string s(n, '\0');
    for (char& c : s)
        c = static_cast<char>(pick(rng));
    return s;
}

} // namespace

TEST(ShortFlate, InflatesBackToTheInput) {
    std::string allBytes;
    for (int i = 0; i < 256; ++i)
        allBytes.push_back(static_cast<char>(i));
    // The s suffix keeps the embedded NULs. An octal escape takes at most three digits, so \0001
    // is a NUL followed by the character 1.
    const std::string cases[] = {
        "",
        "a",
        "ab",
        "aaa",
        std::string(256, 'x'),
        std::string(255, '\0'),
        "BT\n36 794 Td\n/F1 12 Tf\n(\0*\0001\0008\0\003\0*\\(\0001) Tj\nET"s,
        "abcabcabcabcabcabd abcabcabcabd",
        allBytes,
        std::string(allBytes.rbegin(), allBytes.rend()),
    };
    for (const std::string& in : cases)
        EXPECT_EQ(roundTrip(in), in) << in.size() << " bytes";
}

TEST(ShortFlate, RandomInputsOfEverySizeAndSpread) {
    // The fixed seed makes a failing input come back on the next run.
    std::mt19937 rng(19);
    for (size_t n = 0; n <= ShortFlate::maxInput; ++n) {
        for (int alphabet : {2, 4, 26, 256}) {
            const std::string in = randomBytes(rng, n, alphabet);
            ASSERT_EQ(roundTrip(in), in) << n << " bytes of " << alphabet << " values";
        }
    }
}

TEST(ShortFlate, CompressesRepeatsAndStoresNoise) {
    std::string z;
    ASSERT_TRUE(ShortFlate::compress(std::string(256, 'x'), z));
    // Header and sum take 6 bytes, which leaves at most 9 for the 256 repeated characters.
    EXPECT_LT(z.size(), 16u);
    // Noise does not grow beyond a stored block: header, 5 bytes of block, the data, the sum.
    std::mt19937 rng(7);
    const std::string noise = randomBytes(rng, 256, 256);
    ASSERT_TRUE(ShortFlate::compress(noise, z));
    // 2 + 5 + 256 + 4 = 267. As z still held the previous stream, this also shows that compress
    // replaces its output and does not append.
    EXPECT_EQ(z.size(), 2 + 5 + noise.size() + 4);
    // No data: the 8 bytes of an empty zlib stream, as zlib writes them.
    ASSERT_TRUE(ShortFlate::compress("", z));
    EXPECT_EQ(z.size(), 8u);
}

TEST(ShortFlate, RefusesLongerInput) {
    // The old content must survive a refusal.
    std::string z = "kept";
    EXPECT_FALSE(ShortFlate::compress(std::string(ShortFlate::maxInput + 1, 'a'), z));
    EXPECT_EQ(z, "kept");
}
