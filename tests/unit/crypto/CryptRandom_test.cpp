// The X9.31-style generator: result codes, the generation rounds against an AES reference,
// seeding and the key setting.
#include "crypto/CryptRandom.h"

#include "crypto/CryptHash.h"

#include "CryptTestSupport.h"

#include <cstdlib>
#include <cstring>
#include <set>

namespace {

Bytes opensslAesBlock(const Bytes& key, const Bytes& block) {
    return opensslAesCrypt(modeEcb, key, {}, block, true);
}

Bytes xored(const Bytes& a, const Bytes& b) {
    Bytes out(a.size());
    for (size_t k = 0; k < a.size(); ++k)
        out[k] = a[k] ^ b[k];
    return out;
}

TEST(RandomGenerator, ResultCodes) {
    RandomContext ctx;
    uint8_t out[4];
    EXPECT_EQ(cryptNullArgument, cryptRandomSeed(nullptr, 0, nullptr, 0));
    EXPECT_EQ(cryptUnknownAlgorithm, cryptRandomSeed(&ctx, 0x102, nullptr, 0));
    EXPECT_EQ(cryptUnknownAlgorithm, cryptRandomSeed(&ctx, 0x201, nullptr, 0));
    EXPECT_EQ(cryptUnknownAlgorithm, cryptRandomBytes(&ctx, out, sizeof out));
    EXPECT_EQ(cryptOk, cryptRandomSeed(&ctx, 0x100, nullptr, 0));
    EXPECT_EQ(0x100u, ctx.type);
    EXPECT_EQ(cryptOk, cryptRandomSeed(&ctx, 0, nullptr, 0));
    EXPECT_EQ(randomTypeDefault, ctx.type);
    EXPECT_EQ(cryptNullArgument, cryptRandomBytes(nullptr, out, sizeof out));
    EXPECT_EQ(cryptNullArgument, cryptRandomBytes(&ctx, nullptr, sizeof out));
    ctx.type = 0x102;
    EXPECT_EQ(cryptUnknownAlgorithm, cryptRandomBytes(&ctx, out, sizeof out));
}

TEST(RandomGenerator, CountZeroWritesNothing) {
    RandomContext ctx;
    ASSERT_EQ(cryptOk, cryptRandomSeed(&ctx, 0, nullptr, 0));
    RandomContext before = ctx;
    uint8_t out[4] = {9, 9, 9, 9};
    EXPECT_EQ(cryptOk, cryptRandomBytes(&ctx, out, 0));
    EXPECT_EQ(Bytes(4, 9), Bytes(out, out + 4));
    EXPECT_EQ(0, std::memcmp(&before, &ctx, sizeof ctx));
}

class RandomRounds : public CryptImplTest {};
CRYPT_BOTH_IMPLEMENTATIONS(RandomRounds);

// I = E(DT); R = E(V ^ I); V = E(R ^ I), per 16-byte block, with OpenSSL's AES as reference.
TEST_P(RandomRounds, TwentyBytesAreTwoRounds) {
    std::mt19937 rng(3);
    for (size_t keyLength : {16u, 20u, 24u, 32u, 40u}) {
        const Bytes key = randomBytes(rng, keyLength);
        const Bytes dt = randomBytes(rng, 16);
        Bytes v = randomBytes(rng, 16);
        const Bytes aesKey(key.begin(), key.begin() + (keyLength >= 32   ? 32
                                                       : keyLength >= 24 ? 24
                                                                         : 16));
        const Bytes i = opensslAesBlock(aesKey, dt);
        Bytes expected, ev = v;
        for (int round = 0; round < 2; ++round) {
            const Bytes r = opensslAesBlock(aesKey, xored(ev, i));
            ev = opensslAesBlock(aesKey, xored(r, i));
            expected.insert(expected.end(), r.begin(), r.end());
        }
        expected.resize(20);
        uint8_t out[24];
        std::memset(out, 0xAB, sizeof out);
        x931GenerateWithTime(key.data(), key.size(), v.data(), dt.data(), out, 20);
        EXPECT_EQ(toHex(expected), toHex(out, 20)) << keyLength;
        EXPECT_EQ(toHex(ev), toHex(v)) << "V carries over";
        EXPECT_EQ(0xAB, out[20]);
    }
}

TEST(RandomGenerator, NothingHappensOnBadArguments) {
    uint8_t key[16] = {1}, v[16] = {2}, out[8] = {3};
    const Bytes vBefore(v, v + 16), outBefore(out, out + 8);
    x931Generate(key, 15, v, out, 8);
    x931Generate(nullptr, 16, v, out, 8);
    x931Generate(key, 16, nullptr, out, 8);
    x931Generate(key, 16, v, out, 0);
    EXPECT_EQ(vBefore, Bytes(v, v + 16));
    EXPECT_EQ(outBefore, Bytes(out, out + 8));
}

TEST(RandomGenerator, SeedsDifferAtTheSameAddress) {
    RandomContext ctx;
    std::set<std::string> seeds;
    for (int k = 0; k < 20; ++k) {
        ASSERT_EQ(cryptOk, cryptRandomSeed(&ctx, 0, nullptr, 0));
        seeds.insert(toHex(ctx.seed, 16));
    }
    EXPECT_EQ(20u, seeds.size());
}

TEST(RandomGenerator, DrawsAdvanceAndDiffer) {
    RandomContext a, b;
    ASSERT_EQ(cryptOk, cryptRandomSeed(&a, 0, nullptr, 0));
    const uint8_t extra[5] = {1, 2, 3, 4, 5};
    ASSERT_EQ(cryptOk, cryptRandomSeed(&b, 0, extra, sizeof extra));
    std::set<std::string> draws;
    for (int k = 0; k < 50; ++k) {
        uint8_t x[16], y[16];
        ASSERT_EQ(cryptOk, cryptRandomBytes(&a, x, sizeof x));
        ASSERT_EQ(cryptOk, cryptRandomBytes(&b, y, sizeof y));
        draws.insert(toHex(x, 16));
        draws.insert(toHex(y, 16));
    }
    EXPECT_EQ(100u, draws.size());
}

// With the key known, one round can be checked from V before, V after and R: both
// D(V') ^ R and D(R) ^ V are I. The child process reads the setting before any other draw.
const char* const settingKey = "0f0e0d0c0b0a09080706050403020100";

[[noreturn]] void drawWithKeySetting() {
    setenv("QEL_PDF_RANDOM_KEY", settingKey, 1);
    RandomContext ctx;
    cryptRandomSeed(&ctx, 0, nullptr, 0);
    const Bytes v(ctx.seed, ctx.seed + 16);
    Bytes r(16);
    cryptRandomBytes(&ctx, r.data(), 16);
    const Bytes after(ctx.seed, ctx.seed + 16), key = fromHex(settingKey), none;
    const Bytes i1 = xored(opensslAesCrypt(modeEcb, key, none, after, false), r);
    const Bytes i2 = xored(opensslAesCrypt(modeEcb, key, none, r, false), v);
    std::exit(i1 == i2 ? 0 : 1);
}

TEST(RandomGeneratorDeathTest, KeyComesFromTheSetting) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(drawWithKeySetting(), ::testing::ExitedWithCode(0), "");
}

TEST(RandomGenerator, KeySettingParsing) {
    struct Row {
        const char* text;
        bool ok;
    } rows[] = {
        {"000102030405060708090a0b0c0d0e0f", true},
        {"FFEEDDCCBBAA99887766554433221100", true},
        {"000102030405060708090a0b0c0d0e0", false},   // 31 digits
        {"000102030405060708090a0b0c0d0e0f0", false}, // 33 digits
        {"000102030405060708090a0b0c0d0e0g", false},  // not a hex digit
        {" 00102030405060708090a0b0c0d0e0f", false},  // blank
        {"", false},
    };
    for (const Row& row : rows) {
        uint8_t key[16];
        std::memset(key, 0x5A, sizeof key);
        EXPECT_EQ(row.ok, parseRandomKeySetting(row.text, key)) << row.text;
        if (row.ok)
            EXPECT_EQ(toHex(fromHex(row.text)), toHex(key, 16));
        else
            EXPECT_EQ(Bytes(16, 0x5A), Bytes(key, key + 16)) << row.text;
    }
    EXPECT_FALSE(parseRandomKeySetting(nullptr, nullptr));
}

} // namespace
