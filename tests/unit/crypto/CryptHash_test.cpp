// MD5, SHA-1, SHA-224 and SHA-256: known answers, buffering across pieces, result codes, the
// MD5 core and the size-keyed entry, and OpenSSL on every length from 0 to 1000.
#include "crypto/CryptHash.h"

#include "CryptTestSupport.h"

#include <cstring>

namespace {

// The buffer fits the longest digest, 32 bytes, and only the part belonging to the id is turned
// into hex. data must not be empty, because its pointer could then be null and cryptHash refuses
// that.
std::string digestOf(uint32_t id, const Bytes& data) {
    uint8_t out[32];
    EXPECT_EQ(0u, cryptHash(id, data.data(), data.size(), out));
    return toHex(out, hashDigestSize(id));
}

Bytes text(const std::string& s) {
    return Bytes(s.begin(), s.end());
}

// The default case stands for SHA-256, so an id outside the four would silently be compared with
// the wrong digest. The callers stay within hashMd5 to hashSha256.
const EVP_MD* opensslMd(uint32_t id) {
    switch (id) {
    case hashMd5:
        return EVP_md5();
    case hashSha1:
        return EVP_sha1();
    case hashSha224:
        return EVP_sha224();
    default:
        return EVP_sha256();
    }
}

class HashKnownAnswers : public CryptImplTest {};
CRYPT_BOTH_IMPLEMENTATIONS(HashKnownAnswers);

// Computes each digest twice, once through cryptHash by id and once through the algorithm's own
// init, update and final, and holds both to the same published value.
TEST_P(HashKnownAnswers, PublishedVectors) {
    // 56 bytes, or 448 bits. With the 0x80 byte and the 8-byte count that makes 65, one too many
    // for a block, so the padding spills into a second one.
    const std::string m448 = "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq";
    // A million bytes are exactly 15625 blocks of 64, so the padding ends up in a block of its
    // own.
    const std::string million(1000000, 'a');
    std::string eightyDigits;
    for (int k = 0; k < 8; ++k)
        eightyDigits += "1234567890";
    struct Row {
        uint32_t id;
        std::string message;
        const char* digest;
    } rows[] = {
        {hashMd5, "", "d41d8cd98f00b204e9800998ecf8427e"},
        {hashMd5, "a", "0cc175b9c0f1b6a831c399e269772661"},
        {hashMd5, "abc", "900150983cd24fb0d6963f7d28e17f72"},
        {hashMd5, "message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
        {hashMd5, "abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
        {hashMd5, "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789",
         "d174ab98d277d9f5a5611c2c9f419d9f"},
        {hashMd5, eightyDigits, "57edf4a22be3c955ac49da2e2107b67a"},
        {hashSha1, "", "da39a3ee5e6b4b0d3255bfef95601890afd80709"},
        {hashSha1, "abc", "a9993e364706816aba3e25717850c26c9cd0d89d"},
        {hashSha1, m448, "84983e441c3bd26ebaae4aa1f95129e5e54670f1"},
        {hashSha1, million, "34aa973cd4c4daa4f61eeb2bdbad27316534016f"},
        {hashSha224, "", "d14a028c2a3a2bc9476102bb288234c415a2b01f828ea62ac5b3e42f"},
        {hashSha224, "abc", "23097d223405d8228642a477bda255b32aadbce4bda0b3f7e36c9da7"},
        {hashSha224, m448, "75388b16512776cc5dba5da1fd890150b0c6455cb4f58b1952522525"},
        {hashSha224, million, "20794655980c91d8bbb4c1ea97618a4bf03f42581948b2ee4ee7ad67"},
        {hashSha256, "", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {hashSha256, "abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {hashSha256, m448, "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
        {hashSha256, million, "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
    };
    for (const Row& row : rows) {
        const Bytes data = text(row.message);
        SCOPED_TRACE(testing::Message() << "id " << row.id << " length " << data.size());
        // An empty message still needs a non-null pointer.
        uint8_t out[32];
        const uint8_t dummy = 0;
        ASSERT_EQ(0u, cryptHash(row.id, data.empty() ? &dummy : data.data(), data.size(), out));
        EXPECT_EQ(row.digest, toHex(out, hashDigestSize(row.id)));
        if (row.id == hashMd5) {
            Md5Context md5;
            md5Init(&md5);
            md5Update(&md5, data.data(), data.size());
            md5Final(&md5, out);
            EXPECT_EQ(row.digest, toHex(out, 16));
        } else {
            HashContext sha;
            const uint32_t size = static_cast<uint32_t>(hashDigestSize(row.id));
            // The SHA functions share one context and are told apart by digest size, not by id:
            // 20, 28 or 32 bytes.
            shaInit(&sha, size);
            shaUpdate(&sha, data.data(), data.size());
            shaFinal(&sha, out);
            EXPECT_EQ(row.digest, toHex(out, size));
        }
    }
}

TEST_P(HashKnownAnswers, PiecesGiveTheDigestOfTheWhole) {
    std::mt19937 rng(5);
    const Bytes data = randomBytes(rng, 1000);
    // The loop relies on the four ids being consecutive numbers, with MD5 first and SHA-256 last.
    for (uint32_t id = hashMd5; id <= hashSha256; ++id) {
        const std::string whole = digestOf(id, data);
        // The sizes sit around 56, where the count no longer fits, and 64, where a block is full.
        // Pieces of 65 complete a block and leave a remainder to store.
        for (size_t piece : {1u, 55u, 56u, 63u, 64u, 65u}) {
            HashContext ctx;
            ASSERT_EQ(0u, cryptHashInit(&ctx, id));
            // The last piece is usually shorter. In pieces of 64, fifteen cover 960 bytes and the
            // sixteenth holds the remaining 40.
            for (size_t pos = 0; pos < data.size(); pos += piece)
                ASSERT_EQ(0u, cryptHashUpdate(&ctx, data.data() + pos,
                                              std::min(piece, data.size() - pos)));
            EXPECT_EQ(0u, cryptHashUpdate(&ctx, data.data(), 0)); // length 0 is allowed
            uint8_t out[32];
            ASSERT_EQ(0u, cryptHashFinal(&ctx, out));
            EXPECT_EQ(whole, toHex(out, hashDigestSize(id))) << id << " in pieces of " << piece;
        }
    }
}

TEST_P(HashKnownAnswers, EveryLengthUpToAThousandAgreesWithOpenssl) {
    std::mt19937 rng(11);
    const Bytes data = randomBytes(rng, 1000);
    for (uint32_t id = hashMd5; id <= hashSha256; ++id) {
        for (size_t n = 0; n <= data.size(); ++n) {
            uint8_t expected[32];
            unsigned expectedLength = 0;
            // EVP_Digest returns 1 on success, and without that the expected bytes would mean
            // nothing.
            ASSERT_EQ(
                1, EVP_Digest(data.data(), n, expected, &expectedLength, opensslMd(id), nullptr));
            // Split at a random point so both the buffered and the direct path are exercised.
            HashContext ctx;
            ASSERT_EQ(0u, cryptHashInit(&ctx, id));
            // The cut may be anywhere from 0 to n, so either update can have length 0. Its pointer
            // is still valid, because data holds 1000 bytes even when n is 0.
            const size_t cut = n ? rng() % (n + 1) : 0;
            cryptHashUpdate(&ctx, data.data(), cut);
            cryptHashUpdate(&ctx, data.data() + cut, n - cut);
            uint8_t out[32];
            ASSERT_EQ(0u, cryptHashFinal(&ctx, out));
            // ASSERT ends the test at the first mismatch, so one fault does not produce thousands
            // of messages.
            ASSERT_EQ(toHex(expected, expectedLength), toHex(out, hashDigestSize(id)))
                << "id " << id << " length " << n << " cut " << cut;
        }
    }
}

TEST_P(HashKnownAnswers, TransformsAreTheCompressionFunctions) {
    // One block of the padded message "abc" gives its digest straight from the state.
    Bytes block(64, 0);
    // The message is followed by a single 0x80 byte, and the zeros already in the block complete
    // the padding.
    block[0] = 'a', block[1] = 'b', block[2] = 'c', block[3] = 0x80;
    Bytes be = block, le = block;
    // The count is 3 bytes, or 24 bits. SHA stores it high-order byte first, which puts 24 in byte
    // 63; MD5 stores it low-order byte first, which puts it in byte 56.
    be[63] = 24;
    le[56] = 24;
    // The transforms only update a state, so the algorithm's starting values have to be supplied
    // here.
    uint32_t s1[5] = {0x67452301, 0xefcdab89, 0x98badcfe, 0x10325476, 0xc3d2e1f0};
    sha1Transform(s1, be.data());
    // The first and last words are the ends of the digest of "abc" listed above, which begins
    // a9993e36 and ends 9cd0d89d.
    EXPECT_EQ(0xa9993e36u, s1[0]);
    EXPECT_EQ(0x9cd0d89du, s1[4]);
    uint32_t s256[8] = {0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a,
                        0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};
    sha256Transform(s256, be.data());
    EXPECT_EQ(0xba7816bfu, s256[0]);
    EXPECT_EQ(0xf20015adu, s256[7]);
    uint32_t s5[4] = {0x67452301, 0xefcdab89, 0x98badcfe, 0x10325476};
    md5Transform(s5, le.data());
    EXPECT_EQ(0x98500190u, s5[0]); // 90 01 50 98 read low-order byte first
}

// 0 means success, 1 a null argument and 2 an unknown algorithm.
TEST(HashInterface, ResultCodes) {
    HashContext ctx;
    uint8_t out[32];
    const uint8_t data[1] = {0};
    EXPECT_EQ(1u, cryptHashInit(nullptr, hashSha1));
    // 5 and 0 lie just outside the range of valid ids, one on each side.
    EXPECT_EQ(2u, cryptHashInit(&ctx, 5));
    EXPECT_EQ(2u, cryptHashInit(&ctx, 0));
    // Leaves the context valid, so the codes that follow come from the null arguments alone.
    EXPECT_EQ(0u, cryptHashInit(&ctx, hashSha256));
    EXPECT_EQ(1u, cryptHashUpdate(nullptr, data, 1));
    EXPECT_EQ(1u, cryptHashUpdate(&ctx, nullptr, 1));
    EXPECT_EQ(1u, cryptHashFinal(&ctx, nullptr));
    EXPECT_EQ(1u, cryptHashFinal(nullptr, out));
    // Overwrites the stored id directly to show that update checks it again and does not rely on
    // init having done so.
    ctx.algorithm = 9;
    EXPECT_EQ(2u, cryptHashUpdate(&ctx, data, 1));
    EXPECT_EQ(2u, cryptHash(7, data, 1, out));
    // A length of 0 does not excuse a null pointer.
    EXPECT_EQ(1u, cryptHash(hashMd5, nullptr, 0, out));
    EXPECT_EQ(1u, cryptHash(hashMd5, data, 1, nullptr));
}

TEST(HashInterface, DigestWritesExactlyItsSize) {
    const uint8_t data[3] = {'a', 'b', 'c'};
    for (uint32_t id = hashMd5; id <= hashSha256; ++id) {
        // The buffer is longer than any digest, so at least 8 guard bytes remain after SHA-256 and
        // 24 after MD5. A digest written too long would change one of them.
        uint8_t out[40];
        std::memset(out, 0xCC, sizeof out);
        ASSERT_EQ(0u, cryptHash(id, data, 3, out));
        const size_t size = hashDigestSize(id);
        for (size_t k = size; k < sizeof out; ++k)
            EXPECT_EQ(0xCC, out[k]) << "id " << id << " byte " << k;
    }
}

TEST(HashInterface, FinalLeavesTheContextZeroed) {
    // 70 bytes fill one block and leave 6 stored, so the context has both a changed state and
    // buffered data to clear.
    const uint8_t data[70] = {1};
    const HashContext zero{};
    for (uint32_t id = hashMd5; id <= hashSha256; ++id) {
        HashContext ctx;
        cryptHashInit(&ctx, id);
        cryptHashUpdate(&ctx, data, sizeof data);
        uint8_t out[32];
        cryptHashFinal(&ctx, out);
        EXPECT_EQ(0, std::memcmp(&zero, &ctx, sizeof ctx)) << id;
    }
    // The separate MD5 functions use a context type of their own, so they need their own check.
    Md5Context md5, md5Zero{};
    md5Init(&md5);
    md5Update(&md5, data, sizeof data);
    uint8_t out[16];
    md5Final(&md5, out);
    EXPECT_EQ(0, std::memcmp(&md5Zero, &md5, sizeof md5));
}

TEST(HashInterface, PaddingBlocksAtTheBoundary) {
    // 55 bytes leave room for the 0x80 byte and the count; 56 need a second block. Both
    // must agree with OpenSSL, and 119/120 likewise across the next boundary.
    for (size_t n : {55u, 56u, 57u, 63u, 64u, 119u, 120u}) {
        const Bytes data(n, 0x5C);
        for (uint32_t id = hashMd5; id <= hashSha256; ++id) {
            uint8_t expected[32];
            unsigned len = 0;
            EVP_Digest(data.data(), n, expected, &len, opensslMd(id), nullptr);
            // Every length here is at least 55, so digestOf never gets an empty vector.
            EXPECT_EQ(toHex(expected, len), digestOf(id, data)) << id << " " << n;
        }
    }
}

} // namespace
