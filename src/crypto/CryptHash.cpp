// MD5 (RFC 1321), SHA-1, SHA-224 and SHA-256 (FIPS 180). The compression functions are written
// out step by step; whole input blocks are compressed straight from the caller's buffer.
#include "crypto/CryptHash.h"

#include "crypto/CryptAccel.h"
#include "platform/SecureWipe.h"

#include <bit>
#include <cstring>

// Computes message digests through one buffering core shared by four algorithms. An Algorithm
// record supplies the initial state, block function, byte order and digest length; start loads the
// state, absorb feeds 64-byte blocks to the block function and keeps the remainder, and finish
// pads and writes the digest. Three sets of entry points lead there: the cryptHash calls choose
// the record by identifier and return codes, the sha calls choose it by digest size, and the md5
// calls use a fixed one. Each context must go through init, then updates, then final, which wipes
// it. The Transform functions skip buffering and padding and compress a single block.
const uint32_t sha256RoundConstants[64] = {
    0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
    0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
    0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
    0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
    0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
    0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
    0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
    0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2,
};

namespace {

using std::rotl;
using std::rotr;

// Assembles the word byte by byte, so neither the buffer's alignment nor the host's byte order
// matters. The casts come before the shifts because a uint8_t promotes to signed int, where a top
// byte of 0x80 or more would reach the sign bit.
inline uint32_t le32(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// Big-endian counterpart for the SHA functions: bytes 01 02 03 04 give 0x01020304, where le32
// gives 0x04030201.
inline uint32_t be32(const uint8_t* p) {
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

// ---------------------------------------------------------------------------------------------
// MD5

#define MD5_F(x, y, z) ((z) ^ ((x) & ((y) ^ (z))))
// Bitwise select without a NOT: where z has a 1 the result takes x, elsewhere y. MD5_F uses the
// same trick, with x choosing between y and z.
#define MD5_G(x, y, z) ((y) ^ ((z) & ((x) ^ (y))))
#define MD5_H(x, y, z) ((x) ^ (y) ^ (z))
#define MD5_I(x, y, z) ((y) ^ ((x) | ~(z)))
// One MD5 operation: k picks the message word, t is the additive constant and s the rotation. It
// reads the array X from the enclosing function. Only the first variable changes, so callers
// rotate the argument order (a b c d, then d a b c, and so on) instead of moving values between
// variables, and after four steps every name is back in its own role.
#define MD5_STEP(f, a, b, c, d, k, t, s)                                                           \
    a += f(b, c, d) + X[k] + (t);                                                                  \
    a = rotl(a, s) + b;

// Mixes one 64-byte block into the four state words. The four groups of sixteen steps differ in
// mixing function, word order and rotations; each step depends on the one before it, so their
// order is fixed.
void md5Compress(uint32_t* state, const uint8_t* block) {
    uint32_t X[16];
    for (int k = 0; k < 16; ++k)
        X[k] = le32(block + 4 * k);
    uint32_t a = state[0], b = state[1], c = state[2], d = state[3];

    MD5_STEP(MD5_F, a, b, c, d, 0, 0xd76aa478, 7)
    MD5_STEP(MD5_F, d, a, b, c, 1, 0xe8c7b756, 12)
    MD5_STEP(MD5_F, c, d, a, b, 2, 0x242070db, 17)
    MD5_STEP(MD5_F, b, c, d, a, 3, 0xc1bdceee, 22)
    MD5_STEP(MD5_F, a, b, c, d, 4, 0xf57c0faf, 7)
    MD5_STEP(MD5_F, d, a, b, c, 5, 0x4787c62a, 12)
    MD5_STEP(MD5_F, c, d, a, b, 6, 0xa8304613, 17)
    MD5_STEP(MD5_F, b, c, d, a, 7, 0xfd469501, 22)
    MD5_STEP(MD5_F, a, b, c, d, 8, 0x698098d8, 7)
    MD5_STEP(MD5_F, d, a, b, c, 9, 0x8b44f7af, 12)
    MD5_STEP(MD5_F, c, d, a, b, 10, 0xffff5bb1, 17)
    MD5_STEP(MD5_F, b, c, d, a, 11, 0x895cd7be, 22)
    MD5_STEP(MD5_F, a, b, c, d, 12, 0x6b901122, 7)
    MD5_STEP(MD5_F, d, a, b, c, 13, 0xfd987193, 12)
    MD5_STEP(MD5_F, c, d, a, b, 14, 0xa679438e, 17)
    MD5_STEP(MD5_F, b, c, d, a, 15, 0x49b40821, 22)

    MD5_STEP(MD5_G, a, b, c, d, 1, 0xf61e2562, 5)
    MD5_STEP(MD5_G, d, a, b, c, 6, 0xc040b340, 9)
    MD5_STEP(MD5_G, c, d, a, b, 11, 0x265e5a51, 14)
    MD5_STEP(MD5_G, b, c, d, a, 0, 0xe9b6c7aa, 20)
    MD5_STEP(MD5_G, a, b, c, d, 5, 0xd62f105d, 5)
    MD5_STEP(MD5_G, d, a, b, c, 10, 0x02441453, 9)
    MD5_STEP(MD5_G, c, d, a, b, 15, 0xd8a1e681, 14)
    MD5_STEP(MD5_G, b, c, d, a, 4, 0xe7d3fbc8, 20)
    MD5_STEP(MD5_G, a, b, c, d, 9, 0x21e1cde6, 5)
    MD5_STEP(MD5_G, d, a, b, c, 14, 0xc33707d6, 9)
    MD5_STEP(MD5_G, c, d, a, b, 3, 0xf4d50d87, 14)
    MD5_STEP(MD5_G, b, c, d, a, 8, 0x455a14ed, 20)
    MD5_STEP(MD5_G, a, b, c, d, 13, 0xa9e3e905, 5)
    MD5_STEP(MD5_G, d, a, b, c, 2, 0xfcefa3f8, 9)
    MD5_STEP(MD5_G, c, d, a, b, 7, 0x676f02d9, 14)
    MD5_STEP(MD5_G, b, c, d, a, 12, 0x8d2a4c8a, 20)

    MD5_STEP(MD5_H, a, b, c, d, 5, 0xfffa3942, 4)
    MD5_STEP(MD5_H, d, a, b, c, 8, 0x8771f681, 11)
    MD5_STEP(MD5_H, c, d, a, b, 11, 0x6d9d6122, 16)
    MD5_STEP(MD5_H, b, c, d, a, 14, 0xfde5380c, 23)
    MD5_STEP(MD5_H, a, b, c, d, 1, 0xa4beea44, 4)
    MD5_STEP(MD5_H, d, a, b, c, 4, 0x4bdecfa9, 11)
    MD5_STEP(MD5_H, c, d, a, b, 7, 0xf6bb4b60, 16)
    MD5_STEP(MD5_H, b, c, d, a, 10, 0xbebfbc70, 23)
    MD5_STEP(MD5_H, a, b, c, d, 13, 0x289b7ec6, 4)
    MD5_STEP(MD5_H, d, a, b, c, 0, 0xeaa127fa, 11)
    MD5_STEP(MD5_H, c, d, a, b, 3, 0xd4ef3085, 16)
    MD5_STEP(MD5_H, b, c, d, a, 6, 0x04881d05, 23)
    MD5_STEP(MD5_H, a, b, c, d, 9, 0xd9d4d039, 4)
    MD5_STEP(MD5_H, d, a, b, c, 12, 0xe6db99e5, 11)
    MD5_STEP(MD5_H, c, d, a, b, 15, 0x1fa27cf8, 16)
    MD5_STEP(MD5_H, b, c, d, a, 2, 0xc4ac5665, 23)

    MD5_STEP(MD5_I, a, b, c, d, 0, 0xf4292244, 6)
    MD5_STEP(MD5_I, d, a, b, c, 7, 0x432aff97, 10)
    MD5_STEP(MD5_I, c, d, a, b, 14, 0xab9423a7, 15)
    MD5_STEP(MD5_I, b, c, d, a, 5, 0xfc93a039, 21)
    MD5_STEP(MD5_I, a, b, c, d, 12, 0x655b59c3, 6)
    MD5_STEP(MD5_I, d, a, b, c, 3, 0x8f0ccc92, 10)
    MD5_STEP(MD5_I, c, d, a, b, 10, 0xffeff47d, 15)
    MD5_STEP(MD5_I, b, c, d, a, 1, 0x85845dd1, 21)
    MD5_STEP(MD5_I, a, b, c, d, 8, 0x6fa87e4f, 6)
    MD5_STEP(MD5_I, d, a, b, c, 15, 0xfe2ce6e0, 10)
    MD5_STEP(MD5_I, c, d, a, b, 6, 0xa3014314, 15)
    MD5_STEP(MD5_I, b, c, d, a, 13, 0x4e0811a1, 21)
    MD5_STEP(MD5_I, a, b, c, d, 4, 0xf7537e82, 6)
    MD5_STEP(MD5_I, d, a, b, c, 11, 0xbd3af235, 10)
    MD5_STEP(MD5_I, c, d, a, b, 2, 0x2ad7d2bb, 15)
    MD5_STEP(MD5_I, b, c, d, a, 9, 0xeb86d391, 21)

    state[0] += a;
    state[1] += b;
    state[2] += c;
    state[3] += d;
}

// ---------------------------------------------------------------------------------------------
// SHA-1

#define SHA1_F1(b, c, d) ((d) ^ ((b) & ((c) ^ (d))))
#define SHA1_F2(b, c, d) ((b) ^ (c) ^ (d))
#define SHA1_F3(b, c, d) (((b) & (c)) | ((d) & ((b) | (c))))
// Message schedule kept in a 16-word ring instead of 80 words. From step 16 on it overwrites the
// slot it reads: for i = 16, W[0] becomes the rotated XOR of W[13], W[8], W[2] and W[0]. It must
// therefore be evaluated exactly once per step, in ascending order of i.
#define SHA1_W(i)                                                                                  \
    ((i) < 16 ? W[(i)&15]                                                                          \
              : (W[(i)&15] =                                                                       \
                     rotl(W[((i)-3) & 15] ^ W[((i)-8) & 15] ^ W[((i)-14) & 15] ^ W[(i)&15], 1)))
// Puts the step's new leading word into e and rotates b in place. The next step names that
// variable first, which replaces the usual shifting of all five values. SHA1_W appears once here
// because evaluating it changes W.
#define SHA1_STEP(f, k, a, b, c, d, e, i)                                                          \
    e += rotl(a, 5) + f(b, c, d) + (k) + SHA1_W(i);                                                \
    b = rotl(b, 30);
// After five steps the variables are back in their original roles, so each use can start again
// from a, b, c, d, e. Uses must advance i by 5.
#define SHA1_STEP5(f, k, i)                                                                        \
    SHA1_STEP(f, k, a, b, c, d, e, i)                                                              \
    SHA1_STEP(f, k, e, a, b, c, d, (i) + 1)                                                        \
    SHA1_STEP(f, k, d, e, a, b, c, (i) + 2)                                                        \
    SHA1_STEP(f, k, c, d, e, a, b, (i) + 3)                                                        \
    SHA1_STEP(f, k, b, c, d, e, a, (i) + 4)

// Mixes one 64-byte block into five state words in 80 steps. The mixing function and constant
// change every 20 steps, that is, every four SHA1_STEP5 lines.
void sha1Compress(uint32_t* state, const uint8_t* block) {
    uint32_t W[16];
    for (int k = 0; k < 16; ++k)
        W[k] = be32(block + 4 * k);
    uint32_t a = state[0], b = state[1], c = state[2], d = state[3], e = state[4];

    SHA1_STEP5(SHA1_F1, 0x5a827999, 0)
    SHA1_STEP5(SHA1_F1, 0x5a827999, 5)
    SHA1_STEP5(SHA1_F1, 0x5a827999, 10)
    SHA1_STEP5(SHA1_F1, 0x5a827999, 15)
    SHA1_STEP5(SHA1_F2, 0x6ed9eba1, 20)
    SHA1_STEP5(SHA1_F2, 0x6ed9eba1, 25)
    SHA1_STEP5(SHA1_F2, 0x6ed9eba1, 30)
    SHA1_STEP5(SHA1_F2, 0x6ed9eba1, 35)
    SHA1_STEP5(SHA1_F3, 0x8f1bbcdc, 40)
    SHA1_STEP5(SHA1_F3, 0x8f1bbcdc, 45)
    SHA1_STEP5(SHA1_F3, 0x8f1bbcdc, 50)
    SHA1_STEP5(SHA1_F3, 0x8f1bbcdc, 55)
    SHA1_STEP5(SHA1_F2, 0xca62c1d6, 60)
    SHA1_STEP5(SHA1_F2, 0xca62c1d6, 65)
    SHA1_STEP5(SHA1_F2, 0xca62c1d6, 70)
    SHA1_STEP5(SHA1_F2, 0xca62c1d6, 75)

    state[0] += a;
    state[1] += b;
    state[2] += c;
    state[3] += d;
    state[4] += e;
}

// ---------------------------------------------------------------------------------------------
// SHA-256

#define SHA256_W(i)                                                                                \
    ((i) < 16                                                                                      \
         ? W[(i)&15]                                                                               \
         : (W[(i)&15] +=                                                                           \
            (rotr(W[((i)-2) & 15], 17) ^ rotr(W[((i)-2) & 15], 19) ^ (W[((i)-2) & 15] >> 10)) +    \
            W[((i)-7) & 15] +                                                                      \
            (rotr(W[((i)-15) & 15], 7) ^ rotr(W[((i)-15) & 15], 18) ^ (W[((i)-15) & 15] >> 3))))
// One round: d receives t1 and h receives t1 + t2, and the rotated argument list of the next step
// makes h its a and d its e. The braces let t1 and t2 be declared again in every step. SHA256_W
// updates its ring slot in place, so it may appear only once: for i = 16, W[0] grows by W[9] and
// by mixes of W[14] and W[1].
#define SHA256_STEP(a, b, c, d, e, f, g, h, i)                                                     \
    {                                                                                              \
        const uint32_t t1 = h + (rotr(e, 6) ^ rotr(e, 11) ^ rotr(e, 25)) + (g ^ (e & (f ^ g))) +   \
                            sha256RoundConstants[i] + SHA256_W(i);                                 \
        const uint32_t t2 = (rotr(a, 2) ^ rotr(a, 13) ^ rotr(a, 22)) + ((a & b) | (c & (a | b)));  \
        d += t1;                                                                                   \
        h = t1 + t2;                                                                               \
    }
// Eight steps bring the names back to their starting roles, so i must advance by 8 between uses.
#define SHA256_STEP8(i)                                                                            \
    SHA256_STEP(a, b, c, d, e, f, g, h, i)                                                         \
    SHA256_STEP(h, a, b, c, d, e, f, g, (i) + 1)                                                   \
    SHA256_STEP(g, h, a, b, c, d, e, f, (i) + 2)                                                   \
    SHA256_STEP(f, g, h, a, b, c, d, e, (i) + 3)                                                   \
    SHA256_STEP(e, f, g, h, a, b, c, d, (i) + 4)                                                   \
    SHA256_STEP(d, e, f, g, h, a, b, c, (i) + 5)                                                   \
    SHA256_STEP(c, d, e, f, g, h, a, b, (i) + 6)                                                   \
    SHA256_STEP(b, c, d, e, f, g, h, a, (i) + 7)

// Mixes one 64-byte block into eight state words in 64 rounds. SHA-224 runs through the same
// function and differs only in its initial state and digest length.
void sha256Compress(uint32_t* state, const uint8_t* block) {
    uint32_t W[16];
    for (int k = 0; k < 16; ++k)
        W[k] = be32(block + 4 * k);
    uint32_t a = state[0], b = state[1], c = state[2], d = state[3];
    uint32_t e = state[4], f = state[5], g = state[6], h = state[7];

    SHA256_STEP8(0)
    SHA256_STEP8(8)
    SHA256_STEP8(16)
    SHA256_STEP8(24)
    SHA256_STEP8(32)
    SHA256_STEP8(40)
    SHA256_STEP8(48)
    SHA256_STEP8(56)

    state[0] += a;
    state[1] += b;
    state[2] += c;
    state[3] += d;
    state[4] += e;
    state[5] += f;
    state[6] += g;
    state[7] += h;
}

// ---------------------------------------------------------------------------------------------
// Shared buffering

using BlocksFn = void (*)(uint32_t* state, const uint8_t* data, size_t blocks);

// Adapts the single-block function to the BlocksFn signature; a count of zero leaves the state
// alone.
void md5Blocks(uint32_t* state, const uint8_t* data, size_t blocks) {
    for (size_t n = 0; n < blocks; ++n)
        md5Compress(state, data + 64 * n);
}

void sha1Blocks(uint32_t* state, const uint8_t* data, size_t blocks) {
    // When the processor path is available, the whole run of blocks goes over in one call; the
    // loop below is the portable equivalent and must produce the same state.
    if (cryptShaInstructions())
        return shaniSha1Blocks(state, data, blocks);
    for (size_t n = 0; n < blocks; ++n)
        sha1Compress(state, data + 64 * n);
}

void sha256Blocks(uint32_t* state, const uint8_t* data, size_t blocks) {
    if (cryptShaInstructions())
        return shaniSha256Blocks(state, data, blocks);
    for (size_t n = 0; n < blocks; ++n)
        sha256Compress(state, data + 64 * n);
}

// The algorithms behind both kinds of keys (identifier and digest size).
struct Algorithm {
    // Bytes written by finish. It can be less than the state holds: SHA-224 emits 28 of its 32
    // state bytes.
    size_t digestSize;
    // Number of words start copies from initial, so a context needs room for no more than its own
    // algorithm uses.
    size_t stateWords;
    // Governs only the length field and the digest bytes written by finish; the compression
    // functions load their message words in their own fixed order.
    bool bigEndian;
    BlocksFn blocks;
    // Shorter lists are zero-filled by the language, and those extra words are not copied, because
    // stateWords stops before them.
    uint32_t initial[8];
};

constexpr Algorithm md5Algorithm{
    16, 4, false, md5Blocks, {0x67452301, 0xefcdab89, 0x98badcfe, 0x10325476}};
constexpr Algorithm sha1Algorithm{
    20, 5, true, sha1Blocks, {0x67452301, 0xefcdab89, 0x98badcfe, 0x10325476, 0xc3d2e1f0}};
constexpr Algorithm sha224Algorithm{28,
                                    8,
                                    true,
                                    sha256Blocks,
                                    {0xc1059ed8, 0x367cd507, 0x3070dd17, 0xf70e5939, 0xffc00b31,
                                     0x68581511, 0x64f98fa7, 0xbefa4fa4}};
constexpr Algorithm sha256Algorithm{32,
                                    8,
                                    true,
                                    sha256Blocks,
                                    {0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a, 0x510e527f,
                                     0x9b05688c, 0x1f83d9ab, 0x5be0cd19}};

// Returns a pointer to a static constant that the caller must not free, or null for an unknown
// identifier, which the cryptHash functions turn into result 2.
const Algorithm* byIdentifier(uint32_t id) {
    switch (id) {
    case hashMd5:
        return &md5Algorithm;
    case hashSha1:
        return &sha1Algorithm;
    case hashSha224:
        return &sha224Algorithm;
    case hashSha256:
        return &sha256Algorithm;
    default:
        return nullptr;
    }
}

// Lookup by digest length in bytes for the sha functions. There is no entry for 16, so MD5 cannot
// be reached this way.
const Algorithm* bySize(uint32_t size) {
    switch (size) {
    case 20:
        return &sha1Algorithm;
    case 28:
        return &sha224Algorithm;
    case 32:
        return &sha256Algorithm;
    default:
        return nullptr;
    }
}

// The fields the MD5 core's context shares with HashContext.
struct Buffer {
    // The counters are references and the other members pointers, so a Buffer passed by value
    // still updates the context it was made from. It must not outlive that context.
    uint32_t& countLow;
    uint32_t& countHigh;
    uint8_t* block;
    uint32_t* state;
};

Buffer bufferOf(HashContext* ctx) {
    return {ctx->countLow, ctx->countHigh, ctx->block, ctx->state};
}
Buffer bufferOf(Md5Context* ctx) {
    return {ctx->countLow, ctx->countHigh, ctx->block, ctx->state};
}

// The block bytes need no clearing: with the count at zero, absorb writes from offset 0 and
// compresses only after all 64 bytes have been filled.
void start(Buffer b, const Algorithm& alg) {
    b.countLow = b.countHigh = 0;
    std::memcpy(b.state, alg.initial, alg.stateWords * 4);
}

// Adds input to the running hash. On return the block holds fewer than 64 pending bytes, and their
// number is not stored but derived from the bit count. Example: with 10 bytes pending and 200
// arriving, 54 complete the block, two whole blocks (128 bytes) are compressed from the caller's
// buffer, and 18 are kept.
void absorb(Buffer b, const Algorithm& alg, const uint8_t* data, size_t length) {
    if (length == 0)
        return;
    // The count is in bits, so shifting by 3 gives bytes. This has to be read before the count is
    // advanced below, or the data would land at the wrong offset.
    const size_t index = (b.countLow >> 3) & 63;
    const size_t room = 64 - index;
    const uint32_t bits = static_cast<uint32_t>(length << 3);
    b.countLow += bits;
    // An unsigned sum smaller than an addend has wrapped: 0xFFFFFFF8 + 8 gives 0, which is below
    // 8, so a carry goes to the high word.
    if (b.countLow < bits)
        ++b.countHigh;
    // Adds the bits of length * 8 that the 32-bit cast dropped. For a length of 0x20000001 bytes,
    // bits is 8 and this adds 1.
    b.countHigh += static_cast<uint32_t>(length >> 29);
    if (length < room) {
        std::memcpy(b.block + index, data, length);
        return;
    }
    std::memcpy(b.block + index, data, room);
    alg.blocks(b.state, b.block, 1);
    const size_t whole = (length - room) / 64;
    alg.blocks(b.state, data + room, whole);
    const size_t used = room + whole * 64;
    std::memcpy(b.block, data + used, length - used);
}

// Appends 0x80, zeros and the 64-bit message length, then writes the state out as bytes. It
// changes the count and state through absorb, so it can run only once per message.
void finish(Buffer b, const Algorithm& alg, uint8_t* out) {
    uint8_t count[8];
    // Saves the message length before padding, because the absorb calls below count the padding
    // too. A 3-byte message is 24 bits: 0x18 goes into count[7] for the SHA family and into
    // count[0] for MD5.
    for (int k = 0; k < 4; ++k) {
        const int lo = alg.bigEndian ? 7 - k : k, hi = alg.bigEndian ? 3 - k : 4 + k;
        count[lo] = static_cast<uint8_t>(b.countLow >> (8 * k));
        count[hi] = static_cast<uint8_t>(b.countHigh >> (8 * k));
    }
    static const uint8_t padding[64] = {0x80};
    const size_t index = (b.countLow >> 3) & 63;
    // Pads until 56 bytes of a block are filled, leaving exactly 8 for the length. With 3 bytes
    // pending it adds 53; with 60 pending the length no longer fits, so it adds 60 and runs into a
    // second block. The range is 1 to 64, which the padding array covers.
    absorb(b, alg, padding, index < 56 ? 56 - index : 120 - index);
    // These 8 bytes complete the block, so this call triggers the last compression and the state
    // is final afterwards.
    absorb(b, alg, count, 8);
    for (size_t k = 0; k < alg.digestSize; ++k) {
        const uint32_t w = b.state[k / 4];
        // Picks byte k % 4 of the word in the algorithm's order. For k = 5 that is state[1],
        // shifted by 16 for SHA and by 8 for MD5.
        const int shift = alg.bigEndian ? 24 - 8 * int(k % 4) : 8 * int(k % 4);
        out[k] = static_cast<uint8_t>(w >> shift);
    }
}

} // namespace

// Returns 1 for a null context and 2 for an unknown identifier, in both cases before anything in
// the context is changed.
uint32_t cryptHashInit(HashContext* ctx, uint32_t id) {
    if (!ctx)
        return 1;
    const Algorithm* alg = byIdentifier(id);
    if (!alg)
        return 2;
    start(bufferOf(ctx), *alg);
    ctx->algorithm = id;
    return 0;
}

uint32_t cryptHashUpdate(HashContext* ctx, const uint8_t* data, size_t length) {
    // A null data pointer is rejected even when length is zero, unlike in shaUpdate and md5Update,
    // where a zero length returns before the pointer is used.
    if (!ctx || !data)
        return 1;
    const Algorithm* alg = byIdentifier(ctx->algorithm);
    if (!alg)
        return 2;
    absorb(bufferOf(ctx), *alg, data, length);
    return 0;
}

// With an unknown algorithm in the context, out stays untouched and 2 is returned, but the context
// is wiped all the same. A null argument returns earlier and wipes nothing.
uint32_t cryptHashFinal(HashContext* ctx, uint8_t* out) {
    if (!ctx || !out)
        return 1;
    const Algorithm* alg = byIdentifier(ctx->algorithm);
    if (alg)
        finish(bufferOf(ctx), *alg, out);
    secureWipe(ctx, sizeof *ctx);
    return alg ? 0 : 2;
}

uint32_t cryptHash(uint32_t id, const uint8_t* data, size_t length, uint8_t* out) {
    HashContext ctx{};
    uint32_t result = cryptHashInit(&ctx, id);
    if (result == 0)
        result = cryptHashUpdate(&ctx, data, length);
    if (result == 0)
        result = cryptHashFinal(&ctx, out);
    // Repeats the wipe on success, but is needed when a step fails: a null out, for example, makes
    // cryptHashFinal return before its own wipe, with message data still in the local context.
    secureWipe(&ctx, sizeof ctx);
    return result;
}

void md5Init(Md5Context* ctx) {
    start(bufferOf(ctx), md5Algorithm);
}

void md5Update(Md5Context* ctx, const uint8_t* data, size_t length) {
    absorb(bufferOf(ctx), md5Algorithm, data, length);
}

void md5Final(Md5Context* ctx, uint8_t* out) {
    finish(bufferOf(ctx), md5Algorithm, out);
    secureWipe(ctx, sizeof *ctx);
}

// Raw compression: the caller supplies an initialised four-word state and a full 64-byte block,
// and handles padding and length itself.
void md5Transform(uint32_t* state, const uint8_t* block) {
    md5Compress(state, block);
}

void shaInit(HashContext* ctx, uint32_t digestSize) {
    // Here the field holds the digest size, not an identifier as in cryptHashInit, so a context
    // started with one set of functions must be continued and finished with the same set.
    ctx->algorithm = digestSize;
    // An unsupported size is not reported. The stored value makes shaUpdate do nothing and
    // shaFinal leave out unwritten, so callers must pass 20, 28 or 32.
    if (const Algorithm* alg = bySize(digestSize))
        start(bufferOf(ctx), *alg);
}

void shaUpdate(HashContext* ctx, const uint8_t* data, size_t length) {
    if (const Algorithm* alg = bySize(ctx->algorithm))
        absorb(bufferOf(ctx), *alg, data, length);
}

void shaFinal(HashContext* ctx, uint8_t* out) {
    if (const Algorithm* alg = bySize(ctx->algorithm))
        finish(bufferOf(ctx), *alg, out);
    secureWipe(ctx, sizeof *ctx);
}

// Goes through sha1Blocks rather than sha1Compress, so a single block also benefits from the
// processor path.
void sha1Transform(uint32_t* state, const uint8_t* block) {
    sha1Blocks(state, block, 1);
}

void sha256Transform(uint32_t* state, const uint8_t* block) {
    sha256Blocks(state, block, 1);
}
